#include "game/stats/player_canvas.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/number_text.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"

namespace nl {

NL_COMPONENT(PlayerCanvas) {
    r.field("level", &PlayerCanvas::level)
        .field("xp", &PlayerCanvas::xp)
        .field("nextLevelUpAmount", &PlayerCanvas::nextLevelUpAmount)
        .field("maxHealth", &PlayerCanvas::maxHealth)
        .field("health", &PlayerCanvas::health)
        .field("maxLives", &PlayerCanvas::maxLives)
        .field("lives", &PlayerCanvas::lives)
        .field("levelText", &PlayerCanvas::levelText)
        .field("xpText", &PlayerCanvas::xpText)
        .field("healthText", &PlayerCanvas::healthText)
        .field("livesText", &PlayerCanvas::livesText)
        .field("expBar", &PlayerCanvas::expBar)
        .field("healthBarForeground", &PlayerCanvas::healthBarForeground)
        .field("isFirstStartup", &PlayerCanvas::isFirstStartup)
        .field("currentLifeRegenTime", &PlayerCanvas::currentLifeRegenTime)
        .field("timeSinceLastOpenedGame", &PlayerCanvas::timeSinceLastOpenedGame)
        .field("debugMessage", &PlayerCanvas::debugMessage)
        .field("xpEarned", &PlayerCanvas::xpEarned);
    r.method("AddXP", &PlayerCanvas::AddXP)
        .method("AddLives", &PlayerCanvas::AddLives)
        .method("AddPercentHealth", &PlayerCanvas::AddPercentHealth)
        .method("TakeDamage", &PlayerCanvas::TakeDamage)
        .method("Die", &PlayerCanvas::Die)
        .method("Respawn", &PlayerCanvas::Respawn)
        .method("Save", &PlayerCanvas::Save);
    r.keptService();
}

namespace {
constexpr float kNextLevelFactor = 1.5f;  // each level needs this much more XP...
constexpr float kNextLevelStep = 10;      // ...plus this many points
constexpr float kFirstNextLevel = 20;     // XP from level 1 to 2

// Numbers in the texts: the shortest decimal form that reads back as the same float.
void setFill(const Ref<Image>& image, float part, float whole) {
    if (Image* i = image.get()) i->fillAmount = whole != 0 ? part / whole : 0;
}
}  // namespace

void PlayerCanvas::onCreate() {
    isFirstStartup = engine().store().getInt(keys::kIsFirstStartup) != 1;
    Load();
}

void PlayerCanvas::onBegin() { RefreshHealth(); }

void PlayerCanvas::onAppQuit() { Save(); }

void PlayerCanvas::Load() {
    SaveStore& store = engine().store();
    // Saves from before the statistics kept their own stamp count from the shared one.
    const char* stampKey =
        store.has(keys::kPlayerDateTime) ? keys::kPlayerDateTime : keys::kDateTime;
    TimeAway away = timeAwayFrom(store.getString(stampKey), rewardNow(engine()));
    timeSinceLastOpenedGame = away.seconds;
    debugMessage = away.parsed
                       ? numberText(away.seconds) + " seconds have passed since the last save."
                       : "Either the DateTime was invalid or there wasn't a saved time.";
    Log::line(debugMessage);
    if (away.clamped)
        Log::line(
            "The saved DateTime \"" + store.getString(stampKey) +
            "\" lies after the current time (was the clock set back?); no time away is counted.");
    const float T = timeSinceLastOpenedGame;

    float healthBefore = 0;
    int livesBefore = 0;

    // Health.
    if (isFirstStartup) {
        health = maxHealth;
        store.setInt(keys::kPlayerHealth, static_cast<int>(maxHealth));
    } else {
        if (store.has(keys::kMaxHealth))
            maxHealth = static_cast<float>(store.getInt(keys::kMaxHealth));
        health = std::min(maxHealth, static_cast<float>(store.getInt(keys::kPlayerHealth)));
        healthBefore = health;
        const float fullBar = healthRegenInterval * maxHealth;
        if (T > fullBar) {
            health = maxHealth;
            Log::line("greater then");
        } else {
            float r = T / healthRegenInterval;
            Log::line(numberText(r));
            if (r > 1) {
                int k = static_cast<int>(r);
                Log::line("less then");
                Log::line(std::to_string(k));
                Log::line(numberText(fullBar));
                health = std::min(maxHealth, health + static_cast<float>(k));
            }
        }
    }
    RefreshHealth();

    // Lives.
    if (isFirstStartup) {
        lives = maxLives;
        store.setInt(keys::kPlayerLives, maxLives);
    } else {
        lives = std::clamp(store.getInt(keys::kPlayerLives), 0, maxLives);
        livesBefore = lives;
        if (T > lifeRegenInterval * static_cast<float>(maxLives)) {
            lives = maxLives;
            health = maxHealth;
        } else {
            lives = std::min(maxLives, lives + static_cast<int>(T / lifeRegenInterval));
        }
    }
    RefreshHealth();
    RefreshLives();
    // What the time away gave goes to the store at once with the moment it was counted to: a
    // kill before the next save must neither pay the same time again on top of lives saved
    // since (an advert's life) nor lose it when a home object's save moves "DateTime" on. A
    // clock set back gives nothing here, and the later stamp stays.
    if (!isFirstStartup && (health != healthBefore || lives != livesBefore)) SaveVitals();

    // Level.
    if (isFirstStartup) {
        level = 1;
        store.setInt(keys::kPlayerLevel, 1);
    } else {
        level = store.getInt(keys::kPlayerLevel);
    }
    RefreshLevel();

    // XP.
    if (isFirstStartup) {
        xp = 0;
        nextLevelUpAmount = kFirstNextLevel;
        store.setFloat(keys::kNextLevel, kFirstNextLevel);
    } else {
        xp = store.getFloat(keys::kXP);
        nextLevelUpAmount = store.getFloat(keys::kNextLevel);
    }
    RefreshXP();

    // The starting statistics are saved at once, marker included: a game killed before its
    // first quit must not start over as a first start-up, while the gold it earned is kept.
    if (isFirstStartup) Save();
}

void PlayerCanvas::AddXP(float value) {
    SaveStore& store = engine().store();
    if (store.getFloat(keys::kExpDuration) > 0)
        value = value + static_cast<float>(store.getInt(keys::kExpBoost)) * value * 0.01f;
    xp += value;
    xpEarned += value;
    if (xp >= nextLevelUpAmount) {
        level += 1;
        maxHealth += kLevelUpHealth;
        // A new level comes with a full bar: the grown maximum would otherwise read as damage.
        health = maxHealth;
        store.setInt(keys::kMaxHealth, static_cast<int>(maxHealth));
        store.setInt(keys::kPlayerHealth, static_cast<int>(health));
        xp -= nextLevelUpAmount;
        nextLevelUpAmount = nextLevelUpAmount * kNextLevelFactor + kNextLevelStep;
        store.setFloat(keys::kNextLevel, nextLevelUpAmount);
    }
    store.setFloat(keys::kXP, xp);
    store.setInt(keys::kPlayerLevel, level);
    RefreshLevel();
    RefreshXP();
    RefreshHealth();  // the maximum may have grown, and health with it
}

void PlayerCanvas::AddLives(int value) {
    lives = std::max(0, std::min(maxLives, lives + value));
    health = maxHealth;
    // With health and the stamp: lives regained in play since the last save are in this count,
    // so the next start must count its time away from now.
    SaveVitals();
    RefreshLives();
    RefreshHealth();
}

void PlayerCanvas::AddPercentHealth(int value) {
    health = std::min(maxHealth, health + static_cast<float>(value) * 0.01f * maxHealth);
}

// Every change of health or lives in play is saved at once: a phone may end the app in the
// background without a pause notice, and a life lost just before must stay lost.
void PlayerCanvas::TakeDamage(float damage) {
    health -= damage;
    RefreshHealth();
    if (health <= 0) {
        lives -= 1;
        RefreshLives();
    }
    SaveVitals();
}

void PlayerCanvas::Die() {
    health = 0;
    SaveVitals();
    RefreshLives();
    RefreshHealth();
}

void PlayerCanvas::Respawn() {
    health = maxHealth;
    SaveVitals();
    RefreshHealth();
    RefreshLives();
}

void PlayerCanvas::Save() {
    SaveStore& store = engine().store();
    store.setString(keys::kDateTime, Clock::format(rewardNow(engine())));
    store.setInt(keys::kIsFirstStartup, 1);
    SaveVitals();
    store.setInt(keys::kMaxHealth, static_cast<int>(maxHealth));
    store.setFloat(keys::kNextLevel, nextLevelUpAmount);
    store.setInt(keys::kPlayerLevel, level);
    store.setFloat(keys::kXP, xp);
}

void PlayerCanvas::SaveVitals() {
    SaveStore& store = engine().store();
    store.setString(keys::kPlayerDateTime, Clock::format(rewardNow(engine())));
    // A cat saved between a lost life and its respawn comes back with the respawn's full bar:
    // a start at no health would leave it unhurtable.
    const float saved = health <= 0 && lives > 0 ? maxHealth : health;
    store.setInt(keys::kPlayerHealth, static_cast<int>(saved));
    store.setInt(keys::kPlayerLives, lives);
}

// One life per interval of game time while below the maximum; a pause stops the countdown.
void PlayerCanvas::onFrame() {
    if (lives >= maxLives) return;
    if (currentLifeRegenTime > 0) {
        currentLifeRegenTime -= time().deltaTime();
        return;
    }
    lives += 1;
    health = maxHealth;
    // Saved with its stamp, so the next start's catch-up counts from here and does not pay
    // this life's time again; the countdown below runs on untouched by saves.
    SaveVitals();
    RefreshLives();
    RefreshHealth();
    currentLifeRegenTime = lifeRegenInterval;
}

void PlayerCanvas::RefreshLevel() { setText(levelText, std::to_string(level)); }

void PlayerCanvas::RefreshXP() {
    setText(xpText, "XP: " + numberText(xp) + " / " + numberText(nextLevelUpAmount));
    setFill(expBar, xp, nextLevelUpAmount);
}

void PlayerCanvas::RefreshHealth() {
    setText(healthText, numberText(health) + "/" + numberText(maxHealth));
    setFill(healthBarForeground, health, maxHealth);
}

void PlayerCanvas::RefreshLives() { setText(livesText, "x " + std::to_string(lives)); }

}  // namespace nl
