/*
 * Turns raw key, pointer and gamepad events into state the game reads once per frame. Key and
 * button events go to edge trackers and pointer events to a queue; beginFrame publishes both, so
 * nothing shows as held or pressed before it runs. The d-pad and the stick are tracked apart and
 * merged into one set of direction buttons. The last device used is updated at once, when the
 * event arrives.
 */
#include "engine/input/input.hpp"

#include <cmath>

namespace nl {
namespace {
const char* const kNames[] = {"A", "D", "W", "S",      "Left", "Right", "Up", "Down", "Space",
                              "L", "R", "M", "Escape", "F11",  "E",     "F5", "Enter"};
// Checks the count only; the names must also follow the enum's order, since lookups cast between
// index and value.
static_assert(std::size(kNames) == static_cast<size_t>(Key::Count));

const char* const kPadNames[] = {"A",  "B",    "X",    "Y",     "Back", "Start",
                                 "Up", "Down", "Left", "Right", "LB",   "RB"};
static_assert(std::size(kPadNames) == static_cast<size_t>(PadButton::Count));

const char* const kLayoutNames[] = {"xbox", "playstation", "nintendo"};

// Matches exactly, case included; an unknown name gives nullopt.
template <class E, size_t N>
std::optional<E> byName(const char* const (&names)[N], const std::string& name) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<E>(i);
    return std::nullopt;
}

// The d-pad's four directions in PadButton order, from Up.
constexpr size_t kFirstDirection = static_cast<size_t>(PadButton::Up);
// Up, Down, Left and Right become 0 to 3; call it only with one of those.
size_t direction(PadButton b) { return static_cast<size_t>(b) - kFirstDirection; }
bool isDirection(PadButton b) { return b >= PadButton::Up && b <= PadButton::Right; }
}  // namespace

std::optional<Key> keyFromName(const std::string& name) { return byName<Key>(kNames, name); }
const char* keyName(Key key) { return kNames[static_cast<size_t>(key)]; }
std::optional<PadButton> padButtonFromName(const std::string& name) {
    return byName<PadButton>(kPadNames, name);
}
const char* padButtonName(PadButton button) { return kPadNames[static_cast<size_t>(button)]; }
std::optional<PadLayout> padLayoutFromName(const std::string& name) {
    return byName<PadLayout>(kLayoutNames, name);
}
const char* padLayoutName(PadLayout layout) { return kLayoutNames[static_cast<size_t>(layout)]; }

void Input::keyEvent(Key key, bool down) {
    m_keys.event(idx(key), down);
    if (down) {
        m_device = Device::Keyboard;
        m_steeredLast = true;
    }
}

void Input::pointerEvent(PointerInput event) {
    m_queued.push_back(event);
    // Moves and releases leave the device as it is.
    if (event.type != PointerInput::Type::Press) return;
    m_steeredLast = false;
    if (event.finger != 0) m_device = Device::Touch;  // finger 0 is the mouse
}

void Input::padButtonEvent(PadButton button, bool down) {
    if (down) {
        m_device = Device::Pad;
        m_steeredLast = true;
    }
    if (!isDirection(button)) {
        m_pad.event(idx(button), down);
        return;
    }
    m_dpad[direction(button)] = down;
    padDirection(button);
}

void Input::padAxisEvent(PadAxis axis, float value) {
    // A NaN would otherwise pass through fmin and fmax as 1, a full push.
    if (!std::isfinite(value)) return;
    value = std::fmax(-1.0f, std::fmin(1.0f, value));
    float& at = axis == PadAxis::LeftX ? m_stickAt.x : m_stickAt.y;
    at = value;
    // Left/Right from x, Up/Down from y (down is positive, as the pad reports it).
    const PadButton neg = axis == PadAxis::LeftX ? PadButton::Left : PadButton::Up;
    const PadButton pos = axis == PadAxis::LeftX ? PadButton::Right : PadButton::Down;
    for (PadButton b : {neg, pos}) {
        const float along = b == neg ? -value : value;
        bool& held = m_stick[direction(b)];
        // At 0.4 a held direction stays held, but one not held does not start.
        const bool now = held ? along > kStickRelease : along > kStickPress;
        if (now && !held) {
            m_device = Device::Pad;
            m_steeredLast = true;
        }
        held = now;
        padDirection(b);
    }
}

void Input::padDirection(PadButton b) {
    const size_t d = direction(b);
    const bool now = m_dpad[d] || m_stick[d];
    // Letting go of the d-pad while the stick still points the same way changes nothing, so no
    // release is sent.
    if (now == m_direction[d]) return;
    m_direction[d] = now;
    m_pad.event(idx(b), now);
}

void Input::padConnected(PadLayout layout) {
    ++m_padsConnected;
    m_padLayout = layout;
}

void Input::padDisconnected() {
    if (m_padsConnected > 0) --m_padsConnected;
    if (m_padsConnected > 0) return;
    // The last pad went: nothing it held stays held, and the words go back to the keys.
    for (size_t b = 0; b < kPadButtons; ++b)
        if (m_pad.held(b)) m_pad.event(b, false);
    // m_direction is cleared too, or the next push the same way would look unchanged and be
    // dropped.
    m_dpad = m_stick = m_direction = {};
    m_stickAt = {};
    if (m_device == Device::Pad) m_device = Device::Keyboard;
}

void Input::beginFrame() {
    m_keys.beginFrame();
    m_pad.beginFrame();
    // Swapping lets both vectors reuse their storage.
    m_frameEvents.swap(m_queued);
    m_queued.clear();
    for (const auto& e : m_frameEvents) {
        if (e.type == PointerInput::Type::Release) {
            // A pointer pressed and released between two frames never shows in pointers(), only in
            // pointerEvents().
            m_pointers.erase(e.finger);
        } else {
            // A move without a press is a hovering mouse: known position, not down.
            auto& p = m_pointers[e.finger];
            p.finger = e.finger;
            p.position = e.position;
            // A move keeps down as it was, so a drag stays pressed.
            if (e.type == PointerInput::Type::Press) p.down = true;
        }
    }
}

}  // namespace nl
