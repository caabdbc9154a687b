// A level crowded with hazards and platforms, run for 10,000 frames, against the same scene with
// every game component taken out.
//
//   BM_HazardLevel           50 hazards (spike blocks, pop-up spikes, falling spikes with their
//                            catchers, presses, crushers, saws, fences, drips, barrels, balls) and
//                            30 platforms (shuttling, masked, falling, belts, launch pads, swings,
//                            turning beams) from their prefabs, with the game manager and the
//                            level clock, for 10,000 frames of 1/60 s
//   BM_HazardLevel_Baseline  the same scene with only its bodies and colliders left, the bodies
//                            that game code moves put each frame where the full scene's
//                            components put them (recorded from one untimed run): the same
//                            physics world, moved the same way, without the game components
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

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
void BM_HazardLevel_Baseline(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_HazardLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HazardLevel_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nl
