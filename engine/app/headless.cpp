#include "engine/app/headless.hpp"

#include "engine/app/session.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"

namespace nl {
namespace {
constexpr long long kMaxFrames = 1000000;
}

int runHeadless(const Options& options) {
    AppSession session;
    // Without --store a headless run keeps its store in memory.
    if (!session.setUp(options, true, AppSession::ClockMode::Frames, "")) return 2;
    Engine& engine = session.engine();
    // --window gives the screen's shape: the layout and the camera's view follow it.
    if (options.windowWidth > 0)
        setScreenSize(engine, {float(options.windowWidth), float(options.windowHeight)});

    int code = 0;
    if (!session.loadFirstScene()) {
        code = 1;
    } else {
        long long limit = options.frames >= 0 ? options.frames : kMaxFrames;
        for (long long f = 0; f < limit && !engine.quitRequested(); ++f) {
            if (!session.applyDue(f)) break;
            // A phone held upright waits, paused, for the player to turn it, as the window
            // does; told once the scene has had its first frame and can pause.
            if (f == 1 && isUpright(engine)) engine.appPause(true);
            engine.frame(static_cast<float>(options.frameTime));
        }
        engine.appQuit();
    }
    return session.finish(code);
}

}  // namespace nl
