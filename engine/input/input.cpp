#include "engine/input/input.hpp"

namespace nl {
namespace {
const char* const kNames[] = {"A", "D", "W", "S", "Left", "Right", "Up", "Down",
                              "Space", "L", "R", "M", "Escape", "F11", "E", "F5"};
}

std::optional<Key> keyFromName(const std::string& name) {
    for (size_t i = 0; i < static_cast<size_t>(Key::Count); ++i)
        if (name == kNames[i]) return static_cast<Key>(i);
    return std::nullopt;
}

const char* keyName(Key key) { return kNames[static_cast<size_t>(key)]; }

void Input::keyEvent(Key key, bool down) {
    size_t i = idx(key);
    // A press and release inside one frame still shows as pressed (and released) that frame.
    if (down) m_pendingPress[i] = true;
    else m_pendingRelease[i] = true;
    m_pendingState[i] = down;
    m_hasPending[i] = true;
    m_anyPending = true;
}

void Input::pointerEvent(PointerInput event) { m_queued.push_back(event); }

void Input::beginFrame() {
    // Most frames bring no key event: then only last frame's edges need clearing.
    if (m_anyPending || m_anyEdges) {
        bool edges = false;
        for (size_t i = 0; i < kKeys; ++i) {
            m_pressed[i] = m_pendingPress[i] && !m_held[i];
            m_released[i] = m_pendingRelease[i] && (m_held[i] || m_pendingPress[i]);
            if (m_hasPending[i]) m_held[i] = m_pendingState[i];
            m_pendingPress[i] = m_pendingRelease[i] = m_hasPending[i] = false;
            edges = edges || m_pressed[i] || m_released[i];
        }
        m_anyPending = false;
        m_anyEdges = edges;
    }
    m_frameEvents.swap(m_queued);
    m_queued.clear();
    for (const auto& e : m_frameEvents) {
        if (e.type == PointerInput::Type::Release) {
            m_pointers.erase(e.finger);
        } else {
            // A move without a press is a hovering mouse: known position, not down.
            auto& p = m_pointers[e.finger];
            p.finger = e.finger;
            p.position = e.position;
            if (e.type == PointerInput::Type::Press) p.down = true;
        }
    }
}

}  // namespace nl
