#pragma once
// Input: keyboard keys and gamepad buttons held, pressed and released this frame, and pointers
// (fingers, mouse). The window app feeds it from SDL, the headless app from an input script;
// both call beginFrame() at the start of each frame, which turns the events since the last
// frame into this frame's edges.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace nl {

// E throws a switch in reach (the keyboard twin of the special action at a switch). Enter
// confirms in menus; Escape closes a window, pauses a level or steps back.
enum class Key {
    A,
    D,
    W,
    S,
    Left,
    Right,
    Up,
    Down,
    Space,
    L,
    R,
    M,
    Escape,
    F11,
    E,
    F5,
    Enter,
    Count
};

std::optional<Key> keyFromName(const std::string& name);
const char* keyName(Key key);

// The buttons of a gamepad by where they sit, whatever their labels: A is the bottom face
// button, B the right, X the left, Y the top. Up/Down/Left/Right are the d-pad and the left
// stick together, so a menu or the cat is steered the same by either.
enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    Up,
    Down,
    Left,
    Right,
    LeftShoulder,
    RightShoulder,
    Count
};
enum class PadAxis { LeftX, LeftY };
// What the face buttons are labelled on the pad in hand, for texts that name them.
enum class PadLayout { Xbox, PlayStation, Nintendo };

std::optional<PadButton> padButtonFromName(const std::string& name);
const char* padButtonName(PadButton button);
std::optional<PadLayout> padLayoutFromName(const std::string& name);
const char* padLayoutName(PadLayout layout);

// The kind of control the player used last: keys, fingers on the screen, or a pad. The mouse
// counts as none of them (a desktop player clicking still has the keyboard in front of them).
enum class Device { Keyboard, Touch, Pad };

struct Pointer {
    int finger = 0;
    Vec2 position;  // logical screen coordinates, origin top left, y down
    bool down = false;
};

// A pointer event as it arrived, before routing.
struct PointerInput {
    enum class Type { Press, Move, Release } type;
    int finger;
    Vec2 position;
};

// Held / pressed / released edges of a set of buttons from events between frames.
template <size_t N>
class ButtonEdges {
  public:
    void event(size_t i, bool down) {
        // A press and release inside one frame still shows as pressed (and released) that frame.
        if (down)
            m_pendingPress[i] = true;
        else
            m_pendingRelease[i] = true;
        m_pendingState[i] = down;
        m_hasPending[i] = true;
        m_anyPending = true;
    }
    void beginFrame() {
        // Most frames bring no event: then only last frame's edges need clearing.
        if (!m_anyPending && !m_anyEdges) return;
        bool edges = false;
        for (size_t i = 0; i < N; ++i) {
            m_pressed[i] = m_pendingPress[i] && !m_held[i];
            m_released[i] = m_pendingRelease[i] && (m_held[i] || m_pendingPress[i]);
            if (m_hasPending[i]) m_held[i] = m_pendingState[i];
            m_pendingPress[i] = m_pendingRelease[i] = m_hasPending[i] = false;
            edges = edges || m_pressed[i] || m_released[i];
        }
        m_anyPending = false;
        m_anyEdges = edges;
    }
    void consume(size_t i) { m_pressed[i] = m_released[i] = false; }
    bool held(size_t i) const { return m_held[i]; }
    bool pressed(size_t i) const { return m_pressed[i]; }
    bool released(size_t i) const { return m_released[i]; }

  private:
    std::array<bool, N> m_held{}, m_pressed{}, m_released{};
    std::array<bool, N> m_pendingPress{}, m_pendingRelease{}, m_pendingState{}, m_hasPending{};
    bool m_anyPending = false;  // an event since the last beginFrame
    bool m_anyEdges = false;    // a button pressed or released this frame
};

class Input {
  public:
    // The stick counts as a direction held beyond this share of its travel, and lets go only
    // once back inside the smaller one, so a thumb resting near the edge does not flicker.
    static constexpr float kStickPress = 0.5f;
    static constexpr float kStickRelease = 0.35f;

    // Event side (apps).
    void keyEvent(Key key, bool down);
    void pointerEvent(PointerInput event);
    void padButtonEvent(PadButton button, bool down);
    void padAxisEvent(PadAxis axis, float value);  // -1..1; y down is positive
    void padConnected(PadLayout layout);
    void padDisconnected();
    // The pad just used, when several of different makes are plugged in.
    void setPadLayout(PadLayout layout) { m_padLayout = layout; }
    // The device a player is taken to hold before touching anything (a phone: Touch).
    void setDevice(Device device) { m_device = device; }
    void beginFrame();

    // Game side.
    bool held(Key key) const { return m_keys.held(idx(key)); }
    bool pressed(Key key) const { return m_keys.pressed(idx(key)); }
    bool released(Key key) const { return m_keys.released(idx(key)); }
    bool held(PadButton b) const { return m_pad.held(idx(b)); }
    bool pressed(PadButton b) const { return m_pad.pressed(idx(b)); }
    bool released(PadButton b) const { return m_pad.released(idx(b)); }
    // Spent: a press a menu acted on is no longer a press for the rest of the frame, so the
    // key that closed a window does not also make the cat jump.
    void consume(Key key) { m_keys.consume(idx(key)); }
    void consume(PadButton b) { m_pad.consume(idx(b)); }

    Device device() const { return m_device; }
    PadLayout padLayout() const { return m_padLayout; }
    int padsConnected() const { return m_padsConnected; }
    // A key or a pad button came last, not a pointer press: menus then show where their focus is.
    bool steeredLast() const { return m_steeredLast; }

    // This frame's pointer events in arrival order (the UI routes them).
    const std::vector<PointerInput>& pointerEvents() const { return m_frameEvents; }
    const std::map<int, Pointer>& pointers() const { return m_pointers; }

  private:
    template <class E>
    static size_t idx(E e) {
        return static_cast<size_t>(e);
    }
    void padDirection(PadButton b);
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    static constexpr size_t kPadButtons = static_cast<size_t>(PadButton::Count);
    ButtonEdges<kKeys> m_keys;
    ButtonEdges<kPadButtons> m_pad;
    // The d-pad and the stick as they stand; a direction is held while either holds it.
    std::array<bool, 4> m_dpad{}, m_stick{}, m_direction{};
    Vec2 m_stickAt;
    Device m_device = Device::Keyboard;
    PadLayout m_padLayout = PadLayout::Xbox;
    int m_padsConnected = 0;
    bool m_steeredLast = true;
    std::vector<PointerInput> m_queued, m_frameEvents;
    std::map<int, Pointer> m_pointers;
};

}  // namespace nl
