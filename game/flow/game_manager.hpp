#pragma once
// GameManager: the state of the running game, kept for the whole run. It owns pausing and holds
// the flags and coin counters that the cat, the controls, the coins and the score tracker share.
// A kept service (engine().service<GameManager>()): the scenes name it in their "Singletons";
// the first one made is the game's, from then on the game has begun.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class AudioManager;
class LoadLevel;

class GameManager : public Component {
  public:
    // Time scale 0, effects paused, the screen may sleep, an interstitial advert requested.
    // Every call does all of it again, also when already paused.
    void PauseGame();
    // Time scale 1, effects resumed, the screen kept awake.
    void UnpauseGame();

    void onCreate() override;
    void onBegin() override;
    // Saves the statistics; inside a level that is still being played, also pauses it (pause
    // menu shown).
    void onAppPause(bool paused) override;

    bool isPaused = false;         // pause menu or hint window open
    bool isGameStarted = false;    // a level run has begun; never set back
    bool isLevelOver = false;      // the running level is lost (no lives left)
    bool isLevelComplete = false;  // the cat reached the open exit
    int tempCoinCounter = 0;       // coin value taken in the running level, not yet banked
    int coinPickups = 0;           // coins taken this run; the latest drives the rising "+N"
    int coinCounter = 0;           // coin value banked by completed levels since the app started
    Ref<LoadLevel> loadLevel;      // the scene flow on the current scene's "HUD"

  private:
    Ref<AudioManager> audioManager;
};

}  // namespace nl
