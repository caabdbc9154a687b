#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"
#include "game/stats/player_canvas.hpp"
#include "support.hpp"

namespace nl {
namespace {

// 03/07/2021 18:45:02 UTC, the moment every case saves at.
const DateTime kSaved = *Clock::parse("03/07/2021 18:45:02");

// A statistics object with its texts and bars, as the game's template has it.
const char* kScene = R"({"objects": [
  {"name": "PlayerCanvas", "components": [
     {"type": "Canvas"},
     {"type": "PlayerCanvas", "fields": {"levelText": "PlayerCanvas/Level", "xpText": "PlayerCanvas/XP",
        "healthText": "PlayerCanvas/Health", "livesText": "PlayerCanvas/Lives",
        "expBar": "PlayerCanvas/ExpBar", "healthBarForeground": "PlayerCanvas/HealthBar"}}],
   "children": [
     {"name": "Level", "components": [{"type": "UiRect"}, {"type": "Text"}]},
     {"name": "XP", "components": [{"type": "UiRect"}, {"type": "Text"}]},
     {"name": "Health", "components": [{"type": "UiRect"}, {"type": "Text"}]},
     {"name": "Lives", "components": [{"type": "UiRect"}, {"type": "Text"}]},
     {"name": "ExpBar", "components": [{"type": "UiRect"}, {"type": "Image"}]},
     {"name": "HealthBar", "components": [{"type": "UiRect"}, {"type": "Image"}]}]}]})";

class PlayerCanvasTest : public ::testing::Test {
  protected:
    void TearDown() override { Clock::setSource(nullptr); }

    void at(DateTime t) {
        now = t;
        Clock::setSource([this] { return now; });
    }
    // Starts the game as a fresh app run would: a new world, the same store.
    PlayerCanvas& start() {
        engine.clear();
        EXPECT_TRUE(engine.loadSceneFromText("1", kScene, "stats.json"));
        EXPECT_NE(engine.service<PlayerCanvas>(), nullptr);
        return *engine.service<PlayerCanvas>();
    }
    // A store as a save with these statistics leaves it, `away` seconds before now.
    void savedState(int health, int lives, float away, int maxHealth = 5) {
        SaveStore& s = engine.store();
        s.setInt(keys::kIsFirstStartup, 1);
        s.setInt(keys::kPlayerHealth, health);
        s.setInt(keys::kMaxHealth, maxHealth);
        s.setInt(keys::kPlayerLives, lives);
        s.setInt(keys::kPlayerLevel, 3);
        s.setFloat(keys::kXP, 12.5f);
        s.setFloat(keys::kNextLevel, 40);
        s.setString(keys::kDateTime, Clock::format(kSaved));
        s.setString(keys::kPlayerDateTime, Clock::format(kSaved));
        at(kSaved + away);
    }
    std::string text(const char* child) {
        return engine.findIncludingHidden(std::string("PlayerCanvas/") + child)
            ->getComponent<Text>()
            ->text;
    }
    float fill(const char* child) {
        return engine.findIncludingHidden(std::string("PlayerCanvas/") + child)
            ->getComponent<Image>()
            ->fillAmount;
    }

    test::QuietLog quiet;
    test::TempAssets assets;
    Engine engine;
    DateTime now = kSaved;
};

TEST_F(PlayerCanvasTest, FirstStartUpGivesTheStartingStatisticsAndWritesThem) {
    at(kSaved);
    PlayerCanvas& pc = start();
    EXPECT_TRUE(pc.IsFirstStartup());
    EXPECT_EQ(pc.level, 1);
    EXPECT_EQ(pc.xp, 0);
    EXPECT_EQ(pc.nextLevelUpAmount, 20);
    EXPECT_EQ(pc.GetHealth(), 5);
    EXPECT_EQ(pc.GetLives(), 9);
    SaveStore& s = engine.store();
    EXPECT_EQ(s.getInt("PlayerHealth"), 5);
    EXPECT_EQ(s.getInt("PlayerLives"), 9);
    EXPECT_EQ(s.getInt("PlayerLevel"), 1);
    EXPECT_EQ(s.getFloat("NextLevel"), 20);
    // Saved at once with the marker: a kill before the first quit keeps this start's progress.
    EXPECT_EQ(s.getFloat("XP"), 0);
    EXPECT_EQ(s.getInt("MaxHealth"), 5);
    EXPECT_EQ(s.getInt("isFirstStartup"), 1);
    EXPECT_TRUE(Log::contains("Either the DateTime was invalid or there wasn't a saved time."));
    EXPECT_EQ(text("Level"), "1");
    EXPECT_EQ(text("XP"), "XP: 0 / 20");
    EXPECT_EQ(text("Health"), "5/5");
    EXPECT_EQ(text("Lives"), "x 9");

    pc.Save();
    EXPECT_EQ(s.getInt("isFirstStartup"), 1);
    EXPECT_EQ(s.getString("DateTime"), "03/07/2021 18:45:02");
    EXPECT_FALSE(start().IsFirstStartup());
}

// Catch-up for the real time away, from a save with 1 health of 5 and 2 lives (the last
// column: 4 health instead).
TEST_F(PlayerCanvasTest, CatchUpForTheTimeAway) {
    struct Case {
        const char* what;
        std::optional<float> away;  // nullopt: the saved DateTime does not parse
        int savedHealth;
        float health;
        int lives;
    };
    const Case cases[] = {
        {"0 s", 0.0f, 1, 1, 2},
        {"exactly one health interval adds nothing", 5.0f, 1, 1, 2},
        {"7 s", 7.0f, 1, 2, 2},
        {"20 s from 4 health", 20.0f, 4, 5, 3},
        {"22 s", 22.0f, 1, 5, 3},
        {"59 s", 59.0f, 1, 5, 4},
        {"61 s", 61.0f, 1, 5, 5},
        {"1 h", 3600.0f, 1, 5, 9},
        {"3 days", 3 * 86400.0f, 1, 5, 9},
        {"negative: the clock was set back an hour", -3600.0f, 1, 1, 2},
        {"a saved time far in the future", -3.0e9f, 1, 1, 2},
        {"unparsable", std::nullopt, 1, 1, 2},
    };
    // Saves from before the statistics kept their own stamp count from "DateTime".
    for (bool ownStamp : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (ownStamp ? "" : ", an older save"));
            Log::clear();
            savedState(c.savedHealth, 2, c.away.value_or(0));
            const char* stamp = ownStamp ? keys::kPlayerDateTime : keys::kDateTime;
            if (!ownStamp) engine.store().remove(keys::kPlayerDateTime);
            if (c.away && *c.away < -1e9f) engine.store().setString(stamp, "12/31/9999 23:59:59");
            if (!c.away) engine.store().setString(stamp, "31/31/2021 99:00:00");
            PlayerCanvas& pc = start();
            EXPECT_EQ(pc.GetHealth(), c.health);
            EXPECT_EQ(pc.GetLives(), c.lives);
            EXPECT_GE(pc.timeSinceLastOpenedGame, 0);
            if (!c.away) {
                EXPECT_EQ(pc.debugMessage,
                          "Either the DateTime was invalid or there wasn't a saved time.");
            } else if (*c.away >= 0) {
                EXPECT_TRUE(Log::contains(" seconds have passed since the last save."));
            } else {
                EXPECT_TRUE(Log::contains("no time away is counted"));
            }
        }
}

TEST_F(PlayerCanvasTest, CatchUpWritesItsDebugLines) {
    savedState(1, 2, 7);
    start();
    const std::vector<std::string> expected = {"7 seconds have passed since the last save.", "1.4",
                                               "less then", "1", "25"};
    EXPECT_EQ(Log::lines(), expected);
    Log::clear();
    savedState(1, 2, 61);
    start();
    EXPECT_TRUE(Log::contains("greater then"));
}

TEST_F(PlayerCanvasTest, ExperienceAcrossLevelUps) {
    struct Step {
        float add;
        int level;
        float xp, next, maxHealth;
    };
    // From level 1 with 0 XP; each row adds to the state the last one left.
    const Step steps[] = {
        {25, 2, 5, 40, 10},      // one level-up, with a full health bar
        {100, 3, 65, 70, 15},    // only one level-up per call
        {10, 4, 5, 115, 20},     // the XP left over levels up at the next call
        {109, 4, 114, 115, 20},  // just short
        {1, 5, 0, 182.5f, 25},   // reaching the amount exactly is enough
        {182.5f, 6, 0, 283.75f, 30},
    };
    at(kSaved);
    PlayerCanvas& pc = start();
    int lastLevel = pc.level;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.add);
        pc.health = 3;  // hurt: a level-up fills the bar, anything else leaves it
        pc.AddXP(s.add);
        EXPECT_EQ(pc.level, s.level);
        EXPECT_FLOAT_EQ(pc.xp, s.xp);
        EXPECT_FLOAT_EQ(pc.nextLevelUpAmount, s.next);
        EXPECT_EQ(pc.GetMaxHealth(), s.maxHealth);
        EXPECT_EQ(pc.GetHealth(), s.level > lastLevel ? s.maxHealth : 3);
        const std::string most = std::to_string(static_cast<int>(s.maxHealth));
        EXPECT_EQ(text("Health"), (s.level > lastLevel ? most : "3") + "/" + most);
        lastLevel = s.level;
        EXPECT_EQ(engine.store().getInt("PlayerLevel"), s.level);
        EXPECT_FLOAT_EQ(engine.store().getFloat("XP"), s.xp);
        EXPECT_FLOAT_EQ(engine.store().getFloat("NextLevel"), s.next);
        EXPECT_EQ(engine.store().getInt("MaxHealth"), static_cast<int>(s.maxHealth));
    }
    EXPECT_EQ(text("XP"), "XP: 0 / 283.75");
    EXPECT_EQ(text("Level"), "6");
}

TEST_F(PlayerCanvasTest, CatBedBoostRaisesExperienceWhileItRuns) {
    at(kSaved);
    PlayerCanvas& pc = start();
    engine.store().setInt("ExpBoost", 30);
    engine.store().setFloat("ExpDuration", 0);
    pc.AddXP(10);
    EXPECT_FLOAT_EQ(pc.xp, 10);
    engine.store().setFloat("ExpDuration", 12);
    pc.AddXP(5);
    EXPECT_FLOAT_EQ(pc.xp, 16.5f);
    EXPECT_EQ(text("XP"), "XP: 16.5 / 20");
    EXPECT_FLOAT_EQ(fill("ExpBar"), 16.5f / 20);
}

TEST_F(PlayerCanvasTest, LivesComeBackOverPlayTime) {
    struct Case {
        int lives;
        float seconds;
        float timeScale;
        int expected;
    };
    const Case cases[] = {
        {8, 19.9f, 1, 8}, {8, 20.2f, 1, 9},
        {5, 45.0f, 1, 7}, {8, 60.0f, 1, 9},  // never above the maximum
        {8, 60.0f, 0, 8},                    // a paused game stands still
        {9, 60.0f, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lives << " lives, " << c.seconds << " s");
        savedState(5, c.lives, 0);
        PlayerCanvas& pc = start();
        pc.health = 2;
        engine.time().timeScale = c.timeScale;
        for (float t = 0; t < c.seconds; t += 0.05f) engine.frame(0.05f);
        EXPECT_EQ(pc.GetLives(), c.expected);
        if (c.expected > c.lives) {
            EXPECT_EQ(pc.GetHealth(), 5);  // a new life comes with full health
        }
    }
}

TEST_F(PlayerCanvasTest, FullLivesHoldTheCountdownUntilALifeIsLost) {
    savedState(5, 9, 0);
    PlayerCanvas& pc = start();
    pc.currentLifeRegenTime = 3;
    for (int i = 0; i < 200; ++i) engine.frame(0.05f);
    EXPECT_EQ(pc.currentLifeRegenTime, 3);
    pc.TakeDamage(5);
    EXPECT_EQ(pc.GetLives(), 8);
    for (int i = 0; i < 62; ++i) engine.frame(0.05f);  // 3 s of countdown, then the next frame
    EXPECT_EQ(pc.GetLives(), 9);
}

TEST_F(PlayerCanvasTest, DamageDeathRespawnAndLives) {
    savedState(1, 2, 0);
    PlayerCanvas& pc = start();
    pc.TakeDamage(2);
    EXPECT_EQ(pc.GetHealth(), -1);
    EXPECT_EQ(pc.GetLives(), 1);
    EXPECT_EQ(text("Health"), "-1/5");
    EXPECT_EQ(text("Lives"), "x 1");
    pc.Die();
    EXPECT_EQ(pc.GetHealth(), 0);
    EXPECT_EQ(pc.GetLives(), 1);
    pc.Respawn();
    EXPECT_EQ(pc.GetHealth(), 5);
    EXPECT_EQ(fill("HealthBar"), 1);

    pc.TakeDamage(2);
    pc.AddPercentHealth(25);  // 1.25 of 5
    EXPECT_FLOAT_EQ(pc.GetHealth(), 4.25f);
    pc.AddPercentHealth(100);
    EXPECT_EQ(pc.GetHealth(), 5);

    pc.lives = 9;
    pc.health = 1;
    pc.AddLives(1);
    EXPECT_EQ(pc.GetLives(), 9);
    EXPECT_EQ(pc.GetHealth(), 5);
    EXPECT_EQ(engine.store().getInt("PlayerLives"), 9);
    pc.lives = 3;
    pc.AddLives(2);
    EXPECT_EQ(pc.GetLives(), 5);
    EXPECT_EQ(text("Lives"), "x 5");
}

TEST_F(PlayerCanvasTest, SaveAndReloadRoundTrip) {
    at(kSaved);
    PlayerCanvas& pc = start();
    pc.AddXP(27.5f);  // level 2, 7.5 of 40, maximum health 10
    pc.health = 2.5f;
    pc.lives = 4;
    pc.Save();
    EXPECT_EQ(engine.store().getInt("PlayerHealth"), 2);  // truncated

    PlayerCanvas& back = start();  // no time has passed
    EXPECT_FALSE(back.IsFirstStartup());
    EXPECT_EQ(back.level, 2);
    EXPECT_FLOAT_EQ(back.xp, 7.5f);
    EXPECT_FLOAT_EQ(back.nextLevelUpAmount, 40);
    EXPECT_EQ(back.GetMaxHealth(), 10);
    EXPECT_EQ(back.GetHealth(), 2);
    EXPECT_EQ(back.GetLives(), 4);
    EXPECT_EQ(text("Health"), "2/10");
    EXPECT_FLOAT_EQ(fill("HealthBar"), 0.2f);
}

// The time away is paid once, whatever comes between two starts: an advert's life saved on
// top of a catch-up, a home object moving "DateTime" on, the clock set back, and kills (a start
// without a quit) in between. From a save with 1 health of 5 and 2 lives, 60 s before.
TEST_F(PlayerCanvasTest, TimeAwayIsPaidOnceAcrossKills) {
    struct Step {
        float later;  // seconds after the first start (negative: clock set back)
        std::function<void(PlayerCanvas&, SaveStore&)> play;  // before the kill; may be empty
        int lives;                                            // at the start after it
        float health;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    auto spendAndWatchAdvert = [](PlayerCanvas& pc, SaveStore&) {
        pc.lives = 0;    // all lost in a level...
        pc.AddLives(1);  // ...and one back for an advert
    };
    auto homeSave = [this](PlayerCanvas&, SaveStore& s) {
        s.setString(keys::kDateTime, Clock::format(now));  // a home object's save
    };
    // Killed in the middle of the death, before the respawn (no pause notice comes).
    auto loseALife = [](PlayerCanvas& pc, SaveStore&) {
        pc.TakeDamage(pc.GetHealth());
        pc.Die();
    };
    auto hurt = [](PlayerCanvas& pc, SaveStore&) { pc.TakeDamage(2); };
    // A life lost, then 20 s of play bring it back (the device clock is held still meanwhile).
    auto loseAndRegain = [this](PlayerCanvas& pc, SaveStore&) {
        pc.TakeDamage(pc.GetHealth());
        pc.Die();
        pc.Respawn();
        for (int i = 0; i < 402; ++i) engine.frame(0.05f);
        EXPECT_EQ(pc.GetLives(), 5);
    };
    const Case cases[] = {
        {"a kill after an advert's life", {{0, spendAndWatchAdvert, 5, 5}, {10, {}, 1, 5}}},
        {"a kill after a home object's save", {{0, homeSave, 5, 5}, {5, {}, 5, 5}}},
        {"kills only: the time is counted once in all",
         {{0, {}, 5, 5}, {10, {}, 5, 5}, {40, {}, 7, 5}}},
        {"the clock set back and forward again",
         {{0, spendAndWatchAdvert, 5, 5}, {-3600, {}, 1, 5}, {12, {}, 1, 5}}},
        {"a kill right after a death: the life stays lost, the respawn's health is kept",
         {{0, loseALife, 5, 5}, {1, {}, 4, 5}, {21, {}, 5, 5}}},
        {"a kill right after a hit: the hurt stays", {{0, hurt, 5, 5}, {1, {}, 5, 3}}},
        {"a kill after a life came back in play: kept, and its time not paid again",
         {{0, loseAndRegain, 5, 5}, {1, {}, 5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.store().removeAll();
        savedState(1, 2, 60);
        const DateTime first = now;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(testing::Message() << "start " << i << " at +" << step.later << " s");
            at(first + step.later);
            PlayerCanvas& pc = start();
            EXPECT_EQ(pc.GetLives(), step.lives);
            EXPECT_EQ(pc.GetHealth(), step.health);
            if (step.play) step.play(pc, engine.store());
        }
    }
}

TEST_F(PlayerCanvasTest, ASecondInstanceRemovesItself) {
    at(kSaved);
    PlayerCanvas& first = start();
    first.lives = 3;
    ASSERT_TRUE(engine.loadSceneFromText("2", kScene, "again.json"));
    engine.frame(0.02f);
    EXPECT_EQ(engine.service<PlayerCanvas>(), &first);
    EXPECT_EQ(first.GetLives(), 3);
    int count = 0;
    for (GameObject* r : engine.roots()) count += r->name() == "PlayerCanvas";
    EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace nl
