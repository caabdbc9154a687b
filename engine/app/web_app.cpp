// The web app: the window app's game in a browser page (WebAssembly). The browser drives the
// frames (one per animation frame), SDL turns the page's touches, mouse and keys into the same
// events as on the desktop, and a hidden tab is the app going to the background.
//
// A page opened with `frames=manual` runs no frame by itself: the page's script steps fixed
// frames through nl_step, so a test can put a touch exactly between two frames.
#ifdef __EMSCRIPTEN__

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include "engine/app/headless.hpp"
#include "engine/app/session.hpp"
#include "engine/app/window_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/loader.hpp"
#include "engine/core/log.hpp"
#include "engine/render/render.hpp"
#include "engine/store/browser_storage.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"

namespace nl {
namespace {

// The page's side of the app, in web/index.html: what it asked for in its address, and the
// notices it shows (first picture, the app ended, the screen's sleep).
EM_JS(int, nlPageManualFrames, (),
      { return Module['nineLives'] && Module['nineLives'].manualFrames ? 1 : 0; });
EM_JS(void, nlPageFirstFrame, (), {
    if (Module['nineLives']) Module['nineLives'].firstFrame();
});
EM_JS(void, nlPageEnded, (), {
    if (Module['nineLives']) Module['nineLives'].ended();
});
EM_JS(void, nlPageFailed, (), {
    if (Module['nineLives']) Module['nineLives'].failed();
});
// The sound is held (1) while the game is out of sight and let go again (0).
EM_JS(void, nlPageQuiet, (int quiet), {
    if (Module['nineLives'] && Module['nineLives'].setQuiet) Module['nineLives'].setQuiet(!!quiet);
});
EM_JS(void, nlPageKeepAwake, (int awake), {
    if (Module['nineLives']) Module['nineLives'].keepAwake(!!awake);
});
// One of the page's safe-area insets in CSS pixels (0 left, 1 top, 2 right, 3 bottom), read
// afresh when `side` is 0; -1 when the browser does not tell them.
EM_JS(double, nlPageInset, (int side), {
    var game = Module['nineLives'];
    if (!side) Module['nlInsets'] = game && game.safeInsets ? game.safeInsets() : null;
    var v = Module['nlInsets'];
    return v ? v[side] : -1;
});
// Whether the files a scene needs have arrived; the page shows their progress meanwhile.
EM_JS(int, nlPageSceneReady, (const char* scene), {
    var game = Module['nineLives'];
    return !game || !game.sceneReady || game.sceneReady(UTF8ToString(scene)) ? 1 : 0;
});
// The run a friend sent in the page's address (#run=CODE), as bytes: its length, then a copy.
EM_JS(int, nlPageRunCodeBytes, (), {
    var game = Module['nineLives'];
    return game && game.runCode ? lengthBytesUTF8(game.runCode) : 0;
});
EM_JS(void, nlPageRunCode, (char* out, int size),
      { stringToUTF8(Module['nineLives'].runCode, out, size); });
// The page makes a run's code a link and hands it on; it tells later what became of it.
EM_JS(void, nlPageShareRun, (const char* code), {
    var game = Module['nineLives'];
    if (game && game.shareRun) game.shareRun(UTF8ToString(code));
});
EM_JS(double, nlPageWidth, (), { return window.innerWidth || 1280; });
EM_JS(double, nlPageHeight, (), { return window.innerHeight || 720; });

class WebApp {
  public:
    bool start(const Options& options) {
        m_manual = nlPageManualFrames() != 0;
        // The canvas fills the page: SDL follows its size as the page resizes or turns.
        Renderer::WindowConfig& config = Renderer::defaultConfig();
        config.width = std::max(1, int(std::lround(nlPageWidth())));
        config.height = std::max(1, int(std::lround(nlPageHeight())));
        config.resizable = true;
        if (!m_session.setUp(options, false,
                             m_manual ? AppSession::ClockMode::Frames : AppSession::ClockMode::Wall,
                             browser_storage::kStorePath))
            return false;
        Engine& engine = m_session.engine();
        engine.setQuitEndsApp(false);
        m_renderer = engine.service<Renderer>();
        if (!m_renderer || !m_renderer->isOpen()) {
            Log::line("The page has no canvas to draw on.");
            return false;
        }
        m_events = std::make_unique<WindowEvents>(engine, *m_renderer, false);
        // Parts of the game's data (the music of the home and of each world) arrive after the
        // first picture; a scene that needs one not yet here waits for it.
        engine.setLoadGate(
            [](const std::string& scene) { return nlPageSceneReady(scene.c_str()) != 0; });
        // A link's run is given to the game as --run gives it on the desktop: before the first
        // scene, whose start-up screen opens its level or says why not.
        if (const int bytes = nlPageRunCodeBytes(); bytes > 0) {
            std::string code(size_t(bytes) + 1, '\0');
            nlPageRunCode(code.data(), bytes + 1);
            code.resize(size_t(bytes));
            engine.setLaunchValue("run", std::move(code));
        }
        engine.setLinkSharer([](const std::string& code) { nlPageShareRun(code.c_str()); });
        if (!m_session.loadFirstScene()) return false;
        m_writes = engine.store().writes();
        // A hidden page gets no more animation frames, so its pause is handled at once.
        emscripten_set_visibilitychange_callback(this, EM_FALSE, &WebApp::visibility);
        m_running = true;
        return true;
    }

    // One animation frame of the browser.
    void tick() {
        // Browsers stop animation frames for a hidden page; one that sends them anyway gets
        // no game frames until the page is shown again. Behind the note to turn the phone the
        // game holds still too, the home as well as a level.
        if (!m_running || m_manual || m_hidden || m_covered) return;
        double now = emscripten_get_now() / 1000.0;
        double real = m_last > 0 ? now - m_last : 1.0 / 60.0;
        m_last = now;
        frame(real);
    }

    void step(int frames) {
        for (int i = 0; i < frames && m_running; ++i) frame(m_options.frameTime);
    }

    // After a failed start: the store closed and the world torn down.
    void abandon() {
        m_running = false;
        m_session.finish(1);
    }

    // Another tab plays the game now: saved as at quit, and no frame after this one.
    void stop() { end(); }

    long long frames() const { return m_frame; }
    void setCovered(bool covered) { setPaused(m_covered, covered); }
    void setOptions(const Options& o) { m_options = o; }
    Engine* engine() { return m_running ? &m_session.engine() : nullptr; }

  private:
    void frame(double seconds) {
        Engine& engine = m_session.engine();
        if (engine.quitRequested() || !m_session.applyDue(m_frame)) return end();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) m_events->handle(ev, m_frame);
        if (engine.screenMaySleep() != m_screenMaySleep) {
            m_screenMaySleep = engine.screenMaySleep();
            nlPageKeepAwake(m_screenMaySleep ? 0 : 1);
        }
        updateInsets(engine);
        // Engine::frame caps a long frame, so a stall (or a page that was hidden) never makes
        // the world jump.
        engine.frame(static_cast<float>(seconds));
        ++m_frame;
        persistIfWritten();
        if (m_frame == 1) nlPageFirstFrame();
    }

    // The device's insets become the safe area, in the screen's pixels (the canvas fills the
    // page); they change as the phone turns. Where the browser does not tell them, the
    // engine's own margin stands.
    void updateInsets(Engine& engine) {
        const double left = nlPageInset(0);
        if (left < 0) {
            if (m_insets) setScreenInsets(engine, std::nullopt);
            m_insets.reset();
            return;
        }
        const ScreenInsets css{float(left), float(nlPageInset(1)), float(nlPageInset(2)),
                               float(nlPageInset(3))};
        const float k = screenSize(engine).x / float(std::max(1.0, nlPageWidth()));
        const ScreenInsets px{css.left * k, css.top * k, css.right * k, css.bottom * k};
        if (m_insets == px) return;
        m_insets = px;
        setScreenInsets(engine, px);
    }

    // The save file lives in memory; whatever a commit wrote goes on to the browser's storage.
    void persistIfWritten() {
        auto writes = m_session.engine().store().writes();
        if (writes == m_writes) return;
        m_writes = writes;
        browser_storage::persist();
    }

    // The app is paused while the tab is hidden or the page covers the game (a phone held
    // upright: the page asks the player to turn it); the game hears of it once each way.
    void setPaused(bool& reason, bool on) {
        if (!m_running) return;
        bool before = m_hidden || m_covered;
        reason = on;
        bool after = m_hidden || m_covered;
        if (before == after) return;
        nlPageQuiet(after ? 1 : 0);
        m_session.engine().appPause(after);
        persistIfWritten();
        // Back again: the time the page was away is no frame time.
        m_last = 0;
    }
    void setHidden(bool hidden) { setPaused(m_hidden, hidden); }

    static EM_BOOL visibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
        static_cast<WebApp*>(self)->setHidden(e->hidden);
        return EM_FALSE;
    }

    void end() {
        if (!m_running) return;
        m_running = false;
        m_session.engine().appQuit();
        persistIfWritten();
        m_session.finish(0);
        emscripten_cancel_main_loop();
        nlPageEnded();
    }

    AppSession m_session;
    Options m_options;
    Renderer* m_renderer = nullptr;
    std::unique_ptr<WindowEvents> m_events;
    bool m_manual = false, m_running = false, m_hidden = false, m_covered = false;
    bool m_screenMaySleep = true;
    std::optional<ScreenInsets> m_insets;  // as last given to the engine
    double m_last = 0;
    long long m_frame = 0;
    unsigned long long m_writes = 0;
};

// The page lives until it is closed: the app is never torn down.
WebApp* g_app = nullptr;

}  // namespace

int runWindow(const Options& options) {
    // Touches arrive as fingers and the mouse as the mouse; no copies of one as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    g_app = new WebApp();
    g_app->setOptions(options);
    if (!g_app->start(options)) {
        // The log's last line says why (a scene that is not there, no canvas); the page shows it.
        g_app->abandon();
        nlPageFailed();
        return 1;
    }
    // Never returns: the browser calls tick once per animation frame from here on.
    emscripten_set_main_loop([] { g_app->tick(); }, 0, true);
    return 0;
}

}  // namespace nl

// The page's handles on the running game, for its tests and its own script.
extern "C" {

EMSCRIPTEN_KEEPALIVE void nl_step(int frames) {
    if (nl::g_app) nl::g_app->step(frames);
}

// Another tab takes over the game: this one saves as at quit and stops.
EMSCRIPTEN_KEEPALIVE void nl_stop() {
    if (nl::g_app) nl::g_app->stop();
}

// Asks for a scene load at the end of the next frame, as a control of the game would.
EMSCRIPTEN_KEEPALIVE void nl_load(const char* scene) {
    nl::Engine* engine = nl::g_app ? nl::g_app->engine() : nullptr;
    if (engine && scene) engine->loadScene(scene);
}

// The page covers the game (1) or shows it again (0).
EMSCRIPTEN_KEEPALIVE void nl_cover(int covered) {
    if (nl::g_app) nl::g_app->setCovered(covered != 0);
}

// What became of a shared link ("Link copied"...), for the line on the result panel.
EMSCRIPTEN_KEEPALIVE void nl_share_said(const char* said) {
    nl::Engine* engine = nl::g_app ? nl::g_app->engine() : nullptr;
    if (engine && said) engine->setShareSaid(said);
}

EMSCRIPTEN_KEEPALIVE double nl_frame() { return nl::g_app ? double(nl::g_app->frames()) : -1; }

// The state dump (scene, objects, store, log) as JSON text; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* nl_dump() {
    static std::string text;
    nl::Engine* engine = nl::g_app ? nl::g_app->engine() : nullptr;
    text = engine ? nl::dumpState(*engine) : "null";
    return text.c_str();
}

// The centre of a shown UI control as [x, y] in fractions of the canvas, or null.
EMSCRIPTEN_KEEPALIVE const char* nl_locate(const char* path) {
    static std::string text;
    text = "null";
    nl::Engine* engine = nl::g_app ? nl::g_app->engine() : nullptr;
    nl::ControlLocator locate = nl::controlLocator();
    if (engine && locate && path) {
        if (auto p = locate(*engine, path)) {
            nl::Vec2 canvas = nl::canvasSize(*engine);
            text =
                "[" + std::to_string(p->x / canvas.x) + "," + std::to_string(p->y / canvas.y) + "]";
        }
    }
    return text.c_str();
}
}

#endif  // __EMSCRIPTEN__
