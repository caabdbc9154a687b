/*
 * Carries one run of the game from its options to its exit code around a single Engine. The app
 * calls setUp, then loadFirstScene, then applyDue as frames go by, and finish at the end; the
 * later calls use the engine that setUp makes. Script events wait in a list with an index to the
 * next one and are turned into input, pauses, clock jumps or a quit. The process-wide clock reads
 * its time through this object, so finish takes that source away before the engine goes.
 */
#include "engine/app/session.hpp"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>

#include "engine/app/map_reload.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/files.hpp"
#include "engine/core/loader.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/systems.hpp"
#include "engine/input/input.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {
// A script of a million events is a few MB; anything larger is not a script.
constexpr size_t kMaxScriptBytes = 8u << 20;

// The system clock itself, read past any source set for the run.
DateTime systemNow() {
    using namespace std::chrono;
    // Seconds since the clock's epoch, with the fraction kept.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

AppSession::AppSession() = default;

AppSession::~AppSession() {
    // Covers an app that leaves early, also when setUp failed after making the engine. finish uses
    // the engine without a test, so a session whose script was refused, which has none yet, must
    // not get there.
    if (!m_finished && m_engine) finish(0);
}

bool AppSession::setUp(const Options& options, bool headless, ClockMode clock,
                       const std::string& defaultStore) {
    m_options = options;
    m_clockMode = clock;
    if (!options.assets.empty()) Engine::setAssetDir(options.assets);
    // Seeded before the engine and its systems exist, so whatever they draw from Random while
    // being set up follows from the seed too.
    Random::seed(options.seed);

    if (!options.input.empty()) {
        std::string text, error;
        if (!readRegularFile(options.input, kMaxScriptBytes, text, error)) {
            Log::line("Input script " + options.input + " cannot be read: " + error + ".");
            return false;
        }
        // The script is parsed before the engine is made, so a bad line ends the run with nothing
        // to tear down.
        auto parsed = parseScript(text, options.input, error);
        if (!parsed) {
            Log::line("Input script refused: " + error);
            return false;
        }
        m_events = std::move(*parsed);
    }

    m_engine = std::make_unique<Engine>();
    Engine& engine = *m_engine;
    DateTime start = systemNow();
    if (!options.now.empty()) {
        auto t = Clock::parseIso(options.now);
        if (!t) {
            Log::line("--now takes an ISO 8601 UTC date-time such as 2026-12-22T10:00:00Z, not \"" +
                      options.now + "\"");
            return false;
        }
        start = *t;
    }
    if (clock == ClockMode::Frames) {
        // The clock runs with the frames, unscaled, so time away is scripted.
        m_clockBase = start;
        // The source holds a pointer to this session, which is one reason the session must stay
        // where it is. With a start of 1000 and 20 seconds of unscaled time the clock reads 1020.
        Clock::setSource([this] { return m_clockBase + m_engine->time().unscaledTime; });
    } else {
        // Only the offset is kept: a --now one hour ahead gives about 3600, and without --now it
        // is close to 0. The source must call systemNow, as Clock::now would come straight back to
        // this function.
        m_clockBase = start - systemNow();
        Clock::setSource([this] { return systemNow() + m_clockBase; });
    }

    engine.setStore(SaveStore::open(options.store.empty() ? defaultStore : options.store,
                                    SaveStore::gameRules()));
    if (!options.run.empty()) engine.setLaunchValue("run", options.run);
    // Tested before the systems are installed, so a run that cannot have the save goes no further.
    if (engine.store().inUseElsewhere()) return false;  // the store said why
    installSystems(engine, SystemEnv{headless});
    // Only a notice: the run goes on.
    if (headless && !options.screenshot.empty())
        Log::line("--screenshot needs the window; this headless run writes none.");
    return true;
}

bool AppSession::loadFirstScene() {
    // The result is not looked at, as the scene is loaded either way. The conversion has to come
    // first for the load to pick up what it wrote.
    if (!m_options.map.empty()) convertMapAtStart(m_options.map);
    return m_engine->loadSceneNow(m_options.scene.empty() ? kStartUpScene : m_options.scene);
}

bool AppSession::applyDue(long long frame) {
    // Events of earlier frames still waiting are applied as well: with events at 3 and 5, a first
    // call with 5 runs both, in order. A quit stops the loop at once, so later events of the same
    // frame are left unapplied.
    while (!m_quit && m_next < m_events.size() && m_events[m_next].frame <= frame)
        apply(m_events[m_next++]);
    return !m_quit;
}

void AppSession::apply(const ScriptEvent& e) {
    Engine& engine = *m_engine;
    Input& in = engine.input();
    switch (e.type) {
        case ScriptEvent::Type::Key:
            in.keyEvent(e.key, e.down);
            break;
        case ScriptEvent::Type::Press:
            in.pointerEvent({PointerInput::Type::Press, e.finger, e.position});
            break;
        case ScriptEvent::Type::Move:
            in.pointerEvent({PointerInput::Type::Move, e.finger, e.position});
            break;
        case ScriptEvent::Type::Release:
            // A release line names no place, so for a parsed event the position is just the one a
            // new ScriptEvent starts with.
            in.pointerEvent({PointerInput::Type::Release, e.finger, e.position});
            break;
        case ScriptEvent::Type::Tap: {
            ControlLocator locate = controlLocator();
            // The place is looked up when the tap is due, not when the script is parsed, because
            // it depends on what the UI shows at that moment. Without a locator the tap ends like
            // one whose control is not found.
            auto centre = locate ? locate(engine, e.path) : std::nullopt;
            if (!centre) {
                Log::line("tap: no shown UI control at \"" + e.path + "\"");
                break;
            }
            // Finger 9 so that a tap never disturbs a finger the script holds down.
            in.pointerEvent({PointerInput::Type::Press, 9, *centre});
            // Press and release go in together, so a tap needs no second script line.
            in.pointerEvent({PointerInput::Type::Release, 9, *centre});
            break;
        }
        case ScriptEvent::Type::PadButton:
            in.padButtonEvent(e.padButton, e.down);
            break;
        case ScriptEvent::Type::PadAxis:
            in.padAxisEvent(e.axis, e.value);
            break;
        case ScriptEvent::Type::PadConnect:
            in.padConnected(e.layout);
            break;
        case ScriptEvent::Type::PadDisconnect:
            in.padDisconnected();
            break;
        case ScriptEvent::Type::AppPause:
            engine.appPause(true);
            break;
        case ScriptEvent::Type::AppResume:
            engine.appPause(false);
            break;
        case ScriptEvent::Type::AppKill:
            // The operating system ends the app between two frames: no notice, no close.
            std::raise(SIGKILL);
            break;
        case ScriptEvent::Type::AppQuit:
            m_quit = true;
            break;
        case ScriptEvent::Type::Clock:
            // Works in both clock modes, since each source adds m_clockBase. With a base of 1000
            // and a clock at 1020, a jump to 5000 makes the base 4980, and the clock then reads
            // 5000.
            m_clockBase += e.clock - Clock::now();
            break;
    }
}

int AppSession::finish(int code) {
    // A second call does nothing and returns its own code, so the destructor may follow an
    // explicit finish.
    if (m_finished) return code;
    m_finished = true;
    Engine& engine = *m_engine;
    if (!m_options.dump.empty()) {
        std::ofstream out(m_options.dump, std::ios::binary);
        // Written while the store is still open and the world still stands, since the dump is made
        // from the live engine.
        out << dumpState(engine) << "\n";
        // Closed before it is judged: a full disk shows only when the last bytes go out.
        out.close();
        if (!out) {
            Log::line("The dump cannot be written to " + m_options.dump);
            // A code that already tells of a failure is kept: 0 becomes 2, but 1 stays 1.
            code = code ? code : 2;
        }
    }
    engine.store().close();
    engine.clear();
    // Must come before the engine is released, because in Frames mode the source reads the
    // engine's time through m_engine.
    Clock::setSource(nullptr);
    // The systems go with the engine now, while the libraries under them are still running.
    m_engine.reset();
    return code;
}

}  // namespace nl
