#pragma once
// PlayerCanvas: the cat's statistics for the whole run (level, XP, health, lives) and their
// display. A kept service (engine().service<PlayerCanvas>(), and the Statistics the game's flow
// asks for) on the object "PlayerCanvas". Lives come back over play time; health and lives are
// caught up at start for the real time since the last save.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/flow/statistics.hpp"

namespace nl {

class Image;
class Text;

class PlayerCanvas : public Component, public Statistics {
  public:
    // Adds XP (with the cat bed's boost while it runs); at most one level-up per call. A
    // level-up fills the grown health bar.
    void AddXP(float value);
    // lives = min(maxLives, lives + value), full health; saves health, lives and their stamp.
    void AddLives(int value) override;
    // health += value percent of maxHealth, up to maxHealth. Saves and redraws nothing.
    void AddPercentHealth(int value);
    // health -= damage; at 0 or below one life is lost. TakeDamage, Die, Respawn and a life
    // regained in play save health, lives and their stamp at once.
    void TakeDamage(float damage);
    void Die();      // health 0; lives unchanged
    void Respawn();  // full health
    void Save() override;

    float GetHealth() const { return health; }
    int GetLives() const { return lives; }
    float GetMaxHealth() const { return maxHealth; }
    bool IsFirstStartup() const { return isFirstStartup; }

    void onCreate() override;
    void onBegin() override;
    void onFrame() override;
    void onAppQuit() override;

    int level = 0;
    float xp = 0;
    float nextLevelUpAmount = 0;
    float maxHealth = 5;  // scene setting; grows by 5 a level
    float health = 0;
    int maxLives = 9;  // scene setting
    int lives = 0;

    Ref<Text> levelText, xpText, healthText, livesText;
    Ref<Image> expBar, healthBarForeground;

    // The component's own state; public only so that the dump and tests can read it.
    bool isFirstStartup = true;
    float healthRegenInterval = 5;      // seconds per health point of the offline catch-up
    float currentLifeRegenTime = 20;    // game seconds left to the next life
    float lifeRegenInterval = 20;       // seconds per life, in play and offline
    float timeSinceLastOpenedGame = 0;  // seconds between the last save and this start
    std::string debugMessage;
    float xpEarned =
        0;  // experience gained in this run, boost included; what a result screen shows

    static constexpr float kLevelUpHealth = 5;  // maximum health gained per level

  private:
    void Load();
    // Health, lives and the moment they stand at ("PlayerDateTime"), written together.
    void SaveVitals();
    void RefreshLevel();
    void RefreshXP();
    void RefreshHealth();
    void RefreshLives();
};

}  // namespace nl
