// The platformer workload of shared/bench/WORKLOAD.md, through our engine (scene objects with
// physics components, the frame loop, zone events) and on bare Box2D side by side.
//
//   BM_Workload           421 objects as a level scene loads them (the solid static blocks
//                         share one body); input in onPhysicsStep, the logic in onFrame, coins
//                         counted by onZoneEnter; one fixed step per frame.
//   BM_WorkloadBodyPerBlock  the same with one body per block, as the baseline has it.
//   BM_Workload_Baseline  the same level and loop on a b2World alone.
//
// Each iteration builds the level (not timed) and runs STEPS steps (default 2000).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <sys/resource.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"

namespace nl {
namespace {

// Measures one scripted platformer run twice over, on a bare b2World in runBaseline and through
// the engine in runEngine. Both build from the same level() list and give the player and the
// moving platforms the same velocities before each step. Both then sum positions, put fallen
// bodies back and fill a Result, which report turns into counters. The sum of the start positions
// must match kLevelSum, otherwise the two sides did not build the same level. The engine side
// passes its results through static members, which runEngine sets before it loads the scene, so
// two runs cannot overlap.
constexpr double kLevelSum = 43962.200027;
constexpr float kDt = 0.02f;

// atoi gives 0 for text that is not a number, so an unset STEPS, "abc", "0" and "-5" all end up as
// 2000 steps.
int stepsPerRun() {
    const char* s = std::getenv("STEPS");
    int n = s ? std::atoi(s) : 0;
    return n > 0 ? n : 2000;
}

// The peak belongs to the whole process and never goes down, so a benchmark also reports memory
// that an earlier one in the same run needed. Compare peaks from separate runs.
double peakRssMb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// ---------------------------------------------------------------- the level

struct ShapeSpec {
    bool circle = false;
    // hx and hy are half sizes and count only for a box, r only for a circle; the other kind's
    // values stay 0.
    float hx = 0, hy = 0, r = 0;
    float cx = 0, cy = 0;  // local centre
    // Both sides write these values out for every shape, so neither depends on the defaults of
    // Box2D or of the engine.
    float density = 1, friction = 0.3f, restitution = 0;
    bool sensor = false;
};

struct BodySpec {
    // The name also selects the role: runBaseline treats names starting with 'd' as falling bodies
    // and with 'm' as moving platforms, while BenchLevel looks up d0 to d39 and m0 to m19. A new
    // static body must not start with either letter.
    std::string name;
    b2BodyType type = b2_staticBody;
    // The angle is in radians; sceneText turns it into degrees for the engine.
    float x = 0, y = 0, angle = 0;
    bool fixedRotation = false;
    std::vector<ShapeSpec> shapes;
};

ShapeSpec box(float hx, float hy) {
    ShapeSpec s;
    s.hx = hx;
    s.hy = hy;
    return s;
}

ShapeSpec circle(float r) {
    ShapeSpec s;
    s.circle = true;
    s.r = r;
    return s;
}

// Every body of the workload, in its order (ground, platforms, ramps, pillars, dynamic, moving
// platforms, coins, switches, exit, player). Positions in double, stored as float.
std::vector<BodySpec> level() {
    // The list adds up to 90 + 150 + 40 + 20 + 40 + 20 + 50 + 9 + 1 + 1 = 421 bodies, the number
    // that report prints as fixed text. A changed count needs that text and kLevelSum changed too.
    std::vector<BodySpec> out;
    auto add = [&](std::string name, b2BodyType type, double x, double y, double a,
                   std::vector<ShapeSpec> shapes) {
        BodySpec b;
        b.name = std::move(name);
        b.type = type;
        b.x = static_cast<float>(x);
        b.y = static_cast<float>(y);
        b.angle = static_cast<float>(a);
        b.shapes = std::move(shapes);
        out.push_back(std::move(b));
    };
    // Every tenth block is left out, which makes pits to fall through: block 8 covers x 16 to 18
    // and block 10 covers 20 to 22, so x 18 to 20 is open.
    for (int i = 0; i < 100; ++i)
        if (i % 10 != 9)
            add("g" + std::to_string(i), b2_staticBody, 2.0 * i + 1, 0.5, 0, {box(1, 0.5f)});
    // Three steps to a column, each 0.9 further right and 2.5 higher: j = 4 gives c = 1 and t = 1,
    // so the block sits at x 6.4, y 5.5.
    for (int j = 0; j < 150; ++j) {
        int c = j / 3, t = j % 3;
        add("pl" + std::to_string(j), b2_staticBody, 4.0 * c + 1.5 + 0.9 * t, 3 + 2.5 * t, 0,
            {box(0.75f, 0.25f)});
    }
    for (int k = 0; k < 40; ++k)
        add("r" + std::to_string(k), b2_staticBody, 5.0 * k + 2.5, 1.2, k % 2 ? -0.35 : 0.35,
            {box(1.5f, 0.2f)});
    for (int m = 0; m < 20; ++m)
        add("pi" + std::to_string(m), b2_staticBody, 10.0 * m + 5, 1.75, 0, {box(0.25f, 0.75f)});
    for (int n = 0; n < 40; ++n) {
        // Boxes, large circles and small bouncy circles take turns. For n = 5 this is a small
        // circle at x 28, y 13.5.
        ShapeSpec s;
        if (n % 3 == 0) {
            s = box(0.3f, 0.3f);
            s.density = 2;
        } else if (n % 3 == 1) {
            s = circle(0.4f);
            s.friction = 0.5f;
        } else {
            s = circle(0.25f);
            s.density = 0.5f;
            s.friction = 0.2f;
            s.restitution = 0.6f;
        }
        add("d" + std::to_string(n), b2_dynamicBody, 5.0 * n + 3, 12 + 1.5 * (n % 4), 0, {s});
    }
    for (int p = 0; p < 20; ++p)
        add("m" + std::to_string(p), b2_kinematicBody, 10.0 * p + 5, 10.5, 0, {box(1, 0.2f)});
    auto sensor = [](ShapeSpec s) {
        s.sensor = true;
        return s;
    };
    for (int s = 0; s < 50; ++s)
        add("c" + std::to_string(s), b2_staticBody, 4.0 * s + 2, 1.8 + 2.5 * (s % 3), 0,
            {sensor(circle(0.3f))});
    for (int w = 0; w < 9; ++w)
        add("s" + std::to_string(w), b2_staticBody, 20.0 * w + 10, 1.3, 0,
            {sensor(box(0.3f, 0.3f))});
    add("exit", b2_staticBody, 197, 3, 0, {sensor(box(1, 2))});
    // The box reaches from 0 to 0.8 above the body's origin and the circle from -0.4 to 0.4, so
    // the player stands on a round underside.
    ShapeSpec top = box(0.4f, 0.4f);
    top.cy = 0.4f;
    add("player", b2_dynamicBody, 2, 3, 0, {top, circle(0.4f)});
    out.back().fixedRotation = true;
    return out;
}

// The per-step input: a jump every 50 steps, platforms back and forth every 100.
b2Vec2 platformVelocity(int k, int p) {
    // Integer division keeps the sign for 100 steps, which is 2 s. An even platform goes 4 units
    // right and then back, an odd one 3 units up and then back.
    float s = (k / 100) % 2 == 0 ? 1.0f : -1.0f;
    return p % 2 == 0 ? b2Vec2(2 * s, 0) : b2Vec2(0, 1.5f * s);
}

struct Result {
    double levelSum = 0, checksum = 0, logicSum = 0;
    long sensorBegins = 0, respawns = 0;
};

// r holds the last iteration only. The library may call a benchmark function several times while
// it settles the iteration count, so the caller keeps printed in a static and the line appears
// once.
void report(benchmark::State& state, const char* engineName, const Result& r, int steps,
            bool& printed) {
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["sensor_begins"] = static_cast<double>(r.sensorBegins);
    // The tolerance leaves room for rounding in the sum. A scene that failed to load leaves the
    // sum at 0 and is caught here as well.
    if (std::fabs(r.levelSum - kLevelSum) > 1e-5) {
        state.SkipWithError(
            ("level_sum is " + std::to_string(r.levelSum) + ", not 43962.200027").c_str());
        return;
    }
    if (printed) return;
    printed = true;
    std::printf(
        "engine=%s steps=%d checksum=%.6f sensor_begins=%ld respawns=%ld bodies=421 level_sum=%.6f "
        "logic_sum=%.6f\n",
        engineName, steps, r.checksum, r.sensorBegins, r.respawns, r.levelSum, r.logicSum);
}

// ---------------------------------------------------------------- bare Box2D

struct SensorCount final : b2ContactListener {
    long begins = 0;
    void BeginContact(b2Contact* c) override {
        // Box2D reports contacts per pair of fixtures, and the sensor can be on either side. The
        // player has two shapes, so one coin can count twice.
        if (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) ++begins;
    }
};

// With a null state the run is the same but touches no timer. Building and tearing down the world
// happen while the timer is paused.
Result runBaseline(int steps, benchmark::State* state) {
    if (state) state->PauseTiming();
    Result r;
    auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
    SensorCount sensors;
    // The world keeps only the pointer, so the listener has to live for as long as the world is
    // stepped.
    world->SetContactListener(&sensors);
    std::vector<BodySpec> specs = level();
    std::vector<b2Body*> dynamic, moving;
    b2Body* player = nullptr;
    std::vector<b2Vec2> spawns;
    for (const BodySpec& s : specs) {
        b2BodyDef def;
        def.type = s.type;
        def.position = {s.x, s.y};
        def.angle = s.angle;
        def.fixedRotation = s.fixedRotation;
        b2Body* b = world->CreateBody(&def);
        // CreateFixture copies the shape, so shapes local to this loop are enough.
        for (const ShapeSpec& sh : s.shapes) {
            b2PolygonShape poly;
            b2CircleShape disc;
            b2FixtureDef fd;
            if (sh.circle) {
                disc.m_radius = sh.r;
                disc.m_p = {sh.cx, sh.cy};
                fd.shape = &disc;
            } else {
                if (sh.cx == 0 && sh.cy == 0)
                    poly.SetAsBox(sh.hx, sh.hy);
                else
                    poly.SetAsBox(sh.hx, sh.hy, {sh.cx, sh.cy}, 0);
                fd.shape = &poly;
            }
            fd.density = sh.density;
            fd.friction = sh.friction;
            fd.restitution = sh.restitution;
            fd.isSensor = sh.sensor;
            b->CreateFixture(&fd);
        }
        r.levelSum += static_cast<double>(b->GetPosition().x) + b->GetPosition().y;
        // dynamic and spawns grow together, so index n in one belongs to index n in the other. The
        // player needs its full name below, because platforms and pillars start with 'p' too.
        if (s.name[0] == 'd') {
            dynamic.push_back(b);
            spawns.push_back(b->GetPosition());
        }
        if (s.name[0] == 'm') moving.push_back(b);
        if (s.name == "player") player = b;
    }
    if (state) state->ResumeTiming();

    for (int k = 0; k < steps; ++k) {
        b2Vec2 v = player->GetLinearVelocity();
        // The sideways speed is set again at every step, so friction and bumps cannot slow the run
        // for long. The vertical speed is kept except at steps 0, 50, 100 and so on, where it
        // becomes 4.5 even in mid-air.
        player->SetLinearVelocity({6, k % 50 == 0 ? 4.5f : v.y});
        for (size_t p = 0; p < moving.size(); ++p)
            moving[p]->SetLinearVelocity(platformVelocity(k, static_cast<int>(p)));
        world->Step(kDt, 8, 3);
        auto visit = [&](b2Body* b) {
            b2Vec2 pos = b->GetPosition();
            r.logicSum += static_cast<double>(pos.x) + pos.y + b->GetAngle();
        };
        for (size_t n = 0; n < dynamic.size(); ++n) {
            // The position is added to logicSum before a fallen body is put back;
            // BenchLevel::onFrame keeps the same order so that the sums can be compared.
            visit(dynamic[n]);
            if (dynamic[n]->GetPosition().y < -10) {
                dynamic[n]->SetTransform(spawns[n], 0);
                dynamic[n]->SetLinearVelocity({0, 0});
                dynamic[n]->SetAngularVelocity(0);
                // Setting a zero velocity does not wake a Box2D body, so it is woken explicitly.
                dynamic[n]->SetAwake(true);
                ++r.respawns;
            }
        }
        for (b2Body* b : moving) visit(b);
        visit(player);
        b2Vec2 pp = player->GetPosition();
        // At 6 units per second a step covers 0.12, so an unhindered run from x 2 passes 196 after
        // 1617 steps and starts again from the left.
        if (pp.y < -10 || pp.x > 196) {
            player->SetTransform({2, 3}, 0);
            player->SetLinearVelocity({0, 0});
            ++r.respawns;
        }
    }
    for (b2Body* b : dynamic) r.checksum += b->GetPosition().x;
    r.checksum += player->GetPosition().x;
    r.sensorBegins = sensors.begins;
    if (state) state->PauseTiming();
    world.reset();
    if (state) state->ResumeTiming();
    return r;
}

// ---------------------------------------------------------------- through the engine

// Counts the bodies that enter its zone.
class BenchSensor : public Component {
  public:
    // Shared by all sensors of the scene, since the scene text creates them and runEngine holds no
    // pointer to them; runEngine sets it to 0 before each load.
    static inline long begins = 0;
    void onZoneEnter(const Collision&) override { ++begins; }
};
NL_COMPONENT(BenchSensor) {}

// The level's script: input before each step, the logic of the moving entities after it.
class BenchLevel : public Component {
  public:
    // The scene text creates this component, so the target cannot be passed to a constructor. It
    // points to a local of runEngine and is valid only during that call.
    static inline Result* result = nullptr;
    int k = 0;
    std::vector<Rigidbody*> dynamic, moving;
    std::vector<Vec3> spawns;
    Rigidbody* player = nullptr;

    // The counts 40 and 20 repeat those in level(), and the lookups are used without a null check,
    // so both places must change together.
    void onBegin() override {
        for (int n = 0; n < 40; ++n) {
            GameObject* o = engine().find("d" + std::to_string(n));
            dynamic.push_back(o->getComponent<Rigidbody>());
            spawns.push_back(o->position());
        }
        for (int p = 0; p < 20; ++p)
            moving.push_back(engine().find("m" + std::to_string(p))->getComponent<Rigidbody>());
        player = engine().find("player")->getComponent<Rigidbody>();
    }
    void onPhysicsStep() override {
        player->setVelocity({6, k % 50 == 0 ? 4.5f : player->velocity().y});
        for (size_t p = 0; p < moving.size(); ++p) {
            b2Vec2 v = platformVelocity(k, static_cast<int>(p));
            moving[p]->setVelocity({v.x, v.y});
        }
        // Counted up after both uses, so k here has the same value as the loop counter of
        // runBaseline at the same step.
        ++k;
    }
    void onFrame() override {
        Result& r = *result;
        auto visit = [&](Rigidbody* rb) {
            GameObject& o = rb->object();
            Vec3 p = o.position();
            // The engine keeps rotation in degrees, while the baseline adds radians.
            r.logicSum += static_cast<double>(p.x) + p.y + o.rotation() * kDegToRad;
            return p;
        };
        for (size_t n = 0; n < dynamic.size(); ++n) {
            if (visit(dynamic[n]).y < -10) {
                GameObject& o = dynamic[n]->object();
                o.setPosition(spawns[n]);
                o.setRotation(0);
                dynamic[n]->setVelocity({0, 0});
                dynamic[n]->setAngularVelocity(0);
                dynamic[n]->wakeUp();
                ++r.respawns;
            }
        }
        for (Rigidbody* rb : moving) visit(rb);
        Vec3 pp = visit(player);
        if (pp.y < -10 || pp.x > 196) {
            player->object().setPosition({2, 3, 0});
            player->setVelocity({0, 0});
            ++r.respawns;
        }
    }
};
NL_COMPONENT(BenchLevel) {}

// Degrees that turn back into exactly the radians Box2D is given in the baseline.
float degreesFor(float radians) {
    // Converting to degrees and back can miss the original by a rounding step, which would tilt a
    // ramp slightly differently. The loop moves to the neighbouring float in the direction of the
    // error until the product matches, and after 64 tries keeps what it has.
    float d = radians * kRadToDeg;
    for (int i = 0; i < 64 && d * kDegToRad != radians; ++i)
        d = std::nextafter(d, d * kDegToRad < radians ? INFINITY : -INFINITY);
    return d;
}

std::string num(double v) {
    char buf[40];
    // Nine significant digits bring back any float exactly: 0.35f is written as 0.349999994 and
    // reads as the same value.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string sceneText(bool merge) {
    std::string s = R"({"settings": {"mergeStatic": )";
    s += merge ? "true" : "false";
    s += R"(}, "objects": [{"name": "Level", "components": [{"type": "BenchLevel"}]})";
    for (const BodySpec& b : level()) {
        s += ", {\"name\": \"" + b.name + "\", \"position\": [" + num(b.x) + ", " + num(b.y) + "]";
        if (b.angle != 0) s += ", \"rotation\": " + num(degreesFor(b.angle));
        s += ", \"components\": [";
        // Static bodies get colliders without a Rigidbody, which is how runEngine tells them apart
        // later.
        if (b.type != b2_staticBody) {
            s += R"({"type": "Rigidbody", "fields": {"bodyType": ")";
            s += b.type == b2_dynamicBody ? "Dynamic" : "Kinematic";
            // The baseline leaves angular damping at Box2D's default of 0, so the drag is set to 0
            // here to match.
            s += R"(", "mass": 0, "angularDrag": 0, "fixedRotation": )";
            s += b.fixedRotation ? "true" : "false";
            s += "}}, ";
        }
        for (const ShapeSpec& sh : b.shapes) {
            // The scene takes full sizes, so a half width of 0.75 becomes 1.5. The fields object
            // stays open for the values that both kinds of shape share.
            s += sh.circle ? R"({"type": "CircleCollider", "fields": {"radius": )" + num(sh.r)
                           : R"({"type": "BoxCollider", "fields": {"size": [)" + num(2 * sh.hx) +
                                 ", " + num(2 * sh.hy) + "]";
            s += ", \"offset\": [" + num(sh.cx) + ", " + num(sh.cy) + "]";
            s += ", \"density\": " + num(sh.density) + ", \"friction\": " + num(sh.friction) +
                 ", \"bounciness\": " + num(sh.restitution) +
                 ", \"isTrigger\": " + (sh.sensor ? "true" : "false") + "}}, ";
        }
        if (b.shapes.front().sensor) s += R"({"type": "BenchSensor"}, )";
        // Each component entry ends with a comma and a space, and the last pair is cut off here.
        // This needs at least one shape per body, as front() above does.
        s.resize(s.size() - 2);
        s += "]}";
    }
    return s + "]}";
}

Result runEngine(int steps, benchmark::State* state, bool merge) {
    if (state) state->PauseTiming();
    Result r;
    BenchLevel::result = &r;
    BenchSensor::begins = 0;
    auto engine = std::make_unique<Engine>();
    PhysicsWorld& world = PhysicsWorld::of(*engine);
    if (!engine->loadSceneFromText("Workload", sceneText(merge), "workload.json")) {
        if (state) state->SkipWithError("the workload scene did not load");
        return r;
    }
    for (const BodySpec& b : level()) {
        GameObject* o = engine->find(b.name);
        auto* rb = o->getComponent<Rigidbody>();
        b2Body* body = rb ? rb->m_body : o->getComponent<Collider>()->m_ownBody;
        // A merged static collider's body is the shared one at the origin: its place is its
        // object's.
        b2Vec2 at = body->GetPosition();
        if (!rb && merge) at = {o->position().x, o->position().y};
        r.levelSum += static_cast<double>(at.x) + at.y;
    }
    (void)world;
    // A paused first frame runs every onBegin, so that step 0 already has its input.
    engine->time().timeScale = 0;
    engine->frame(kDt);
    engine->time().timeScale = 1;
    if (state) state->ResumeTiming();

    for (int k = 0; k < steps; ++k) engine->frame(kDt);

    // The checksum has to be read before engine.reset(), since the component and the bodies it
    // points to go with the engine.
    auto* level = engine->find("Level")->getComponent<BenchLevel>();
    for (Rigidbody* rb : level->dynamic) r.checksum += rb->m_body->GetPosition().x;
    r.checksum += level->player->m_body->GetPosition().x;
    r.sensorBegins = BenchSensor::begins;
    if (state) state->PauseTiming();
    engine.reset();
    if (state) state->ResumeTiming();
    return r;
}

// The level as a level scene loads it: the static blocks share one body.
void BM_Workload(benchmark::State& state) {
    static bool printed = false;
    Log::setEcho(false);
    int steps = stepsPerRun();
    Result r;
    for (auto _ : state) r = runEngine(steps, &state, true);
    Log::setEcho(true);
    report(state, "ninelives", r, steps, printed);
}

// One body per block, as the baseline builds it: the engine's own cost on the same world.
void BM_WorkloadBodyPerBlock(benchmark::State& state) {
    static bool printed = false;
    Log::setEcho(false);
    int steps = stepsPerRun();
    Result r;
    for (auto _ : state) r = runEngine(steps, &state, false);
    Log::setEcho(true);
    report(state, "ninelives-body-per-block", r, steps, printed);
}

void BM_Workload_Baseline(benchmark::State& state) {
    static bool printed = false;
    int steps = stepsPerRun();
    Result r;
    for (auto _ : state) r = runBaseline(steps, &state);
    report(state, "box2d", r, steps, printed);
}

// Benchmarks run in the order they are registered, so with the baseline first its peak memory is
// not raised by the two engine runs below.
BENCHMARK(BM_Workload_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Workload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkloadBodyPerBlock)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nl
