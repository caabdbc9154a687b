// A frame of the home with its computer window open, as a player steering by keys sees it (the
// focus finds the buttons in reach every frame to keep its ring on one of them), against the
// same frame for a player who taps (a pointer press has put the ring away, so the focus does
// no search).
//
//   BM_HomeFrameFocused           the focus ring shown
//   BM_HomeFrameFocused_Baseline  the ring hidden by a tap on empty wall
#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/focus.hpp"

namespace nl {
namespace {

void run(benchmark::State& state, bool tapped) {
    Log::setEcho(false);
    Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets");
    Engine engine;
    installSystems(engine, SystemEnv{true});
    if (!engine.loadSceneNow("Main")) {
        state.SkipWithError("the home does not load");
        return;
    }
    for (int i = 0; i < 5; ++i) engine.frame(1.0f / 60);
    GameObject* computer = engine.find("HUD/MainMenuScreen/ComputerObject");
    if (!computer || !engine.invoke(computer, "Computer", "ShowObjectWindow")) {
        state.SkipWithError("no computer window");
        return;
    }
    engine.input().keyEvent(Key::Down, true);
    engine.frame(1.0f / 60);
    engine.input().keyEvent(Key::Down, false);
    if (tapped) {
        engine.input().pointerEvent({PointerInput::Type::Press, 1, {2, 2}});
        engine.input().pointerEvent({PointerInput::Type::Release, 1, {2, 2}});
    }
    engine.frame(1.0f / 60);
    const UiFocus* focus = engine.service<UiFocus>();
    if (!focus || bool(focus->ring()) == tapped) {
        state.SkipWithError("the ring is not as the pair needs it");
        return;
    }
    for (auto _ : state) engine.frame(1.0f / 60);
    engine.clear();
}

void BM_HomeFrameFocused(benchmark::State& state) { run(state, false); }
void BM_HomeFrameFocused_Baseline(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_HomeFrameFocused)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HomeFrameFocused_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nl
