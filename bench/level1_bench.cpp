// Level 1 played headless by its route, against the same level's physics bodies on Box2D alone.
//
//   BM_Level1           the real level scene (every component, physics, UI routing, no
//                       drawing) in frames of 1/60 s with assets/routes/1.input, from its load
//                       until the route wins it
//   BM_Level1_Baseline  its solid blocks, trigger zones and the cat's body on a bare b2World,
//                       stepped as the frame loop steps it (0.02 s steps) for the same frames,
//                       the cat steered each step to where the route's cat was at the end of
//                       that frame (recorded from one untimed run)
//   BM_Level1ResultScreen  the rest of 10,000 frames: the result screen after the win, game
//                       time standing still (the game's own per-frame cost, no baseline)
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/script.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"
#include "engine/input/input.hpp"

namespace nl {
namespace {

constexpr int kFrames = 10000;
constexpr float kFrameTime = 1.0f / 60.0f;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Level 1 loaded headless with its route, one frame at a time.
struct RouteRun {
    explicit RouteRun(const std::vector<ScriptEvent>& route) : route(route) {
        installSystems(engine, SystemEnv{});
        loaded = engine.loadSceneNow("1");
    }
    void frame() {
        for (; next < route.size() && route[next].frame <= frames; ++next) {
            const ScriptEvent& e = route[next];
            if (e.type == ScriptEvent::Type::Key) {
                engine.input().keyEvent(e.key, e.down);
            } else if (e.type == ScriptEvent::Type::Tap) {
                ControlLocator locate = controlLocator();
                if (auto at = locate ? locate(engine, e.path) : std::nullopt) {
                    engine.input().pointerEvent({PointerInput::Type::Press, 9, *at});
                    engine.input().pointerEvent({PointerInput::Type::Release, 9, *at});
                }
            }
        }
        engine.frame(kFrameTime);
        ++frames;
    }
    // The level is won: game time stands still on the result screen.
    bool finished() { return engine.time().timeScale == 0; }

    const std::vector<ScriptEvent>& route;
    Engine engine;
    bool loaded = false;
    size_t next = 0;
    long long frames = 0;
};

std::optional<std::vector<ScriptEvent>> loadRoute(benchmark::State& state) {
    std::string error;
    auto route = parseScript(readFile(std::string(NL_SOURCE_DIR) + "/assets/routes/1.input"),
                             "1.input", error);
    if (!route) state.SkipWithError(error.c_str());
    return route;
}

// Where the cat was at the end of each frame of the route, up to the win (played once, untimed).
const std::vector<Vec3>& catPath(const std::vector<ScriptEvent>& route) {
    static std::vector<Vec3> path;
    if (!path.empty()) return path;
    RouteRun run(route);
    GameObject* cat = run.loaded ? run.engine.find("Player") : nullptr;
    if (cat) path.push_back(cat->position());
    while (cat && !run.finished() && run.frames < kFrames) {
        run.frame();
        path.push_back(cat->position());
    }
    return path;
}

// The frames the route takes to win the level.
int framesToWin(const std::vector<ScriptEvent>& route) {
    return std::max(0, static_cast<int>(catPath(route).size()) - 1);
}

// The level played from its load until the route wins it.
void BM_Level1(benchmark::State& state) {
    Log::setEcho(false);
    auto route = loadRoute(state);
    if (!route) return;
    bool completed = false;
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();  // loading is measured by BM_LevelLoad
        auto run = std::make_unique<RouteRun>(*route);
        if (!run->loaded) {
            state.SkipWithError("level 1 does not load");
            return;
        }
        state.ResumeTiming();
        while (!run->finished() && run->frames < kFrames) run->frame();
        completed = run->finished();
        frames = run->frames;
        benchmark::DoNotOptimize(completed);
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    if (!completed) state.SkipWithError("the route did not finish the level");
    state.counters["frames"] = static_cast<double>(frames);
    Log::setEcho(true);
}
BENCHMARK(BM_Level1)->Unit(benchmark::kMillisecond);

// What follows the win: the paused result screen (animators, UI, the frame loop; no physics)
// for the rest of 10,000 frames. No baseline: it is the game's own cost per frame.
void BM_Level1ResultScreen(benchmark::State& state) {
    Log::setEcho(false);
    auto route = loadRoute(state);
    if (!route) return;
    int won = framesToWin(*route);
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<RouteRun>(*route);
        while (run->loaded && !run->finished() && run->frames < kFrames) run->frame();
        state.ResumeTiming();
        while (run->frames < kFrames) run->frame();
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = kFrames - won;
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(kFrames - won) * static_cast<double>(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Log::setEcho(true);
}
BENCHMARK(BM_Level1ResultScreen)->Unit(benchmark::kMillisecond);

// The same level's bodies on bare Box2D, stepped for the frames the route takes to win.
void BM_Level1_Baseline(benchmark::State& state) {
    using json = nlohmann::json;
    Log::setEcho(false);
    auto route = loadRoute(state);
    if (!route) return;
    const int frames = framesToWin(*route);
    const std::vector<Vec3>& path = catPath(*route);
    if (frames == 0) {
        state.SkipWithError("the route does not play");
        return;
    }
    Log::setEcho(true);
    const json scene = json::parse(readFile(std::string(NL_SOURCE_DIR) + "/assets/scenes/1.json"));
    for (auto _ : state) {
        state.PauseTiming();  // building the world, as the level's load, is not timed
        auto owned = std::make_unique<b2World>(b2Vec2(0, -9.81f));
        b2World& world = *owned;
        // The level's blocks and zones, as the scene places them.
        for (const json& o : scene["objects"]) {
            if (o.value("name", "") != "Level" && o.value("name", "") != "Coins") continue;
            for (const json& c : o["children"]) {
                b2BodyDef def;
                def.position.Set(c["position"][0].get<float>(), c["position"][1].get<float>());
                b2Body* body = world.CreateBody(&def);
                b2FixtureDef fix;
                b2PolygonShape box;
                b2CircleShape circle;
                bool trigger = true;
                if (c.contains("components")) {
                    const json& f = c["components"][0]["fields"];
                    box.SetAsBox(f["size"][0].get<float>() / 2, f["size"][1].get<float>() / 2);
                    trigger = f.value("isTrigger", false);
                    fix.shape = &box;
                } else {
                    circle.m_radius = 0.3f;  // a coin
                    fix.shape = &circle;
                }
                fix.isSensor = trigger;
                body->CreateFixture(&fix);
            }
        }
        // The cat: a box and a circle on one body, two foot sensors.
        b2BodyDef catDef;
        catDef.type = b2_dynamicBody;
        catDef.fixedRotation = true;
        catDef.position.Set(path[0].x, path[0].y);
        b2Body* cat = world.CreateBody(&catDef);
        b2PolygonShape feet, leftFoot, rightFoot;
        feet.SetAsBox(0.23f, 0.2f, b2Vec2(0, 0.2f), 0);
        leftFoot.SetAsBox(0.07f, 0.04f, b2Vec2(-0.13f, 0), 0);
        rightFoot.SetAsBox(0.07f, 0.04f, b2Vec2(0.13f, 0), 0);
        b2CircleShape head;
        head.m_radius = 0.28f;
        head.m_p.Set(0.02f, 0.58f);
        for (b2Shape* s : std::vector<b2Shape*>{&feet, &head, &leftFoot, &rightFoot}) {
            b2FixtureDef fix;
            fix.shape = s;
            fix.friction = 0;
            fix.isSensor = s == &leftFoot || s == &rightFoot;
            cat->CreateFixture(&fix);
        }
        state.ResumeTiming();
        double accumulator = 0;
        for (int f = 0; f < frames; ++f) {
            accumulator += kFrameTime;
            while (accumulator + 1e-7 >= 0.02) {
                accumulator -= 0.02;
                // Steered to where the route's cat was at the end of this frame, so that it
                // meets the same blocks the same way.
                b2Vec2 to(path[f + 1].x, path[f + 1].y);
                cat->SetLinearVelocity(1.0f / 0.02f * (to - cat->GetPosition()));
                world.Step(0.02f, 8, 3);
            }
        }
        benchmark::DoNotOptimize(cat->GetPosition());
        state.PauseTiming();
        owned.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_Level1_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nl
