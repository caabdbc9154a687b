// Scene loading grows with the scene's size, not its square: a 40,000-object scene against four
// loads of a 10,000-object one. Each object names the one before it, so references resolve too,
// and each load replaces the previous scene, so freeing is measured with building.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace nl {

class BenchLink : public Component {
  public:
    Ref<GameObject> previous;
};
NL_COMPONENT(BenchLink) { r.field("previous", &BenchLink::previous); }

namespace {

std::string wideScene(int objects) {
    nlohmann::json objs = nlohmann::json::array();
    for (int i = 0; i < objects; ++i) {
        nlohmann::json fields = nlohmann::json::object();
        if (i > 0) fields["previous"] = "Obj" + std::to_string(i - 1);
        objs.push_back({{"name", "Obj" + std::to_string(i)},
                        {"position", {i * 0.5, 0}},
                        {"components", {{{"type", "BenchLink"}, {"fields", fields}}}}});
    }
    return nlohmann::json{{"objects", objs}}.dump();
}

void loadRepeatedly(benchmark::State& state, int objects, int loads) {
    Log::setEcho(false);
    const std::string text = wideScene(objects);
    Engine engine;
    for (auto _ : state)
        for (int i = 0; i < loads; ++i) {
            bool ok = engine.loadSceneFromText("wide", text, "wide.json");
            benchmark::DoNotOptimize(ok);
        }
}

void BM_SceneLoadWide(benchmark::State& state) { loadRepeatedly(state, 40000, 1); }
BENCHMARK(BM_SceneLoadWide)->Unit(benchmark::kMillisecond);

// The same number of objects in four scenes a quarter the size: equal if loading is linear.
void BM_SceneLoadWide_Baseline(benchmark::State& state) { loadRepeatedly(state, 10000, 4); }
BENCHMARK(BM_SceneLoadWide_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nl
