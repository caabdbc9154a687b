#pragma once
// Input: keyboard keys held, pressed and released this frame, and pointers (fingers, mouse).
// The window app feeds it from SDL, the headless app from an input script; both call
// beginFrame() at the start of each frame, which turns the events since the last frame into
// this frame's edges.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace nl {

// E throws a switch in reach (the keyboard twin of the special action at a switch).
enum class Key { A, D, W, S, Left, Right, Up, Down, Space, L, R, M, Escape, F11, E, F5, Count };

std::optional<Key> keyFromName(const std::string& name);
const char* keyName(Key key);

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

class Input {
public:
    // Event side (apps).
    void keyEvent(Key key, bool down);
    void pointerEvent(PointerInput event);
    void beginFrame();

    // Game side.
    bool held(Key key) const { return m_held[idx(key)]; }
    bool pressed(Key key) const { return m_pressed[idx(key)]; }
    bool released(Key key) const { return m_released[idx(key)]; }
    // This frame's pointer events in arrival order (the UI routes them).
    const std::vector<PointerInput>& pointerEvents() const { return m_frameEvents; }
    const std::map<int, Pointer>& pointers() const { return m_pointers; }

private:
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    std::array<bool, kKeys> m_held{}, m_pressed{}, m_released{};
    std::array<bool, kKeys> m_pendingPress{}, m_pendingRelease{}, m_pendingState{};
    std::array<bool, kKeys> m_hasPending{};
    bool m_anyPending = false;  // a key event since the last beginFrame
    bool m_anyEdges = false;    // a key pressed or released this frame
    std::vector<PointerInput> m_queued, m_frameEvents;
    std::map<int, Pointer> m_pointers;
};

}  // namespace nl
