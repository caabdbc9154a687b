#include "engine/app/window_events.hpp"

#include <array>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"

namespace nl {
namespace {
// The game's keys by position, not by letter, so they sit where the game expects them on any
// layout. Built from the keys' own names, so a key added to Input works here at once.
std::optional<Key> keyOf(SDL_Scancode code) {
    static const auto table = [] {
        std::array<std::optional<Key>, SDL_NUM_SCANCODES> t{};
        for (size_t i = 0; i < static_cast<size_t>(Key::Count); ++i) {
            auto key = static_cast<Key>(i);
            SDL_Scancode sc = SDL_GetScancodeFromName(keyName(key));
            if (sc == SDL_SCANCODE_UNKNOWN)
                Log::line(std::string("The key \"") + keyName(key) +
                          "\" has no place on SDL's keyboard.");
            else
                t[sc] = key;
        }
        return t;
    }();
    return code >= 0 && code < SDL_NUM_SCANCODES ? table[code] : std::nullopt;
}

ScriptEvent event(ScriptEvent::Type type) {
    ScriptEvent e{};
    e.type = type;
    return e;
}
}  // namespace

WindowEvents::WindowEvents(Engine& engine, Renderer& renderer, bool record)
    : m_engine(engine), m_renderer(renderer), m_record(record) {}

void WindowEvents::handle(const SDL_Event& ev, long long frame) {
    m_frame = frame;
    switch (ev.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            m_closed = true;
            break;
        // Phones: on its way to the background the app may be stopped at any moment after this.
        case SDL_APP_WILLENTERBACKGROUND:
            setPause(m_background, true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            setPause(m_background, false);
            break;
        case SDL_WINDOWEVENT:
            window(ev.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (ev.key.repeat) break;
            auto key = keyOf(ev.key.keysym.scancode);
            if (!key) break;
            bool down = ev.type == SDL_KEYDOWN;
            if (*key == Key::F11 && down) toggleFullscreen();
            m_engine.input().keyEvent(*key, down);
            ScriptEvent e = event(ScriptEvent::Type::Key);
            e.key = *key;
            e.down = down;
            note(e);
            break;
        }
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;  // touches come as fingers
            pointer(ScriptEvent::Type::Move, kMouseFinger,
                    m_renderer.windowToCanvas({float(ev.motion.x), float(ev.motion.y)}));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            pointer(ev.type == SDL_MOUSEBUTTONDOWN ? ScriptEvent::Type::Press
                                                   : ScriptEvent::Type::Release,
                    kMouseFinger,
                    m_renderer.windowToCanvas({float(ev.button.x), float(ev.button.y)}));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(ev.tfinger, ev.type);
            break;
        default:
            break;
    }
}

void WindowEvents::window(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            setPause(m_minimised, true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            setPause(m_minimised, false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            setPause(m_unfocused, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            setPause(m_unfocused, false);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            m_closed = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            checkShape();
            break;
        case SDL_WINDOWEVENT_LEAVE:
            // The mouse left the window: nothing is hovered any more.
            if (!(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK))
                pointer(ScriptEvent::Type::Move, kMouseFinger, {-1, -1});
            break;
        default:
            break;
    }
}

void WindowEvents::checkShape() { setPause(m_upright, isUpright(m_engine)); }

// The app is paused while any reason holds (minimised, unfocused, backgrounded, upright); the
// components hear of it once as it starts and once as it ends.
void WindowEvents::setPause(bool& reason, bool on) {
    bool before = m_minimised || m_unfocused || m_background || m_upright;
    reason = on;
    bool after = m_minimised || m_unfocused || m_background || m_upright;
    if (before == after) return;
    m_engine.appPause(after);
    note(event(after ? ScriptEvent::Type::AppPause : ScriptEvent::Type::AppResume));
}

void WindowEvents::toggleFullscreen() {
    SDL_Window* w = m_renderer.window();
    if (!w) return;
    bool full = SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowEvents::finger(const SDL_TouchFingerEvent& t, Uint32 type) {
    if (t.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse already speaks for itself
    Vec2 canvas = m_renderer.canvasSize();
    Vec2 p{t.x * canvas.x, t.y * canvas.y};
    auto it = m_fingers.find(t.fingerId);
    if (it == m_fingers.end()) {
        if (type == SDL_FINGERUP) return;  // a finger we never saw go down
        // Our finger numbers stay small: the lowest free one from 1 (0 is the mouse).
        auto inUse = [&](int id) {
            for (auto& [sdlId, ours] : m_fingers)
                if (ours == id) return true;
            return false;
        };
        int id = 1;
        while (inUse(id)) ++id;
        it = m_fingers.emplace(t.fingerId, id).first;
        pointer(ScriptEvent::Type::Press, id, p);
        if (type == SDL_FINGERDOWN) return;
    }
    int id = it->second;
    if (type == SDL_FINGERUP) {
        m_fingers.erase(it);
        pointer(ScriptEvent::Type::Release, id, p);
    } else {
        pointer(ScriptEvent::Type::Move, id, p);
    }
}

void WindowEvents::pointer(ScriptEvent::Type type, int finger, Vec2 p) {
    auto t = type == ScriptEvent::Type::Press  ? PointerInput::Type::Press
             : type == ScriptEvent::Type::Move ? PointerInput::Type::Move
                                               : PointerInput::Type::Release;
    m_engine.input().pointerEvent({t, finger, p});
    // A run of moves of one finger within a frame records as its last one.
    if (m_record && type == ScriptEvent::Type::Move && !m_recorded.empty()) {
        ScriptEvent& last = m_recorded.back();
        if (last.type == ScriptEvent::Type::Move && last.finger == finger &&
            last.frame == m_frame) {
            last.position = p;
            return;
        }
    }
    ScriptEvent e = event(type);
    e.finger = finger;
    e.position = p;
    note(e);
}

void WindowEvents::note(ScriptEvent e) {
    if (!m_record) return;
    e.frame = m_frame;
    m_recorded.push_back(e);
}

}  // namespace nl
