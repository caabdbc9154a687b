#pragma once
// LoadLevel: the scene flow of one scene, on its "HUD" object (never kept). In a level it knows
// the current and next level's names, loads scenes, runs the pause menu and its mute
// indicators, and the dialogue that spends a skip to pass the level.
#include <optional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"

namespace nl {

class AudioManager;
class Image;
class GameManager;
class GameObject;
class LevelSelect;
class Statistics;

class LoadLevel : public Component {
  public:
    // A numbered scene outside the catalogue from here on goes home after it; the catalogue's
    // levels go where LevelCatalogue::nextScene says.
    static constexpr int kLastLevel = 135;

    // Scene loads. Each leaves the game running: time scale 1, isPaused false.
    void LoadMainMenu();
    void LoadNewLevel(std::string levelName);
    void LoadNextLevel();     // home after the last level
    void LoadLevelAfterAd();  // one more life, then the next level (shows no advert itself)
    void ReplayLevel();
    void RestartLevelAfterAd();  // one more life, then this level again

    // The pause menu.
    void PauseGame();
    void ResumeGame();
    void MuteMusic();
    void MuteSound();
    void ChangeMusicVolume(int steps);  // louder (steps > 0) or quieter, in tenths
    void ChangeSoundVolume(int steps);
    // The home's Options: the ghost of the best run in levels on or off, kept in the save.
    void ToggleGhosts();

    // The skip dialogue of the level-over screen.
    void ShowSkipLevel();
    void ConfirmSkipLevel();
    void CloseSkipLevel();

    // The level select of "Main": the catalogue holds the pages, so these hand over to it.
    void ShowLevelSelect(int worldNumber);
    // "Paste run": the run code (or link) the player copied starts its level with the run as
    // the ghost, as --run CODE does; a code that cannot be raced is said on the level select
    // ("This run can't be read") and nothing else happens.
    void PasteRun();
    void ShowPage(int pageNumber);
    void HidePages();

    void onBegin() override;
    void onFrame() override;

    // The cat's statistics as found at the start (the PlayerCanvas), or null.
    Statistics* statistics() const;

    Ref<GameObject> HUD;
    // Components of other rooms, held by their base so that this header stays apart from
    // theirs: the PlayerCanvas of the statistics (what statistics() answers with), the
    // level's ScoreTracker on "HUD", the home MainMenu, the kept LevelManager.
    Ref<Component> playerCanvas;
    Ref<GameObject> pauseMenuScreen;  // HUD child "Pause Menu"
    Ref<GameObject> pauseButton;      // HUD path "ControllerBar/PauseButton"
    Ref<GameObject> musicMuted;       // shown while the music is muted
    Ref<GameObject> soundMuted;       // shown while the effects are muted
    Ref<GameObject> ghostsOff;        // home only: shown while ghosts are off
    Ref<GameManager> gameManager;
    Ref<Component> scoreTracker;
    Ref<Component> mainMenu;
    Ref<Component> levelManager;
    float currentLevel = 0;
    std::string currentLevelName;
    std::string nextLevelName;

    // Scene settings (private in spirit: only the scene sets them).
    Ref<GameObject> playerCanvasGO;  // the "PlayerCanvas" object as found
    Template playerCanvasTemplate;   // made into "PlayerCanvas" when none exists

  private:
    void InitPlayerCanvas();
    LevelSelect* levelSelect() const;
    void SkipLevel();
    void requestLoad(const std::string& sceneName);
    // A field of the score tracker (levelOverScreen, skipLevelConfirmation, skipLevelText).
    GameObject* scoreTrackerObject(const char* field) const;
    bool muteMenuOpen() const;
    void keepScreenAwakeDuringPlay();
    std::optional<bool> m_screenMaySleep;  // as last set in this scene
    std::string m_nextScene;  // a catalogue level's next scene ("Main" after its world's last)

    Ref<AudioManager> audioManager;
    // The home options' loudness bars (their fill is the loudness), when the scene has them.
    Ref<Image> musicVolumeBar, soundVolumeBar;
};

}  // namespace nl
