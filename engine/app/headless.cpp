#include "engine/app/headless.hpp"

#include <fstream>
#include <sstream>

#include "engine/app/script.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/loader.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/systems.hpp"
#include "engine/input/input.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {
constexpr long long kMaxFrames = 1000000;

bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

void applyEvent(Engine& engine, const ScriptEvent& e, DateTime& clockBase, bool& quit) {
    Input& in = engine.input();
    switch (e.type) {
        case ScriptEvent::Type::Key: in.keyEvent(e.key, e.down); break;
        case ScriptEvent::Type::Press: in.pointerEvent({PointerInput::Type::Press, e.finger, e.position}); break;
        case ScriptEvent::Type::Move: in.pointerEvent({PointerInput::Type::Move, e.finger, e.position}); break;
        case ScriptEvent::Type::Release: in.pointerEvent({PointerInput::Type::Release, e.finger, e.position}); break;
        case ScriptEvent::Type::Tap: {
            ControlLocator locate = controlLocator();
            auto centre = locate ? locate(engine, e.path) : std::nullopt;
            if (!centre) {
                Log::line("tap: no shown UI control at \"" + e.path + "\"");
                break;
            }
            // Finger 9 so that a tap never disturbs a finger the script holds down.
            in.pointerEvent({PointerInput::Type::Press, 9, *centre});
            in.pointerEvent({PointerInput::Type::Release, 9, *centre});
            break;
        }
        case ScriptEvent::Type::AppPause: engine.appPause(true); break;
        case ScriptEvent::Type::AppResume: engine.appPause(false); break;
        case ScriptEvent::Type::AppQuit: quit = true; break;
        case ScriptEvent::Type::Clock: clockBase += e.clock - Clock::now(); break;
    }
}
}  // namespace

int runHeadless(const Options& options) {
    if (!options.assets.empty()) Engine::setAssetDir(options.assets);
    Random::seed(options.seed);

    std::vector<ScriptEvent> events;
    if (!options.input.empty()) {
        std::string text, error;
        if (!readText(options.input, text)) {
            Log::line("Input script " + options.input + " cannot be read.");
            return 2;
        }
        auto parsed = parseScript(text, options.input, error);
        if (!parsed) {
            Log::line("Input script refused: " + error);
            return 2;
        }
        events = std::move(*parsed);
    }

    Engine engine;
    // The clock starts at --now and runs with the frames, unscaled, so time away is scripted.
    DateTime clockBase = Clock::now();
    if (!options.now.empty()) {
        auto t = Clock::parseIso(options.now);
        if (!t) {
            Log::line("--now takes an ISO 8601 UTC date-time such as 2026-12-22T10:00:00Z, not \"" + options.now + "\"");
            return 2;
        }
        clockBase = *t;
    }
    Clock::setSource([&] { return clockBase + engine.time().unscaledTime; });

    engine.setStore(SaveStore::open(options.store));
    installSystems(engine, SystemEnv{true});

    std::string first = options.scene.empty() ? kStartUpScene : options.scene;
    int code = 0;
    if (!engine.loadSceneNow(first)) {
        code = 1;
    } else {
        long long limit = options.frames >= 0 ? options.frames : kMaxFrames;
        size_t next = 0;
        bool quit = false;
        for (long long f = 0; f < limit && !quit && !engine.quitRequested(); ++f) {
            while (next < events.size() && events[next].frame <= f) applyEvent(engine, events[next++], clockBase, quit);
            if (quit) break;
            engine.frame(static_cast<float>(options.frameTime));
        }
        engine.appQuit();
    }
    if (!options.dump.empty()) {
        std::ofstream out(options.dump, std::ios::binary);
        out << dumpState(engine) << "\n";
        if (!out) {
            Log::line("The dump cannot be written to " + options.dump);
            code = code ? code : 2;
        }
    }
    engine.store().close();
    engine.clear();
    Clock::setSource(nullptr);
    return code;
}

}  // namespace nl
