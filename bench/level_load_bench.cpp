// Loading a level scene with its HUD, its kept singletons and their prefabs, against parsing
// the JSON that describes it.
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace nl {
namespace {

constexpr const char* kLevel = "7";

std::string assetText(const std::string& rel) {
    std::ifstream in(std::string(NL_SOURCE_DIR) + "/assets/" + rel, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each load replaces the previous level; the singletons kept from the first load stay, and the
// second set the scene carries removes itself, as on every level change in the game.
void BM_LevelLoad(benchmark::State& state) {
    Log::setEcho(false);
    Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets");
    Engine engine;
    if (!engine.loadSceneNow(kLevel)) {
        state.SkipWithError("level scene does not load");
        return;
    }
    engine.frame(1.0f /
                 60);  // the HUD's first frame makes the statistics object, kept from then on
    for (auto _ : state) {
        bool ok = engine.loadSceneNow(kLevel);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMicrosecond);

// The first load of the run: a fresh engine that reads and parses the prefabs too.
void BM_LevelLoadCold(benchmark::State& state) {
    Log::setEcho(false);
    Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets");
    for (auto _ : state) {
        Engine engine;
        bool ok = engine.loadSceneNow(kLevel);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_LevelLoadCold)->Unit(benchmark::kMicrosecond);

// The level's own file and the prefabs it names (the singletons, the HUD and the statistics
// template), parsed by the JSON library alone.
void BM_LevelLoad_Baseline(benchmark::State& state) {
    const std::string texts[] = {
        assetText(std::string("scenes/") + kLevel + ".json"), assetText("prefabs/Singletons.json"),
        assetText("prefabs/LevelHUD.json"), assetText("prefabs/PlayerCanvas.json")};
    for (auto _ : state) {
        for (const auto& t : texts) {
            auto doc = nlohmann::json::parse(t);
            benchmark::DoNotOptimize(doc);
        }
    }
}
BENCHMARK(BM_LevelLoad_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nl
