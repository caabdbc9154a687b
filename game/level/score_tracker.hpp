#pragma once
// ScoreTracker: the level clock and the end of a level, on the level's "HUD". It counts the
// time, watches the game manager's level flags, and when the level ends does the end-of-level
// work exactly once: the score, gold and experience, the result screen with its stars and
// buttons, time stopped, and on a completion the hand-over to the level catalogue.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/objects/level_clock.hpp"

namespace nl {

class AudioManager;
class GameManager;
class Player;
class Text;

class ScoreTracker : public Component, public LevelClock {
  public:
    void onCreate() override;
    void onBegin() override;
    void onFrame() override;

    int GetTime() const;  // the clock in whole seconds
    int clockSeconds() const override { return GetTime(); }
    float timeLimit() const override { return maxTime; }
    int GetScore() const;  // the score, rounded down
    void LevelComplete();
    void LevelOver();
    void CalculateScore();
    void CheckIfLevelCanBeSkipped();

    float time = 0.0f;      // seconds of game time since the level began
    float maxTime = 60.0f;  // the clock's limit, per scene
    float score = 0.0f;

    // The HUD's parts, per scene.
    Ref<GameObject> levelNumberText, timeText, levelLivesText, levelTimeText, levelScoreText;
    Ref<GameObject> pauseButton, levelOverScreen, levelCompleteScreen, gameOverScreen;
    Ref<GameObject> nextLevelButton, skipLevelButton, skipLevelConfirmation, skipLevelText;
    std::vector<Ref<GameObject>> stars{3};
    // What the player sees of the coins and rewards: the running coin counter in the HUD and
    // the result screen's coins, gold and experience, with a line when the player levelled up.
    Ref<GameObject> coinCounterText, levelCoinsText, levelGoldText, levelXPText, levelUpText;
    // Dims the level and its touch buttons behind the result screen and takes their taps, while
    // the HUD's level name, clock and coins stay bright above it.
    Ref<GameObject> resultShade;
    std::string sfxLevelComplete = "sfxLevelComplete", sfxLevelOver = "sfxLevelOver";
    std::string sfxLevelUp = "sfxLevelUp";

    static constexpr float kTimePoints = 1500.0f;    // the time part of a level won at 0 s
    static constexpr float kDamagePoints = -100.0f;  // per full health bar lost
    // Points per unit of coin value in worlds 1, 2 and 3: the coins' budget in each world. Never
    // so much that a slow run which takes them all still earns three stars: each is the least
    // whole worth with which every committed route reaches 1000 (tools/levels/coin_worth.py
    // measures it). The later worlds hold more coins, so each is worth less there.
    static constexpr int kCoinWorth[3] = {2, 1, 1};
    static int CoinWorth(int world);  // 0 outside the three worlds
    // The score of a level won after `seconds` of a clock of `limit`, with `barsLost` health bars
    // lost and `coinUnits` of coin value taken, in world `world`.
    static float ScoreOf(float seconds, float limit, float barsLost, int coinUnits, int world);
    static constexpr float kStar1 = 0.0f;                         // a score above this earns star 1
    static constexpr float kStar2 = 500.0f, kStar3 = 1000.0f;     // at least these: stars 2, 3
    static constexpr int kStar2Replay = 450, kStar3Replay = 900;  // best scores below these
                                                                  // pay the star's reward again
    static constexpr const char* kInfinity = "∞";

    // The component's own state; public so that the dump and the tests can read it.
    int coinExpValue = 1;  // experience of one coin unit, times the world number
    int worldNumber = 0;
    int levelNumber = 0;
    bool triggerOnce = false;
    int coinsInLevel = 0;  // the coin tally a level holds (bronze 1, silver 2, gold 3)
    int coinsTaken = 0;    // the tally when the level ended
    int goldEarned = 0;    // gold the end of the level paid
    float xpEarned = 0;    // experience it gave, boost included
    bool leveledUp = false;

  private:
    void FindLinks();
    void CompletionScoring();
    void LevelOverScoring();
    void GiveCompletionReward(int factor);
    void CountCoinsInLevel();
    void StartRewardCount();
    void ShowRewards(const std::string& endSound);
    void ShowTime();
    // The clock as the HUD shows it: whole seconds, or infinity past the limit. The result
    // screen shows the same.
    std::string ClockText() const;
    // What a counting text last showed: its value (and total, -1 for none) and the text written.
    struct Shown {
        bool written = false;
        int value = 0, of = 0;
        std::string text;
        Ref<Text> label;  // the text component, found once
    };
    static void ShowCount(const Ref<GameObject>& o, int value, int of, Shown& shown);
    float MaxHealth() const;
    int Lives() const;
    int SceneNumber() const;
    int m_style = 0;  // the shipped world whose coin worth and experience the level plays by

    Ref<GameManager> gameManager;
    Ref<GameObject> levelManager;  // the kept "LevelManager", when the catalogue exists
    Ref<AudioManager> audioManager;
    Ref<Player> player;
    std::string sceneName;
    int goldBefore = 0;
    float xpBefore = 0;
    int playerLevelBefore = 0;
    Shown shownTime, shownCoins;
};

}  // namespace nl
