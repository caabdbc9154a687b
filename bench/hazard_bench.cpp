// A level crowded with hazards and platforms, run for 10,000 frames, against the same physics on
// a bare Box2D world.
//
//   BM_HazardLevel            50 hazards (spike blocks, pop-up spikes, falling spikes with their
//                             catchers, presses, crushers, saws, fences, drips, barrels, balls) and
//                             30 platforms (shuttling, masked, falling, belts, launch pads, swings,
//                             turning beams) from their prefabs, with the game manager and the
//                             level clock, for 10,000 frames of 1/60 s
//   BM_HazardLevel_Baseline   a bare b2World replaying a tape of the full scene's steps, recorded
//                             once, untimed, at the engine's boundary with Box2D: the same bodies
//                             and fixtures made and freed at the same steps, the same moves (with
//                             the wakes a move makes), switches, retypings, velocities, forces and
//                             joints, and the same 8,333 steps; no listener, no scene. Its
//                             counters compare its world with the game's (contacts and awake
//                             moving bodies summed over the steps)
//   BM_HazardLevelPhysicsOnly the same scene with only its bodies and colliders left, the bodies
//                             that game code moves put each frame where the full scene's
//                             components put them: the engine's physics layer without the game
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"
#include "engine/physics/physics.hpp"

namespace nl {
namespace {

constexpr int kFrames = 10000;
constexpr float kFrameTime = 1.0f / 60.0f;

struct Piece {
    const char* prefab;
    int count;
    float y;  // placement height above the floor
};

// 50 hazards on the lower row, 30 platforms on the upper one, 4 units apart.
const Piece kHazards[] = {{"Spikes", 8, 0.25f},        {"HiddenSpikes", 6, -0.25f},
                          {"FallingSpikes", 6, 5},     {"SpikeJaws", 4, 0},
                          {"SpikeCrusher", 5, 4},      {"MovingSaw", 6, 2},
                          {"ElectricFence", 5, 0.75f}, {"DrippingPipe", 5, 4},
                          {"ExplosiveBarrel", 3, 0},   {"FlyingBall", 2, 1}};
const Piece kPlatforms[] = {{"MovingPlatform", 8, 9},   {"PlatformMask", 3, 9},
                            {"FallingPlatform", 4, 9},  {"ConveyorBelt", 5, 9},
                            {"LaunchPad", 3, 9.5f},     {"Swing", 3, 16},
                            {"RotatingPlatform", 4, 12}};

std::string sceneText() {
    std::string objs = R"({"name": "GameManager", "components": [{"type": "GameManager"}]},
      {"name": "HUD", "components": [{"type": "ScoreTracker", "fields": {"maxTime": 1000}}]},
      {"name": "Floor", "tag": "Platform", "position": [200, -0.5],
       "components": [{"type": "BoxCollider", "fields": {"size": [420, 1]}}]},
      {"name": "Shelf", "tag": "Platform", "position": [200, 8.5],
       "components": [{"type": "BoxCollider", "fields": {"size": [420, 0.5]}}]})";
    int n = 0;
    auto place = [&](const Piece* pieces, size_t count, float row) {
        float x = 2;
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < pieces[i].count; ++k, x += 4) {
                objs += ",\n{\"prefab\": \"" + std::string(pieces[i].prefab) + "\", \"name\": \"P" +
                        std::to_string(n++) + "\", \"position\": [" + std::to_string(x) + ", " +
                        std::to_string(row + pieces[i].y) + "]";
                if (std::string(pieces[i].prefab) == "Swing") objs += ", \"rotation\": 20";
                if (std::string(pieces[i].prefab) == "FallingSpikes")
                    objs += "},\n{\"prefab\": \"SpikeCatcher\", \"position\": [" +
                            std::to_string(x) + ", 0.2]";
                objs += "}";
            }
    };
    place(kHazards, std::size(kHazards), 0);
    place(kPlatforms, std::size(kPlatforms), 0);
    return "{\"objects\": [" + objs + "]}";
}

void strip(GameObject& o) {
    std::vector<Component*> drop;
    for (auto& c : o.components())
        if (!dynamic_cast<Rigidbody*>(c.get()) && !dynamic_cast<Collider*>(c.get()))
            drop.push_back(c.get());
    for (Component* c : drop) o.destroyComponent(c);
    for (auto& ch : o.children()) strip(*ch);
}

// The bodies that only game code moves (kinematic ones and colliders without a body), by path.
void movedByCode(GameObject& o, std::vector<GameObject*>& out, bool underBody = false) {
    auto* rb = o.getComponent<Rigidbody>();
    if (rb ? rb->isKinematic() : !underBody && o.getComponent<Collider>() != nullptr)
        out.push_back(&o);
    for (auto& ch : o.children()) movedByCode(*ch, out, underBody || rb);
}

struct Pose {
    size_t index;
    Vec3 position;
    float rotation;
};
// Per frame, the poses that changed in it, as the full scene's components left them.
using Recording = std::vector<std::vector<Pose>>;

std::unique_ptr<Engine> loadHazards(const std::string& text) {
    auto engine = std::make_unique<Engine>();
    installSystems(*engine, SystemEnv{});
    if (!engine->loadSceneFromText("Hazards", text, "hazard bench")) return nullptr;
    return engine;
}

// Plays the full scene once and keeps where its game code put each body every frame.
const Recording& recording(const std::string& text, std::vector<std::string>& paths) {
    static Recording frames;
    static std::vector<std::string> names;
    if (frames.empty()) {
        auto engine = loadHazards(text);
        if (!engine) return frames;
        std::vector<GameObject*> objects;
        for (GameObject* r : engine->roots()) movedByCode(*r, objects);
        std::vector<Pose> last;
        for (size_t i = 0; i < objects.size(); ++i) {
            names.push_back(objects[i]->path());
            last.push_back({i, objects[i]->position(), objects[i]->rotation()});
        }
        for (int f = 0; f < kFrames; ++f) {
            engine->frame(kFrameTime);
            std::vector<Pose> changed;
            for (size_t i = 0; i < objects.size(); ++i) {
                Pose now{i, objects[i]->position(), objects[i]->rotation()};
                if (now.position != last[i].position || now.rotation != last[i].rotation)
                    changed.push_back(last[i] = now);
            }
            frames.push_back(std::move(changed));
        }
    }
    paths = names;
    return frames;
}

// Puts the recorded bodies where the game code had them, frame by frame.
class PoseReplay : public Component {
  public:
    static inline const Recording* frames = nullptr;
    static inline std::vector<GameObject*> objects;
    size_t frame = 0;
    void onFrame() override {
        if (!frames || frame >= frames->size()) return;
        for (const Pose& p : (*frames)[frame]) {
            objects[p.index]->setPosition(p.position);
            objects[p.index]->setRotation(p.rotation);
        }
        ++frame;
    }
};
NL_COMPONENT(PoseReplay) {}

void run(benchmark::State& state, bool bare) {
    Log::setEcho(false);
    const std::string text = sceneText();
    std::vector<std::string> paths;
    const Recording& frames = recording(text, paths);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = loadHazards(text);
        if (!engine) {
            state.SkipWithError("the hazard scene does not load");
            return;
        }
        if (bare) {
            for (GameObject* r : engine->roots()) strip(*r);
            PoseReplay::frames = &frames;
            PoseReplay::objects.clear();
            for (const std::string& p : paths)
                PoseReplay::objects.push_back(engine->findIncludingHidden(p));
            engine->createObject("Replay")->addComponent<PoseReplay>();
        }
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) engine->frame(kFrameTime);
        benchmark::DoNotOptimize(engine->frameCount());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["fps"] =
        benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
    Log::setEcho(true);
}

void BM_HazardLevel(benchmark::State& state) { run(state, false); }
void BM_HazardLevelPhysicsOnly(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_HazardLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HazardLevelPhysicsOnly)->Unit(benchmark::kMillisecond);

// ---- the bare Box2D replay

// A fixture as Box2D holds it.
struct FixtureSpec {
    b2PolygonShape polygon;
    b2CircleShape circle;
    bool isCircle = false;
    float density = 0, friction = 0, restitution = 0;
    bool sensor = false;
    b2Filter filter;
};

// What the engine did to one body between two steps; only the parts marked changed are applied.
struct BodyChange {
    int body = 0;
    bool made = false, gone = false;
    bool typeChanged = false, enabledChanged = false, awakeChanged = false, moved = false;
    bool velocityChanged = false, settingsChanged = false, fixturesChanged = false;
    b2BodyType type = b2_staticBody;
    bool enabled = true, awake = true, fixedRotation = false, bullet = false;
    b2Vec2 position{0, 0}, velocity{0, 0};
    float angle = 0, angularVelocity = 0, gravityScale = 1, linearDamping = 0, angularDamping = 0;
    b2MassData mass{};
    std::vector<FixtureSpec> fixtures;  // all of them, when they changed
};

struct JointSpec {
    int a = 0, b = 0;
    b2Vec2 anchorA{0, 0}, anchorB{0, 0};
    float referenceAngle = 0;
};

struct StepTape {
    int contacts = 0, awake = 0;  // after the game's step, to compare the replay with
    std::vector<BodyChange> changes;
    std::vector<std::pair<int, b2Vec3>> forces;  // body, (force x, y, torque)
    std::vector<JointSpec> joints;               // made before this step
    std::vector<int> awakeBefore;                // moving bodies awake as the step began
};

// Watches the full scene's steps and writes down, for each, what the engine did to Box2D since
// the step before: bodies made and freed, fixtures replaced, bodies moved, woken, switched,
// retyped or given a velocity, forces, joints.
class TapeRecorder final : public PhysicsWorld::StepObserver {
  public:
    std::vector<StepTape> steps;

    void force(const b2Body& body, Vec2 f, float torque) override {
        pendingForces.emplace_back(idOf(&body), b2Vec3(f.x, f.y, torque));
    }
    void beforeStep(const b2World& world) override {
        StepTape tape;
        tape.forces = std::move(pendingForces);
        pendingForces.clear();
        std::vector<const b2Body*> list;
        for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) list.push_back(b);
        std::reverse(list.begin(), list.end());  // Box2D keeps the newest first
        std::set<const b2Body*> present(list.begin(), list.end());
        for (auto it = after.begin(); it != after.end();) {
            if (!present.count(it->first)) {
                BodyChange gone;
                gone.body = ids.at(it->first);
                gone.gone = true;
                tape.changes.push_back(gone);
                ids.erase(it->first);
                it = after.erase(it);
            } else {
                ++it;
            }
        }
        for (const b2Body* b : list) {
            if (b->IsAwake() && b->GetType() != b2_staticBody) tape.awakeBefore.push_back(idOf(b));
            BodyChange now = stateOf(*b);
            auto was = after.find(b);
            if (was == after.end()) {
                now.body = idOf(b);
                now.made = true;
                tape.changes.push_back(now);
                continue;
            }
            const BodyChange& w = was->second;
            now.body = ids.at(b);
            now.typeChanged = now.type != w.type;
            now.enabledChanged = now.enabled != w.enabled;
            now.awakeChanged = now.awake != w.awake;
            now.moved = !(now.position == w.position) || now.angle != w.angle;
            now.velocityChanged =
                !(now.velocity == w.velocity) || now.angularVelocity != w.angularVelocity;
            now.settingsChanged =
                now.gravityScale != w.gravityScale || now.linearDamping != w.linearDamping ||
                now.angularDamping != w.angularDamping || now.fixedRotation != w.fixedRotation ||
                now.bullet != w.bullet || now.mass.mass != w.mass.mass || now.mass.I != w.mass.I;
            now.fixturesChanged = fixtureIds(*b) != fixtureKeys.at(b);
            if (now.typeChanged || now.enabledChanged || now.awakeChanged || now.moved ||
                now.velocityChanged || now.settingsChanged || now.fixturesChanged)
                tape.changes.push_back(now);
        }
        for (const b2Joint* j = world.GetJointList(); j; j = j->GetNext()) {
            if (joints.count(j) || j->GetType() != e_revoluteJoint) continue;
            joints.insert(j);
            auto* r = static_cast<const b2RevoluteJoint*>(j);
            auto* mj = const_cast<b2Joint*>(j);  // (Box2D's getters of the bodies are not const)
            tape.joints.push_back({idOf(mj->GetBodyA()), idOf(mj->GetBodyB()), r->GetLocalAnchorA(),
                                   r->GetLocalAnchorB(), r->GetReferenceAngle()});
        }
        steps.push_back(std::move(tape));
    }
    void afterStep(const b2World& world) override {
        steps.back().contacts = world.GetContactCount();
        for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            steps.back().awake += b->IsAwake() && b->GetType() != b2_staticBody;
            after[b] = stateOf(*b);
            fixtureKeys[b] = fixtureIds(*b);
        }
    }

  private:
    int idOf(const b2Body* b) {
        auto [it, made] = ids.try_emplace(b, nextId);
        if (made) ++nextId;
        return it->second;
    }
    static std::vector<const b2Fixture*> fixtureIds(const b2Body& b) {
        std::vector<const b2Fixture*> out;
        for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) out.push_back(f);
        return out;
    }
    static BodyChange stateOf(const b2Body& b) {
        BodyChange s;
        s.type = b.GetType();
        s.enabled = b.IsEnabled();
        s.awake = b.IsAwake();
        s.position = b.GetPosition();
        s.angle = b.GetAngle();
        s.velocity = b.GetLinearVelocity();
        s.angularVelocity = b.GetAngularVelocity();
        s.gravityScale = b.GetGravityScale();
        s.linearDamping = b.GetLinearDamping();
        s.angularDamping = b.GetAngularDamping();
        s.fixedRotation = b.IsFixedRotation();
        s.bullet = b.IsBullet();
        b.GetMassData(&s.mass);
        std::vector<const b2Fixture*> list = fixtureIds(b);
        std::reverse(list.begin(), list.end());
        for (const b2Fixture* f : list) {
            FixtureSpec spec;
            if (f->GetType() == b2Shape::e_circle) {
                spec.isCircle = true;
                spec.circle = *static_cast<const b2CircleShape*>(f->GetShape());
            } else {
                spec.polygon = *static_cast<const b2PolygonShape*>(f->GetShape());
            }
            spec.density = f->GetDensity();
            spec.friction = f->GetFriction();
            spec.restitution = f->GetRestitution();
            spec.sensor = f->IsSensor();
            spec.filter = f->GetFilterData();
            s.fixtures.push_back(spec);
        }
        return s;
    }
    std::map<const b2Body*, int> ids;
    int nextId = 0;
    std::map<const b2Body*, BodyChange> after;
    std::map<const b2Body*, std::vector<const b2Fixture*>> fixtureKeys;
    std::set<const b2Joint*> joints;
    std::vector<std::pair<int, b2Vec3>> pendingForces;
};

// The tape of the full scene's 10,000 frames, recorded once, untimed; and the frames' steps.
const std::vector<StepTape>& tape() {
    static std::vector<StepTape> steps;
    if (steps.empty()) {
        auto engine = loadHazards(sceneText());
        if (!engine) return steps;
        TapeRecorder recorder;
        PhysicsWorld::of(*engine).setStepObserver(&recorder);
        for (int f = 0; f < kFrames; ++f) engine->frame(kFrameTime);
        PhysicsWorld::of(*engine).setStepObserver(nullptr);
        steps = std::move(recorder.steps);
    }
    return steps;
}

void addFixtures(b2Body& body, const std::vector<FixtureSpec>& fixtures) {
    for (const FixtureSpec& spec : fixtures) {
        b2FixtureDef def;
        def.shape = spec.isCircle ? static_cast<const b2Shape*>(&spec.circle) : &spec.polygon;
        def.density = spec.density;
        def.friction = spec.friction;
        def.restitution = spec.restitution;
        def.isSensor = spec.sensor;
        def.filter = spec.filter;
        body.CreateFixture(&def);
    }
}

// Plays the tape on a bare world: the same bodies, made, moved, woken, pushed and freed where
// the engine did it, one Box2D step for each of the game's (no listener, no events, no scene).
void playTape(b2World& world, const std::vector<StepTape>& steps, std::vector<b2Body*>& bodies,
              long long* contacts = nullptr, long long* awake = nullptr) {
    for (const StepTape& tape : steps) {
        for (const BodyChange& c : tape.changes) {
            if (c.body >= static_cast<int>(bodies.size())) bodies.resize(c.body + 1, nullptr);
            b2Body*& b = bodies[c.body];
            if (c.gone) {
                if (b) world.DestroyBody(b);
                b = nullptr;
                continue;
            }
            if (c.made) {
                b2BodyDef def;
                def.type = c.type;
                def.position = c.position;
                def.angle = c.angle;
                def.linearVelocity = c.velocity;
                def.angularVelocity = c.angularVelocity;
                def.gravityScale = c.gravityScale;
                def.linearDamping = c.linearDamping;
                def.angularDamping = c.angularDamping;
                def.fixedRotation = c.fixedRotation;
                def.bullet = c.bullet;
                def.enabled = c.enabled;
                def.awake = c.awake;
                b = world.CreateBody(&def);
                addFixtures(*b, c.fixtures);
                if (c.type == b2_dynamicBody) b->SetMassData(&c.mass);
                continue;
            }
            if (!b) continue;
            // Retyping, reshaping or switching off a body wakes what touches it, as in the engine.
            auto wakeTouching = [&] {
                for (b2ContactEdge* e = b->GetContactList(); e; e = e->next)
                    e->other->SetAwake(true);
            };
            if (c.typeChanged || c.fixturesChanged || (c.enabledChanged && !c.enabled))
                wakeTouching();
            if (c.typeChanged) b->SetType(c.type);
            if (c.fixturesChanged) {
                while (b2Fixture* f = b->GetFixtureList()) b->DestroyFixture(f);
                addFixtures(*b, c.fixtures);
                if (b->GetType() != b2_staticBody) b->SetAwake(true);
            }
            if ((c.settingsChanged || c.fixturesChanged || c.typeChanged) &&
                c.type == b2_dynamicBody) {
                b->SetGravityScale(c.gravityScale);
                b->SetLinearDamping(c.linearDamping);
                b->SetAngularDamping(c.angularDamping);
                b->SetFixedRotation(c.fixedRotation);
                b->SetBullet(c.bullet);
                b->SetMassData(&c.mass);
            }
            if (c.enabledChanged) b->SetEnabled(c.enabled);
            if (c.moved) {
                // A move as the engine makes it: what leaned on the body notices, the body wakes
                // (a static one wakes what it lands on).
                for (b2ContactEdge* e = b->GetContactList(); e; e = e->next)
                    e->other->SetAwake(true);
                b->SetTransform(c.position, c.angle);
                if (b->GetType() != b2_staticBody) {
                    b->SetAwake(true);
                } else {
                    struct Wake final : b2QueryCallback {
                        bool ReportFixture(b2Fixture* f) override {
                            if (f->GetBody()->GetType() == b2_dynamicBody)
                                f->GetBody()->SetAwake(true);
                            return true;
                        }
                    } wake;
                    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
                        world.QueryAABB(&wake, f->GetAABB(0));
                }
            }
            if (c.velocityChanged) {
                b->SetLinearVelocity(c.velocity);
                b->SetAngularVelocity(c.angularVelocity);
            }
            if (c.awakeChanged) b->SetAwake(c.awake);
        }
        for (const JointSpec& j : tape.joints) {
            if (!bodies[j.a] || !bodies[j.b]) continue;
            b2RevoluteJointDef def;
            def.bodyA = bodies[j.a];
            def.bodyB = bodies[j.b];
            def.localAnchorA = j.anchorA;
            def.localAnchorB = j.anchorB;
            def.referenceAngle = j.referenceAngle;
            world.CreateJoint(&def);
        }
        // The engine wakes more than the moves above (a body put where it already was, the
        // bodies near it): what was awake in the game's step is awake in this one too.
        for (int id : tape.awakeBefore)
            if (b2Body* b = id < static_cast<int>(bodies.size()) ? bodies[id] : nullptr;
                b && !b->IsAwake())
                b->SetAwake(true);
        for (const auto& [id, f] : tape.forces)
            if (b2Body* b = bodies[id]) {
                if (f.x != 0 || f.y != 0) b->ApplyForceToCenter({f.x, f.y}, true);
                if (f.z != 0) b->ApplyTorque(f.z, true);
            }
        world.Step(Time::kFixedStep, 8, 3);
        if (contacts) *contacts += world.GetContactCount();
        if (awake)
            for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext())
                *awake += b->IsAwake() && b->GetType() != b2_staticBody;
    }
}

void BM_HazardLevel_Baseline(benchmark::State& state) {
    Log::setEcho(false);
    const std::vector<StepTape>& steps = tape();
    if (steps.empty()) {
        state.SkipWithError("the hazard scene does not load");
        return;
    }
    size_t changes = 0, forces = 0;
    long long gameContacts = 0, gameAwake = 0, contacts = 0, awake = 0;
    for (const StepTape& t : steps) {
        changes += t.changes.size();
        forces += t.forces.size();
        gameContacts += t.contacts;
        gameAwake += t.awake;
    }
    {
        // Once, untimed: how close the replay's world stays to the game's.
        b2World world(b2Vec2(0, -9.81f));
        std::vector<b2Body*> bodies;
        playTape(world, steps, bodies, &contacts, &awake);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
        std::vector<b2Body*> bodies;
        state.ResumeTiming();
        playTape(*world, steps, bodies);
        benchmark::DoNotOptimize(world->GetBodyCount());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = static_cast<double>(steps.size());
    state.counters["changes"] = static_cast<double>(changes);
    state.counters["forces"] = static_cast<double>(forces);
    // Contacts and awake moving bodies summed over the steps, the replay's against the game's.
    state.counters["contacts_vs_game"] = static_cast<double>(contacts) / double(gameContacts);
    state.counters["awake_vs_game"] = static_cast<double>(awake) / double(gameAwake);
    Log::setEcho(true);
}
BENCHMARK(BM_HazardLevel_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nl
