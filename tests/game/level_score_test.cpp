#include <string>

#include "level_run_support.hpp"

namespace nl {
namespace {

// Gold and experience are paid in units of the player level L; a first completion of 1000 or
// more pays 1 (completion) + 1 (first star) + 2 (second) + 3 (third) = 7 units.
class ScoreTest : public test::LevelRunTest {
  protected:
    // A level played afresh: scene loaded, time running again, experience and gold at a known
    // start, and the player level at `level` with no level-up in reach.
    void start(const std::string& sceneName, int level = 1) {
        load("", sceneName);
        engine.time().timeScale = 1;
        PlayerCanvas& stats = *player->playerCanvas;
        stats.level = level;
        stats.xp = 0;
        stats.nextLevelUpAmount = 1e6f;
        store().setInt("PlayerLevel", level);
        store().setInt("Coins", 0);
    }
    // Ends the level as the exit does, after `seconds` on the clock with coins and damage.
    void finish(float seconds, int coins = 0, float damage = 0) {
        tracker().time = seconds;
        gm().tempCoinCounter = coins;
        player->damageTaken = damage;
        gm().isLevelComplete = true;
        run(1);
    }
    int starsShown() {
        int n = 0;
        for (int s = 1; s <= 3; ++s) n += shown("HUD/LevelOverScreen/Star" + std::to_string(s));
        return n;
    }
    float xp() { return player->playerCanvas->xp; }
};

TEST_F(ScoreTest, TheScoreComesFromTimeLeftDamageAndCoinsByWorld) {
    struct Case {
        const char* what;
        const char* scene;
        float seconds;
        int coins;
        float damage;
        float score;
        const char* clock;
        // The coins' worth plus the first-completion rewards at player level 1.
        float xp;
        int gold;
    } cases[] = {
        {"at 0 s, no damage, no coins", "1", 0, 0, 0, 1500, "0", 7, 7},
        {"at 59 s", "1", 59.9f, 0, 0, 25, "59", 2, 2},
        {"at the limit itself: no time left", "1", 60, 0, 0, 0, "60", 1, 1},
        {"past the limit", "1", 75, 0, 0, 25, "∞", 2, 2},
        {"one full health bar lost", "1", 0, 0, 5, 1400, "0", 7, 7},
        {"two bars late: below 0, no star", "1", 59, 0, 10, -175, "59", 1, 1},
        {"1497.5 rounds to the even 1498", "1", 0, 0, 0.125f, 1498, "0", 7, 7},
        {"1492.5 rounds to the even 1492", "1", 0, 0, 0.375f, 1492, "0", 7, 7},
        // Each world's coin worth: points by the world's budget, experience by the world number.
        {"world 1: a coin unit is 2 points, 1 xp", "1", 30, 4, 0, 758, "30", 4 + 4, 4 + 4},
        {"world 2: 1 point, 2 xp", "48", 30, 4, 0, 754, "30", 8 + 4, 4 + 4},
        {"world 3: 1 point, 3 xp", "100", 30, 4, 0, 754, "30", 12 + 4, 4 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.scene);
        const int n = std::stoi(c.scene);
        store().remove("Level" + std::to_string(n) + "Score");
        const int coinCounter = gm().coinCounter;
        finish(c.seconds, c.coins, c.damage);
        EXPECT_FLOAT_EQ(tracker().score, c.score);
        EXPECT_EQ(comp<Text>("HUD/TimeText")->text, c.clock);
        EXPECT_EQ(comp<Text>("HUD/LevelOverScreen/Score")->text,
                  std::to_string(static_cast<int>(c.score)));
        EXPECT_FLOAT_EQ(xp(), c.xp);
        // The coins move from the level's tally to the gold.
        EXPECT_EQ(gm().tempCoinCounter, 0);
        EXPECT_EQ(gm().coinCounter, coinCounter + c.coins);
        EXPECT_EQ(store().getInt("Coins"), c.gold);
        EXPECT_EQ(store().getInt("Level" + std::to_string(n) + "Score"), static_cast<int>(c.score));
    }
}

TEST_F(ScoreTest, StarsAndTheirRewardsByScoreAndBestScore) {
    constexpr int L = 2;
    struct Case {
        const char* what;
        bool played;  // the level's score key exists
        int best;
        float score;
        int stars;
        int units;  // gold and experience paid, in units of L
        int stored;
    } cases[] = {
        {"first, 0: no star, no first bonus", false, 0, 0, 0, 1, 0},
        {"first, below 0", false, 0, -40, 0, 1, -40},
        {"first, 1: star 1 and its bonus", false, 0, 1, 1, 2, 1},
        {"first, 499", false, 0, 499, 1, 2, 499},
        {"first, 500: star 2", false, 0, 500, 2, 4, 500},
        {"first, 999", false, 0, 999, 2, 4, 999},
        {"first, 1000: star 3", false, 0, 1000, 3, 7, 1000},
        {"replay of 470 scoring 600: 470 is not below 450", true, 470, 600, 2, 1, 600},
        {"replay of 449 scoring 600: star 2 pays again", true, 449, 600, 2, 3, 600},
        {"replay of 900 scoring 1500", true, 900, 1500, 3, 1, 1500},
        {"replay of 899 scoring 1500: only star 3 pays again", true, 899, 1500, 3, 4, 1500},
        {"replay of 100 scoring 1500: stars 2 and 3 pay", true, 100, 1500, 3, 6, 1500},
        {"replay of a score below 0: no first bonus again", true, -35, 1, 1, 1, 1},
        {"worse replay keeps the best", true, 1200, 700, 2, 1, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("12", L);
        store().remove("Level12Score");
        if (c.played) store().setInt("Level12Score", c.best);
        tracker().score = c.score;
        tracker().LevelComplete();
        EXPECT_EQ(starsShown(), c.stars);
        EXPECT_EQ(store().getInt("Coins"), c.units * L);
        EXPECT_FLOAT_EQ(xp(), static_cast<float>(c.units * L));
        EXPECT_TRUE(shown("HUD/LevelOverScreen"));
        EXPECT_TRUE(shown("HUD/LevelOverScreen/Next"));
        EXPECT_EQ(store().getInt("Level12Score"), c.stored);
        EXPECT_EQ(engine.time().timeScale, 0.0f);
    }
}

TEST_F(ScoreTest, ALevelUpFromTheRewardAlreadyCountsForItsGold) {
    start("3", 2);
    player->playerCanvas->nextLevelUpAmount = 2;  // the 2 xp of the completion reward level up
    store().remove("Level3Score");
    tracker().score = 0;
    tracker().LevelComplete();
    EXPECT_EQ(store().getInt("PlayerLevel"), 3);
    EXPECT_EQ(store().getInt("Coins"), 3);
}

TEST_F(ScoreTest, EachThresholdPaysOnceOverAFirstCompletionAndItsReplays) {
    start("5");
    store().remove("Level5Score");
    finish(0);  // 1500: the first completion pays all seven units
    EXPECT_EQ(starsShown(), 3);
    EXPECT_EQ(store().getInt("Coins"), 7);
    EXPECT_TRUE(tracker().triggerOnce);
    run(30);  // the end-of-level work is done once although the frames go on
    EXPECT_EQ(store().getInt("Coins"), 7);
    EXPECT_FLOAT_EQ(xp(), 7);

    struct Replay {
        const char* what;
        float seconds;
        int stars;
        int gold;  // gold after the replay, from 7
    } replays[] = {
        {"the same again: completion only", 0, 3, 8},
        {"500: star 2 shown, not paid", 40, 2, 9},
        {"25: one star", 59, 1, 10},
    };
    for (const Replay& r : replays) {
        SCOPED_TRACE(r.what);
        load("", "5");
        engine.time().timeScale = 1;
        EXPECT_EQ(starsShown(), 0);
        finish(r.seconds);
        EXPECT_EQ(starsShown(), r.stars);
        EXPECT_EQ(store().getInt("Coins"), r.gold);
        EXPECT_EQ(store().getInt("Level5Score"), 1500);
    }
}

}  // namespace
}  // namespace nl
