/*
 * Translates SDL events into input and pause calls on the engine and, when recording, into script
 * events that can be played back. Each event enters through handle, which stores the frame number
 * and passes the event to a helper for its kind. The helpers update the engine first and then hand
 * a matching ScriptEvent to note, which stamps it with that stored frame. Pointer and stick moves
 * may instead overwrite the last recorded entry, so the recording can be shorter than what the
 * engine received. Pausing rests on four separate reasons that setPause combines into one paused
 * state, while a request to close only raises a flag for the main loop to read.
 */
#include "engine/app/window_events.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"

namespace nl {
namespace {
// SDL's names for the game's keys where they differ from ours.
const char* sdlKeyName(Key key) { return key == Key::Enter ? "Return" : keyName(key); }

// The game's keys by position, not by letter, so they sit where the game expects them on any
// layout. Built from the keys' own names, so a key added to Input works here at once.
std::optional<Key> keyOf(SDL_Scancode code) {
    // The table is built once, on the first key event, so a key without a scancode is logged once
    // and not at each press. Slots that no key claims stay empty.
    static const auto table = [] {
        std::array<std::optional<Key>, SDL_NUM_SCANCODES> t{};
        for (size_t i = 0; i < static_cast<size_t>(Key::Count); ++i) {
            auto key = static_cast<Key>(i);
            SDL_Scancode sc = SDL_GetScancodeFromName(sdlKeyName(key));
            if (sc == SDL_SCANCODE_UNKNOWN)
                Log::line(std::string("The key \"") + keyName(key) +
                          "\" has no place on SDL's keyboard.");
            else
                t[sc] = key;
        }
        return t;
    }();
    // The table holds one scancode per key, and Enter's slot went to the main Return key, so the
    // keypad's Enter needs its own line.
    if (code == SDL_SCANCODE_KP_ENTER) return Key::Enter;
    // The range check comes before the lookup because the scancode is used directly as an array
    // index.
    return code >= 0 && code < SDL_NUM_SCANCODES ? table[code] : std::nullopt;
}

// The braces zero the fields that the caller does not set. The frame is left for note to fill in.
ScriptEvent event(ScriptEvent::Type type) {
    ScriptEvent e{};
    e.type = type;
    return e;
}

// Buttons not listed here, such as the stick clicks, give nullopt, and padButton then drops them
// from both the input and the recording.
std::optional<PadButton> padButtonOf(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::Right;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        default:
            return std::nullopt;
    }
}

// A type that is not named here, including one SDL cannot identify, falls back to the Xbox layout.
PadLayout layoutOf(SDL_GameController* c) {
    switch (SDL_GameControllerGetType(c)) {
        case SDL_CONTROLLER_TYPE_PS3:
        case SDL_CONTROLLER_TYPE_PS4:
        case SDL_CONTROLLER_TYPE_PS5:
            return PadLayout::PlayStation;
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
            return PadLayout::Nintendo;
        default:
            return PadLayout::Xbox;
    }
}
}  // namespace

WindowEvents::WindowEvents(Engine& engine, Renderer& renderer, bool record)
    : m_engine(engine), m_renderer(renderer), m_record(record) {
    // Buttons by where they sit, not by their labels: the bottom one confirms and the right one
    // goes back on every make of pad (a Nintendo pad labels them the other way round).
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // Pads already plugged in arrive as added-device events, like ones plugged in later.
    m_padsReady = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // A failure here is only logged: keyboard, mouse and touch go on working, and m_padsReady
    // keeps the destructor from shutting down a subsystem that never started.
    if (!m_padsReady) Log::line(std::string("Gamepads cannot be used: ") + SDL_GetError());
}

WindowEvents::~WindowEvents() {
    // The controllers are closed while their subsystem is still running, so this loop has to stay
    // ahead of SDL_QuitSubSystem.
    for (auto& [id, pad] : m_pads) SDL_GameControllerClose(pad.controller);
    if (m_padsReady) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void WindowEvents::padAdded(int deviceIndex) {
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        Log::line(std::string("A gamepad was plugged in but cannot be opened: ") + SDL_GetError());
        return;
    }
    // The added event carries a device index, which can shift as pads come and go. Later button
    // and removal events carry the instance id, so the map is keyed by that.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (m_pads.count(id)) {  // told twice about one pad
        // SDL counts how often a controller is opened, so this gives back only the extra open and
        // leaves the stored handle usable.
        SDL_GameControllerClose(c);
        return;
    }
    const PadLayout layout = layoutOf(c);
    m_pads[id] = {c, layout};
    const char* name = SDL_GameControllerName(c);
    Log::line(std::string("Gamepad connected: ") + (name ? name : "unnamed") + " (" +
              padLayoutName(layout) + ")");
    m_engine.input().padConnected(layout);
    ScriptEvent e = event(ScriptEvent::Type::PadConnect);
    e.layout = layout;
    note(e);
}

void WindowEvents::padRemoved(SDL_JoystickID id) {
    auto it = m_pads.find(id);
    // A pad that could not be opened was never put in the map, so its removal passes without a
    // notice to the engine.
    if (it == m_pads.end()) return;
    SDL_GameControllerClose(it->second.controller);
    m_pads.erase(it);
    Log::line("Gamepad disconnected.");
    m_engine.input().padDisconnected();
    note(event(ScriptEvent::Type::PadDisconnect));
}

void WindowEvents::padButton(const SDL_ControllerButtonEvent& b) {
    auto button = padButtonOf(b.button);
    if (!button) return;
    const bool down = b.state == SDL_PRESSED;
    // With several pads in use, the layout follows the one that was pressed last. A release does
    // not switch it, so letting go of a button on one pad cannot take the layout back from
    // another.
    if (auto it = m_pads.find(b.which); it != m_pads.end() && down)
        m_engine.input().setPadLayout(it->second.layout);
    m_engine.input().padButtonEvent(*button, down);
    ScriptEvent e = event(ScriptEvent::Type::PadButton);
    e.padButton = *button;
    e.down = down;
    note(e);
}

void WindowEvents::padAxis(const SDL_ControllerAxisEvent& a) {
    if (a.axis != SDL_CONTROLLER_AXIS_LEFTX && a.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    const PadAxis axis = a.axis == SDL_CONTROLLER_AXIS_LEFTX ? PadAxis::LeftX : PadAxis::LeftY;
    // SDL's axis runs from -32768 to 32767, so the lowest value would divide to slightly below -1
    // and is clamped. For example, 32767 gives 1.0 and -32768 gives exactly -1.0.
    const float value = std::max(-1.0f, a.value / 32767.0f);
    m_engine.input().padAxisEvent(axis, value);
    // A stick sends a stream of small moves: a frame's run records as its last one.
    if (m_record && !m_recorded.empty()) {
        // Only the newest entry is compared, so the order of events is kept: X, X, Y, X within one
        // frame records as X, Y, X. The engine has already received each value by this point.
        ScriptEvent& last = m_recorded.back();
        if (last.type == ScriptEvent::Type::PadAxis && last.axis == axis && last.frame == m_frame) {
            last.value = value;
            return;
        }
    }
    ScriptEvent e = event(ScriptEvent::Type::PadAxis);
    e.axis = axis;
    e.value = value;
    note(e);
}

void WindowEvents::handle(const SDL_Event& ev, long long frame) {
    // Set before anything is dispatched, because note and the merging of moves both read it.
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
            // A held key sends repeated downs. Dropping them leaves one down and one up per press,
            // in the input and in the recording alike.
            if (ev.key.repeat) break;
            auto key = keyOf(ev.key.keysym.scancode);
            if (!key) break;
            bool down = ev.type == SDL_KEYDOWN;
            // F11 is not swallowed: after switching the window mode it still reaches the game and
            // the recording like any other key.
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
            // Only the left button acts as the pointer; the others are ignored.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            pointer(ev.type == SDL_MOUSEBUTTONDOWN ? ScriptEvent::Type::Press
                                                   : ScriptEvent::Type::Release,
                    kMouseFinger,
                    m_renderer.windowToCanvas({float(ev.button.x), float(ev.button.y)}));
            break;
        case SDL_CONTROLLERDEVICEADDED:
            padAdded(ev.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            padRemoved(ev.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            padButton(ev.cbutton);
            break;
        case SDL_CONTROLLERAXISMOTION:
            padAxis(ev.caxis);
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
        // A minimised window may come back by any of these three routes, so each one clears the
        // reason. Clearing it when it is not set changes nothing.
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
        // While the left button is held a drag may still be going on, so the pointer stays where
        // it is. Otherwise it moves to -1, -1, just outside a canvas whose coordinates start at 0.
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
    // `reason` refers to one of these four flags, so the old state must be read before the
    // assignment. Say the window is minimised and then loses focus: the first pauses, the second
    // changes nothing. Restoring it leaves it unfocused and still paused, and only regaining focus
    // resumes the app.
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
    // This flag shares a bit with ordinary fullscreen, so the test is true for either kind and F11
    // then returns to a window.
    bool full = SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowEvents::finger(const SDL_TouchFingerEvent& t, Uint32 type) {
    if (t.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse already speaks for itself
    Vec2 canvas = m_renderer.canvasSize();
    // SDL gives finger positions as fractions of the window, so they are scaled by the canvas
    // size: 0.5, 0.25 on a 1280 by 720 canvas becomes 640, 180.
    Vec2 p{t.x * canvas.x, t.y * canvas.y};
    auto it = m_fingers.find(t.fingerId);
    // A finger first seen while moving is treated as pressed here, then falls through to the move
    // below, so the game gets a press before any move or release of that finger.
    if (it == m_fingers.end()) {
        if (type == SDL_FINGERUP) return;  // a finger we never saw go down
        // Our finger numbers stay small: the lowest free one from 1 (0 is the mouse).
        auto inUse = [&](int id) {
            for (auto& [sdlId, ours] : m_fingers)
                if (ours == id) return true;
            return false;
        };
        // With fingers 1, 2 and 3 down, lifting 2 frees its number and the next finger to land
        // becomes 2.
        int id = 1;
        while (inUse(id)) ++id;
        it = m_fingers.emplace(t.fingerId, id).first;
        pointer(ScriptEvent::Type::Press, id, p);
        if (type == SDL_FINGERDOWN) return;
    }
    // Copied out first, because erasing the entry invalidates `it` and the release still needs the
    // number.
    int id = it->second;
    if (type == SDL_FINGERUP) {
        m_fingers.erase(it);
        pointer(ScriptEvent::Type::Release, id, p);
    } else {
        pointer(ScriptEvent::Type::Move, id, p);
    }
}

// Mouse and fingers share this path and differ only in the finger number. Callers pass just Press,
// Move or Release, so the last branch of the choice stands for Release.
void WindowEvents::pointer(ScriptEvent::Type type, int finger, Vec2 p) {
    auto t = type == ScriptEvent::Type::Press  ? PointerInput::Type::Press
             : type == ScriptEvent::Type::Move ? PointerInput::Type::Move
                                               : PointerInput::Type::Release;
    m_engine.input().pointerEvent({t, finger, p});
    // A run of moves of one finger within a frame records as its last one.
    if (m_record && type == ScriptEvent::Type::Move && !m_recorded.empty()) {
        // A press, release or other finger's move in between stops the merging, so a press, two
        // moves and a release in one frame keep the press, the second move and the release, in
        // that order.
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

// Entries are appended in order of arrival, which runWindow's stable sort by frame preserves
// within a frame. Without recording the list stays empty.
void WindowEvents::note(ScriptEvent e) {
    if (!m_record) return;
    e.frame = m_frame;
    m_recorded.push_back(e);
}

}  // namespace nl
