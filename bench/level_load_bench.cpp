// Loading a level scene with its HUD, its kept singletons and their prefabs, against parsing
// the JSON that describes it.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
// second set the scene carries removes itself, as on every level change in the game. A frame
// follows each load, untimed, as in the game: without steps between loads, bodies made and
// freed pile up in the physics engine's list of moved bodies, and each load would cost more
// than the one before.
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
        state.PauseTiming();
        engine.frame(1.0f / 60);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMicrosecond);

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

// The first load of a scene in a run: a fresh engine that reads and parses every file the scene
// needs (its prefabs, theirs, the animations), against reading and parsing those same files with
// the JSON library alone. The lists are the files a cold load opens (strace -e openat).
const std::vector<std::string> kLevelFiles = {
    "scenes/7.json",           "prefabs/Singletons.json",  "prefabs/PlayerCanvas.json",
    "prefabs/LevelHUD.json",   "prefabs/Player.json",      "prefabs/LifeLost.json",
    "prefabs/ExitDoor.json",   "prefabs/Controls.json",    "prefabs/Spikes.json",
    "prefabs/CoinBronze.json", "prefabs/CoinSilver.json",  "prefabs/CoinGold.json",
    "prefabs/CatHat.json",     "prefabs/BloodSplat.json",  "prefabs/BloodParticle.json",
    "animations/cat.json",     "animations/exit_door.json"};
const std::vector<std::string> kHomeFiles = {"scenes/Main.json",
                                             "prefabs/Singletons.json",
                                             "prefabs/PlayerCanvas.json",
                                             "prefabs/HomeCat.json",
                                             "prefabs/MainMenuScreen.json",
                                             "prefabs/WorldSelectScreen.json",
                                             "prefabs/LevelSelectScreen.json",
                                             "prefabs/DeveloperButton.json",
                                             "prefabs/DeveloperWindow.json",
                                             "animations/cat.json"};

void coldLoad(benchmark::State& state, const char* scene) {
    Log::setEcho(false);
    Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets");
    for (auto _ : state) {
        auto engine = std::make_unique<Engine>();
        bool ok = engine->loadSceneNow(scene);
        if (!ok) state.SkipWithError("the scene does not load");
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();  // freeing the scene is no part of its load
        engine.reset();
        state.ResumeTiming();
    }
}

void parseFiles(benchmark::State& state, const std::vector<std::string>& files) {
    for (auto _ : state)
        for (const std::string& f : files) {
            auto doc = nlohmann::json::parse(assetText(f), nullptr, false);
            if (doc.is_discarded()) state.SkipWithError(("cannot parse " + f).c_str());
            benchmark::DoNotOptimize(doc);
        }
}

void BM_LevelLoadCold(benchmark::State& state) { coldLoad(state, kLevel); }
void BM_LevelLoadCold_Baseline(benchmark::State& state) { parseFiles(state, kLevelFiles); }
void BM_HomeLoadCold(benchmark::State& state) { coldLoad(state, "Main"); }
void BM_HomeLoadCold_Baseline(benchmark::State& state) { parseFiles(state, kHomeFiles); }
BENCHMARK(BM_LevelLoadCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelLoadCold_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HomeLoadCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HomeLoadCold_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nl
