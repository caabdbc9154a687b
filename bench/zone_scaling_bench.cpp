// Trigger zones crowded on one spot, against the same zones spread out: launch pads (a kinematic
// body with a solid box and a zone, the game's own prefab and component) at rest.
//
//   BM_StackedZones/pads:N/stacked:1  N pads on one point: every pad's zone overlaps every other
//                                     pad's zone and box, about 1.5 N^2 overlaps
//   BM_StackedZones/pads:N/stacked:0  N pads 3 units apart: no overlaps
//
// Each iteration loads the scene and plays its first frame (where the pads first meet and the
// overlaps begin) outside the timing, then times the next 60 frames of 1/60 s: the pads' bodies
// awake for the first half second, then asleep; every overlap gets its Stay each step, as the
// pads listen for the cat. Reports ns_per_pad and
// ns_per_overlap: a frame divided by the pads, and by the overlaps there are (stacked only).
// Nothing that stands still is paired again, so a stacked frame costs its Stays and nothing
// that grows faster than the overlaps.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"

namespace nl {
namespace {

constexpr int kFrames = 60;

std::string padsScene(int pads, bool stacked) {
    std::string s =
        R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]})";
    for (int i = 0; i < pads; ++i) {
        const float x = stacked ? 0.0f : 3.0f * static_cast<float>(i);
        s += ",\n{\"prefab\": \"LaunchPad\", \"name\": \"Pad" + std::to_string(i) +
             "\", \"position\": [" + std::to_string(x) + ", 0]}";
    }
    return s + "]}";
}

void BM_StackedZones(benchmark::State& state) {
    Log::setEcho(false);
    const int pads = static_cast<int>(state.range(0));
    const bool stacked = state.range(1) != 0;
    const std::string text = padsScene(pads, stacked);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        installSystems(*engine, SystemEnv{});
        if (!engine->loadSceneFromText("Pads", text, "zone bench")) {
            state.SkipWithError("the pad scene does not load");
            return;
        }
        engine->frame(1.0f / 60.0f);
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) engine->frame(1.0f / 60.0f);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["ns_per_pad"] = benchmark::Counter(
        frames * pads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Zone against zone once a pair, zone against the other pads' boxes.
    const double overlaps = stacked ? 0.5 * pads * (pads - 1) + double(pads) * (pads - 1) : 0;
    if (overlaps > 0)
        state.counters["ns_per_overlap"] = benchmark::Counter(
            frames * overlaps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Log::setEcho(true);
}
BENCHMARK(BM_StackedZones)
    ->ArgNames({"pads", "stacked"})
    ->ArgsProduct({{25, 50, 100, 200}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nl
