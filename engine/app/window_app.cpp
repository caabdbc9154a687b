// The window app: an SDL window that shows the game at 60 frames a second and feeds it the
// keyboard, the mouse and touches, and the operating system's pause and quit notices.
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

#include <SDL.h>

#include "engine/app/headless.hpp"
#include "engine/app/session.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"

namespace nl {
namespace {
constexpr double kFrameSeconds = 1.0 / 60.0;  // the frame rate the window keeps to
constexpr int kMouseFinger = 0;

std::optional<Key> keyOf(SDL_Scancode code) {
    // By position, not by letter, so the keys sit where the game expects them on any layout.
    switch (code) {
        case SDL_SCANCODE_A:
            return Key::A;
        case SDL_SCANCODE_D:
            return Key::D;
        case SDL_SCANCODE_W:
            return Key::W;
        case SDL_SCANCODE_S:
            return Key::S;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_L:
            return Key::L;
        case SDL_SCANCODE_R:
            return Key::R;
        case SDL_SCANCODE_M:
            return Key::M;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_F11:
            return Key::F11;
        default:
            return std::nullopt;
    }
}

ScriptEvent event(ScriptEvent::Type type) {
    ScriptEvent e{};
    e.type = type;
    return e;
}

// SDL's events into the engine's Input and notices, and into the recording when asked.
class WindowEvents {
  public:
    WindowEvents(Engine& engine, Renderer& renderer, bool record)
        : m_engine(engine), m_renderer(renderer), m_record(record) {}

    void handle(const SDL_Event& ev, long long frame) {
        m_frame = frame;
        switch (ev.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                m_closed = true;
                break;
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
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                    break;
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

    bool closed() const { return m_closed; }
    bool minimised() const { return m_minimised; }
    const std::vector<ScriptEvent>& recorded() const { return m_recorded; }

  private:
    void window(const SDL_WindowEvent& w) {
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
            case SDL_WINDOWEVENT_LEAVE:
                // The mouse left the window: nothing is hovered any more.
                if (!(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK))
                    pointer(ScriptEvent::Type::Move, kMouseFinger, {-1, -1});
                break;
            default:
                break;
        }
    }

    // The app is paused while any reason holds (minimised, unfocused, backgrounded); the
    // components hear of it once as it starts and once as it ends.
    void setPause(bool& reason, bool on) {
        bool before = m_minimised || m_unfocused || m_background;
        reason = on;
        bool after = m_minimised || m_unfocused || m_background;
        if (before == after) return;
        m_engine.appPause(after);
        note(event(after ? ScriptEvent::Type::AppPause : ScriptEvent::Type::AppResume));
    }

    void toggleFullscreen() {
        SDL_Window* w = m_renderer.window();
        bool full = SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    void finger(const SDL_TouchFingerEvent& t, Uint32 type) {
        if (t.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse already speaks for itself
        Vec2 canvas = m_renderer.canvasSize();
        Vec2 p{t.x * canvas.x, t.y * canvas.y};
        auto it = m_fingers.find(t.fingerId);
        if (type == SDL_FINGERDOWN || it == m_fingers.end()) {
            if (type == SDL_FINGERUP) return;  // a finger we never saw go down
            // Our finger numbers stay small: the lowest free one from 1 (0 is the mouse).
            int id = 1;
            for (bool taken = true; taken; ++id) {
                taken = false;
                for (auto& [sdlId, ours] : m_fingers) taken = taken || ours == id;
                if (!taken) break;
            }
            it = m_fingers.insert_or_assign(t.fingerId, id).first;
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

    void pointer(ScriptEvent::Type type, int finger, Vec2 p) {
        auto t = type == ScriptEvent::Type::Press  ? PointerInput::Type::Press
                 : type == ScriptEvent::Type::Move ? PointerInput::Type::Move
                                                   : PointerInput::Type::Release;
        m_engine.input().pointerEvent({t, finger, p});
        ScriptEvent e = event(type);
        e.finger = finger;
        e.position = p;
        // A run of moves of one finger within a frame records as its last one.
        if (type == ScriptEvent::Type::Move && !m_recorded.empty()) {
            ScriptEvent& last = m_recorded.back();
            if (last.type == ScriptEvent::Type::Move && last.finger == finger &&
                last.frame == m_frame) {
                last.position = p;
                return;
            }
        }
        note(e);
    }

    void note(ScriptEvent e) {
        if (!m_record) return;
        e.frame = m_frame;
        m_recorded.push_back(e);
    }

    Engine& m_engine;
    Renderer& m_renderer;
    bool m_record;
    long long m_frame = 0;
    bool m_closed = false;
    bool m_minimised = false, m_unfocused = false, m_background = false;
    std::map<SDL_FingerID, int> m_fingers;
    std::vector<ScriptEvent> m_recorded;
};

bool writeRecording(const std::string& path, std::vector<ScriptEvent> events, long long endFrame) {
    std::ofstream out(path, std::ios::binary);
    out << "# Input recorded by the window app; play it back with --input.\n";
    // Within a frame the script's own events were applied before the window's.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    for (const ScriptEvent& e : events) out << formatEvent(e) << "\n";
    out << endFrame << " app quit\n";
    return static_cast<bool>(out);
}
}  // namespace

int runWindow(const Options& options) {
    // Touches arrive as fingers and the mouse as the mouse; no copies of one as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    AppSession session;
    // A scripted, recorded or photographed run steps fixed frames, as the headless app does,
    // so that it plays the same every time and its recording plays back exactly.
    bool fixedFrames =
        !options.input.empty() || !options.record.empty() || !options.screenshot.empty();
    if (!session.setUp(options, false,
                       fixedFrames ? AppSession::ClockMode::Frames : AppSession::ClockMode::Wall,
                       defaultStorePath()))
        return 2;
    Engine& engine = session.engine();
    Renderer* renderer = engine.service<Renderer>();
    if (!renderer || !renderer->isOpen()) {
        Log::line("The window app cannot run without a window; use --headless.");
        session.finish(1);
        SDL_Quit();
        return 1;
    }
    if (!options.screenshot.empty() && options.frames <= 0)
        Log::line("--screenshot FILE takes a picture of frame N of --frames N; no N, no picture.");

    WindowEvents events(engine, *renderer, !options.record.empty());
    int code = 0;
    long long f = 0;
    if (!session.loadFirstScene()) {
        code = 1;
    } else {
        const Uint64 freq = SDL_GetPerformanceFrequency();
        Uint64 last = SDL_GetPerformanceCounter();
        double deadline = 0;  // seconds since `start` by which the next frame should begin
        const Uint64 start = last;
        bool screenMaySleep = true;
        SDL_EnableScreenSaver();
        for (; options.frames < 0 || f < options.frames; ++f) {
            if (engine.quitRequested() || !session.applyDue(f)) break;
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) events.handle(ev, f);
            if (events.closed()) break;
            if (engine.screenMaySleep() != screenMaySleep) {
                screenMaySleep = engine.screenMaySleep();
                screenMaySleep ? SDL_EnableScreenSaver() : SDL_DisableScreenSaver();
            }
            if (!options.screenshot.empty() && f + 1 == options.frames)
                renderer->requestScreenshot(options.screenshot);

            Uint64 now = SDL_GetPerformanceCounter();
            double real = f == 0 ? kFrameSeconds : double(now - last) / double(freq);
            last = now;
            // Engine::frame caps a long frame, so a stall never makes the world jump.
            engine.frame(static_cast<float>(fixedFrames ? options.frameTime : real));

            // Keep to 60 a second even where vsync is off or the display is faster.
            double elapsed = double(SDL_GetPerformanceCounter() - start) / double(freq);
            deadline += kFrameSeconds;
            if (elapsed > deadline + kFrameSeconds)
                deadline = elapsed;  // fell behind: no catching up
            if (deadline > elapsed) SDL_Delay(static_cast<Uint32>((deadline - elapsed) * 1000.0));
            if (events.minimised()) SDL_Delay(50);  // nothing to see; spare the battery
        }
        engine.appQuit();
        SDL_EnableScreenSaver();
    }
    if (!options.screenshot.empty() && options.frames > 0 && !renderer->screenshotWritten())
        code = code ? code : 1;

    if (!options.record.empty()) {
        std::vector<ScriptEvent> played;
        for (const ScriptEvent& e : session.script())
            if (e.frame < f && e.type != ScriptEvent::Type::AppQuit) played.push_back(e);
        played.insert(played.end(), events.recorded().begin(), events.recorded().end());
        if (writeRecording(options.record, std::move(played), f))
            Log::line("Input recorded to " + options.record);
        else
            Log::line("The recording cannot be written to " + options.record);
    }
    code = session.finish(code);
    SDL_Quit();
    return code;
}

}  // namespace nl
