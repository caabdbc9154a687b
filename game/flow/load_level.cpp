#include "game/flow/load_level.hpp"

#include "engine/core/engine.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/game_manager.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {

NL_COMPONENT(LoadLevel) {
    r.field("HUD", &LoadLevel::HUD)
        .field("playerCanvas", &LoadLevel::playerCanvas)
        .field("pauseMenuScreen", &LoadLevel::pauseMenuScreen)
        .field("pauseButton", &LoadLevel::pauseButton)
        .field("musicMuted", &LoadLevel::musicMuted)
        .field("soundMuted", &LoadLevel::soundMuted)
        .field("gameManager", &LoadLevel::gameManager)
        .field("scoreTracker", &LoadLevel::scoreTracker)
        .field("mainMenu", &LoadLevel::mainMenu)
        .field("levelManager", &LoadLevel::levelManager)
        .field("currentLevel", &LoadLevel::currentLevel)
        .field("currentLevelName", &LoadLevel::currentLevelName)
        .field("nextLevelName", &LoadLevel::nextLevelName)
        .field("playerCanvasGO", &LoadLevel::playerCanvasGO)
        .field("playerCanvasTemplate", &LoadLevel::playerCanvasTemplate);
    r.method("LoadMainMenu", &LoadLevel::LoadMainMenu)
        .method("LoadNewLevel", &LoadLevel::LoadNewLevel)
        .method("LoadNextLevel", &LoadLevel::LoadNextLevel)
        .method("LoadLevelAfterAd", &LoadLevel::LoadLevelAfterAd)
        .method("ReplayLevel", &LoadLevel::ReplayLevel)
        .method("RestartLevelAfterAd", &LoadLevel::RestartLevelAfterAd)
        .method("PauseGame", &LoadLevel::PauseGame)
        .method("ResumeGame", &LoadLevel::ResumeGame)
        .method("MuteMusic", &LoadLevel::MuteMusic)
        .method("MuteSound", &LoadLevel::MuteSound)
        .method("ShowSkipLevel", &LoadLevel::ShowSkipLevel)
        .method("ConfirmSkipLevel", &LoadLevel::ConfirmSkipLevel)
        .method("CloseSkipLevel", &LoadLevel::CloseSkipLevel);
}

void LoadLevel::LoadMainMenu() { requestLoad("Main"); }
void LoadLevel::LoadNewLevel(std::string levelName) { requestLoad(levelName); }
void LoadLevel::LoadNextLevel() { requestLoad(nextLevelName); }
void LoadLevel::LoadLevelAfterAd() { LoadNextLevel(); }
void LoadLevel::ReplayLevel() { requestLoad(currentLevelName); }
void LoadLevel::RestartLevelAfterAd() { ReplayLevel(); }
void LoadLevel::PauseGame() {}
void LoadLevel::ResumeGame() {}
void LoadLevel::MuteMusic() {}
void LoadLevel::MuteSound() {}
void LoadLevel::ShowSkipLevel() {}
void LoadLevel::ConfirmSkipLevel() { SkipLevel(); }
void LoadLevel::CloseSkipLevel() {}
void LoadLevel::onBegin() {}
void LoadLevel::onFrame() {}
void LoadLevel::InitPlayerCanvas() {}
void LoadLevel::SkipLevel() {}
void LoadLevel::requestLoad(const std::string& sceneName) {
    engine().time().timeScale = 1;
    engine().loadScene(sceneName);
}
GameObject* LoadLevel::scoreTrackerObject(const char*) const { return nullptr; }
bool LoadLevel::muteMenuOpen() const { return false; }

}  // namespace nl
