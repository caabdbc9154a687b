// A level crowded with hazards and platforms, run for 10,000 frames, against the same scene with
// every game component taken out.
//
//   BM_HazardLevel           50 hazards (spike blocks, pop-up spikes, falling spikes with their
//                            catchers, presses, crushers, saws, fences, drips, barrels, balls) and
//                            30 platforms (shuttling, masked, falling, belts, launch pads, swings,
//                            turning beams) from their prefabs, with the game manager and the
//                            level clock, for 10,000 frames of 1/60 s
//   BM_HazardLevel_Baseline  the same scene with only its bodies and colliders left: the same
//                            physics world stepped for the same frames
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

void run(benchmark::State& state, bool bare) {
    Log::setEcho(false);
    const std::string text = sceneText();
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        installSystems(*engine, SystemEnv{});
        if (!engine->loadSceneFromText("Hazards", text, "hazard bench")) {
            state.SkipWithError("the hazard scene does not load");
            return;
        }
        if (bare)
            for (GameObject* r : engine->roots()) strip(*r);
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
