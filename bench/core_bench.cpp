// Core frame overhead and scene loading, each against what it is built on.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace nl {

// Three small components of the kinds a level object carries: one ticking every frame, one
// late, one that only holds data.
class BenchTicker : public Component {
  public:
    float value = 0;
    void onFrame() override { value += time().deltaTime(); }
};
class BenchLate : public Component {
  public:
    int count = 0;
    void onLateFrame() override { ++count; }
};
class BenchData : public Component {
  public:
    std::string label = "x";
    Vec3 where;
};
NL_COMPONENT(BenchTicker) { r.field("value", &BenchTicker::value); }
NL_COMPONENT(BenchLate) { r.field("count", &BenchLate::count); }
NL_COMPONENT(BenchData) { r.field("label", &BenchData::label).field("where", &BenchData::where); }

namespace {

std::string sceneText(int objects) {
    nlohmann::json objs = nlohmann::json::array();
    for (int i = 0; i < objects; ++i) {
        objs.push_back(
            {{"name", "Obj" + std::to_string(i)},
             {"tag", i % 7 == 0 ? "Platform" : "Untagged"},
             {"position", {i * 0.5, (i % 13) * 0.25}},
             {"components",
              {{{"type", "BenchTicker"}, {"fields", {{"value", 0.5}}}},
               {{"type", "BenchLate"}},
               {{"type", "BenchData"}, {"fields", {{"label", "tile"}, {"where", {1, 2, 0}}}}}}}});
    }
    return nlohmann::json{{"objects", objs}}.dump();
}

void BM_CoreFrame(benchmark::State& state) {
    Log::setEcho(false);
    const int objects = 2000;
    Engine engine;
    engine.loadSceneFromText("bench", sceneText(objects), "bench.json");
    engine.frame(1.0f / 60);
    for (auto _ : state) engine.frame(1.0f / 60);
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * objects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CoreFrame)->Unit(benchmark::kMicrosecond);

void BM_SceneLoad(benchmark::State& state) {
    Log::setEcho(false);
    std::string text = sceneText(2000);
    Engine engine;
    for (auto _ : state) {
        bool ok = engine.loadSceneFromText("bench", text, "bench.json");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

// What the loader starts from: the same file parsed by the JSON library alone.
void BM_SceneLoad_Baseline(benchmark::State& state) {
    std::string text = sceneText(2000);
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_SceneLoad_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nl
