// Level 1 played headless by its route, against the same level's physics bodies on Box2D alone.
//
//   BM_Level1           the real level scene (every component, physics, UI routing, no
//                       drawing) in frames of 1/60 s with assets/routes/1.input, from its load
//                       until the route wins it
//   BM_Level1_Baseline  every solid block and trigger zone of the running level (the scene's, the
//                       level bounds made at its start) as a body each, and the cat's body, on a
//                       bare b2World, stepped as the frame loop steps it (0.02 s steps) for the
//                       same frames; before each step the cat is put where the game's running
//                       cat was put (the game moves it by its transform as it runs), then
//                       steered to where the route's cat was at the end of that frame (all
//                       recorded from one untimed run)
//   BM_Level1ResultScreen  the rest of 10,000 frames: the result screen after the win, game
//                       time standing still (the game's own per-frame cost, no baseline)
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "engine/app/script.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_impl.hpp"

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

// What the recording run sees at each fixed step, before the step: whether game code moved the
// cat since the last one (the physics then puts its body there) and where the cat is.
struct StepRecord {
    long long frame = 0;
    bool moved = false;
    Vec2 at;
};

class StepWatch : public Component {
  public:
    void onPhysicsStep() override {
        if (!steps) return;
        // The step puts the body where its object is when game code moved the object away.
        const Vec2 at = object().position().xy();
        const Rigidbody* rb = object().getComponent<Rigidbody>();
        const b2Body* body = rb && rb->m_info ? rb->m_info->body : nullptr;
        const bool moved = object().m_changeNoted && body &&
                           (body->GetPosition().x != at.x || body->GetPosition().y != at.y);
        steps->push_back({*frame, moved, at});
    }
    std::vector<StepRecord>* steps = nullptr;
    const long long* frame = nullptr;  // the frame being played
};
NL_COMPONENT(StepWatch) {}

// A collider of the level as a bare body: where it is and its shape in world units.
struct LevelShape {
    Vec2 position;
    float angle = 0;  // radians
    bool circle = false;
    Vec2 half;    // a box's half size, or the circle's radius in x
    Vec2 centre;  // local
    bool trigger = false;
};

// The route's run of level 1, recorded once (untimed): the cat's place at the end of each
// frame, each fixed step, and the level's colliders as they stand after the first frame (the
// level bounds make theirs at the start).
struct Recording {
    std::vector<Vec3> path;
    std::vector<StepRecord> steps;
    std::vector<LevelShape> level;
};

void collectShapes(const GameObject& o, const GameObject* cat, std::vector<LevelShape>& out) {
    if (&o == cat || !o.activeInHierarchy() || o.isDestroyed()) return;
    const Vec2 scale = o.lossyScale();
    const Vec2 s{std::abs(scale.x), std::abs(scale.y)};
    for (const Collider* c : o.getComponents<Collider>()) {
        if (!c->enabled()) continue;
        LevelShape shape;
        shape.position = o.position().xy();
        shape.angle = o.rotation() * kDegToRad;
        shape.centre = {c->offset.x * scale.x, c->offset.y * scale.y};
        shape.trigger = c->isTrigger;
        if (auto* box = dynamic_cast<const BoxCollider*>(c)) {
            shape.half = {box->size.x * s.x / 2, box->size.y * s.y / 2};
        } else if (auto* circle = dynamic_cast<const CircleCollider*>(c)) {
            shape.circle = true;
            shape.half = {circle->radius * std::max(s.x, s.y), 0};
        } else {
            continue;  // level 1 has no polygons
        }
        out.push_back(shape);
    }
    for (const auto& ch : o.children()) collectShapes(*ch, cat, out);
}

std::optional<std::vector<ScriptEvent>> loadRoute(benchmark::State& state) {
    std::string error;
    auto route = parseScript(readFile(std::string(NL_SOURCE_DIR) + "/assets/routes/1.input"),
                             "1.input", error);
    if (!route) state.SkipWithError(error.c_str());
    return route;
}

const Recording& record(const std::vector<ScriptEvent>& route) {
    static Recording rec;
    if (!rec.path.empty()) return rec;
    RouteRun run(route);
    GameObject* cat = run.loaded ? run.engine.find("Player") : nullptr;
    if (!cat) return rec;
    auto* watch = cat->addComponent<StepWatch>();
    watch->steps = &rec.steps;
    watch->frame = &run.frames;
    rec.path.push_back(cat->position());
    while (!run.finished() && run.frames < kFrames) {
        run.frame();
        rec.path.push_back(cat->position());
        if (run.frames == 1)
            for (GameObject* root : run.engine.roots()) collectShapes(*root, cat, rec.level);
    }
    return rec;
}

// Where the cat was at the end of each frame of the route, up to the win.
const std::vector<Vec3>& catPath(const std::vector<ScriptEvent>& route) {
    return record(route).path;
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

// The timed part of the baseline, on its own so that a profile can pick it out
// (valgrind --tool=callgrind --toggle-collect='*playBaseline*').
[[gnu::noinline]] void playBaseline(b2World& world, b2Body* cat, const Recording& rec) {
    const std::vector<Vec3>& path = rec.path;
    for (const StepRecord& step : rec.steps) {
        // Put where the game put its running cat, as the game's physics does at the step...
        if (step.moved) cat->SetTransform(b2Vec2(step.at.x, step.at.y), 0);
        // ...and steered to where the route's cat was at the end of this frame, so that it
        // meets the same blocks the same way.
        const Vec3& end = path[static_cast<size_t>(step.frame) + 1];
        cat->SetLinearVelocity(1.0f / 0.02f * (b2Vec2(end.x, end.y) - cat->GetPosition()));
        world.Step(0.02f, 8, 3);
    }
}

// The same level's bodies on bare Box2D, stepped for the frames the route takes to win.
void BM_Level1_Baseline(benchmark::State& state) {
    Log::setEcho(false);
    auto route = loadRoute(state);
    if (!route) return;
    const int frames = framesToWin(*route);
    const std::vector<Vec3>& path = catPath(*route);
    if (frames == 0) {
        state.SkipWithError("the route does not play");
        return;
    }
    const Recording& rec = record(*route);
    Log::setEcho(true);
    for (auto _ : state) {
        state.PauseTiming();  // building the world, as the level's load, is not timed
        auto owned = std::make_unique<b2World>(b2Vec2(0, -9.81f));
        b2World& world = *owned;
        // The level's blocks and zones, a body each, as the running level has them.
        for (const LevelShape& l : rec.level) {
            b2BodyDef def;
            def.position.Set(l.position.x, l.position.y);
            def.angle = l.angle;
            b2Body* body = world.CreateBody(&def);
            b2FixtureDef fix;
            b2PolygonShape box;
            b2CircleShape circle;
            if (l.circle) {
                circle.m_radius = l.half.x;
                circle.m_p.Set(l.centre.x, l.centre.y);
                fix.shape = &circle;
            } else {
                box.SetAsBox(l.half.x, l.half.y, b2Vec2(l.centre.x, l.centre.y), 0);
                fix.shape = &box;
            }
            fix.isSensor = l.trigger;
            body->CreateFixture(&fix);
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
        playBaseline(world, cat, rec);
        benchmark::DoNotOptimize(cat->GetPosition());
        state.PauseTiming();
        owned.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["bodies"] = static_cast<double>(rec.level.size()) + 1;
    state.counters["steps"] = static_cast<double>(rec.steps.size());
    state.counters["moves"] = static_cast<double>(std::count_if(
        rec.steps.begin(), rec.steps.end(), [](const StepRecord& s) { return s.moved; }));
}
BENCHMARK(BM_Level1_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nl
