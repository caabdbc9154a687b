#include "game/flow/game_manager.hpp"

#include "engine/core/engine.hpp"
#include "game/flow/load_level.hpp"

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
}

void GameManager::PauseGame() {}
void GameManager::UnpauseGame() {}
void GameManager::onCreate() {
    if (m_instance && m_instance != this) {
        engine().destroy(&object());
        return;
    }
    m_instance = this;
    object().setName("GameManager");
    if (!GameBegin) {
        engine().keepAcrossLoads(&object());
        GameBegin = true;
    }
}
void GameManager::onBegin() {}
void GameManager::onAppPause(bool) {}
void GameManager::onDestroy() {
    if (m_instance == this) {
        m_instance = nullptr;
        GameBegin = false;
    }
}

}  // namespace nl
