#include "game/flow/game_manager.hpp"

#include "engine/core/engine.hpp"
#include "game/flow/ads_manager.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/load_level.hpp"
#include "game/flow/statistics.hpp"

namespace nl {

NL_COMPONENT(GameManager) {
    r.field("isPaused", &GameManager::isPaused)
        .field("isGameStarted", &GameManager::isGameStarted)
        .field("isLevelOver", &GameManager::isLevelOver)
        .field("isLevelComplete", &GameManager::isLevelComplete)
        .field("tempCoinCounter", &GameManager::tempCoinCounter)
        .field("coinCounter", &GameManager::coinCounter)
        .field("loadLevel", &GameManager::loadLevel);
    r.method("PauseGame", &GameManager::PauseGame).method("UnpauseGame", &GameManager::UnpauseGame);
    r.keptService();
}

namespace {
LoadLevel* hudLoadLevel(Engine& engine) {
    GameObject* hud = engine.find("HUD");
    return hud ? hud->getComponent<LoadLevel>() : nullptr;
}
}  // namespace

void GameManager::PauseGame() {
    isPaused = true;
    engine().time().timeScale = 0;
    if (AudioManager* audio = audioManager ? audioManager.get() : engine().service<AudioManager>())
        audio->PauseSFX();
    engine().setScreenMaySleep(true);
    if (AdsManager* ads = engine().service<AdsManager>()) ads->ShowInterstitialAd();
}

void GameManager::UnpauseGame() {
    isPaused = false;
    engine().time().timeScale = 1;
    if (AudioManager* audio = audioManager ? audioManager.get() : engine().service<AudioManager>())
        audio->UnpauseSFX();
    engine().setScreenMaySleep(false);
}
void GameManager::onCreate() { object().setName("GameManager"); }
void GameManager::onBegin() {
    audioManager = engine().service<AudioManager>();
    loadLevel = hudLoadLevel(engine());
    engine().setScreenMaySleep(false);
}

// The notice carries no use for its flag here: going to the background and coming back both
// leave a running level paused, with the statistics saved.
void GameManager::onAppPause(bool) {
    loadLevel = hudLoadLevel(engine());
    Statistics* stats = loadLevel ? loadLevel->statistics() : nullptr;
    if (!stats) stats = engine().service<Statistics>();
    // A backgrounded app may be ended without a quit notice: the statistics are saved
    // wherever it is, the home included (the home objects save themselves).
    if (stats) stats->Save();
    if (engine().activeSceneName() == "Main" || !loadLevel) return;
    // A finished level holds still behind its result screen, whose controls stay in reach; a
    // pause menu under it could never be closed.
    if (isLevelComplete || isLevelOver) return;
    loadLevel->PauseGame();
}

}  // namespace nl
