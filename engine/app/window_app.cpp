// The window app: an SDL window that shows the game at 60 frames a second and feeds it the
// keyboard, the mouse and touches, and the operating system's pause and quit notices.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <SDL.h>

#include "engine/app/headless.hpp"
#include "engine/app/map_reload.hpp"
#include "engine/app/session.hpp"
#include "engine/app/window_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"

namespace nl {
namespace {
constexpr double kFrameSeconds = 1.0 / 60.0;  // the frame rate the window keeps to

bool writeRecording(const std::string& path, std::vector<ScriptEvent> events, long long endFrame) {
    std::ofstream out(path, std::ios::binary);
    out << "# Input recorded by the window app; play it back with --input.\n";
    // Within a frame the script's own events were applied before the window's.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    for (const ScriptEvent& e : events) out << formatEvent(e) << "\n";
    out << endFrame << " app quit\n";
    // Closed before it is judged: a full disk shows only when the last bytes go out.
    out.close();
    return static_cast<bool>(out);
}
// The size the window had when the player last closed it, if it was remembered.
bool readWindowSize(const std::string& path, int& w, int& h) {
    std::ifstream in(path);
    int rw = 0, rh = 0;
    if (!(in >> rw >> rh) || rw < 160 || rh < 160 || rw > 16384 || rh > 16384) return false;
    w = rw;
    h = rh;
    return true;
}

void writeWindowSize(const std::string& path, SDL_Window* window) {
    // A fullscreen or maximised window says nothing about the size the player chose.
    if (!window ||
        (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)))
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w < 160 || h < 160) return;
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << w << " " << h << "\n";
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
    // --window WxH, else the size the player left the window at (a scripted or photographed
    // run neither reads nor changes that).
    const std::string sizeFile =
        windowSizePath(options.store.empty() ? defaultStorePath() : options.store);
    Renderer::WindowConfig& config = Renderer::defaultConfig();
    if (options.windowWidth > 0) {
        config.width = options.windowWidth;
        config.height = options.windowHeight;
    } else if (!fixedFrames) {
        readWindowSize(sizeFile, config.width, config.height);
    }
    if (!session.setUp(options, false,
                       fixedFrames ? AppSession::ClockMode::Frames : AppSession::ClockMode::Wall,
                       defaultStorePath()))
        return 2;
    Engine& engine = session.engine();
    // What the player copied (a run's code, pasted in the level select). SDL hands out its own
    // copy, freed here; a clipboard far larger than any code is not read in.
    engine.setClipboardReader([] {
        constexpr size_t kMaxClipboard = 1 << 20;
        std::string text;
        if (char* t = SDL_GetClipboardText()) {
            if (std::strlen(t) <= kMaxClipboard) text = t;
            SDL_free(t);
        }
        return text;
    });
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
            // The shape the window opened in, once the scene has had a frame to set up.
            if (f == 1) events.checkShape();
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
            // F5 plays the level map again as it now stands (saved in the editor meanwhile).
            if (!options.map.empty() && engine.input().pressed(Key::F5))
                reloadMap(engine, options.map);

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
        if (!fixedFrames) writeWindowSize(sizeFile, renderer->window());
    }
    if (!options.screenshot.empty() && options.frames > 0 && !renderer->screenshotWritten())
        code = code ? code : 1;

    if (!options.record.empty()) {
        std::vector<ScriptEvent> played;
        for (const ScriptEvent& e : session.script())
            if (e.frame < f && e.type != ScriptEvent::Type::AppQuit) played.push_back(e);
        played.insert(played.end(), events.recorded().begin(), events.recorded().end());
        if (writeRecording(options.record, std::move(played), f)) {
            Log::line("Input recorded to " + options.record);
        } else {
            Log::line("The recording cannot be written to " + options.record);
            code = code ? code : 2;
        }
    }
    code = session.finish(code);
    SDL_Quit();
    return code;
}

}  // namespace nl
