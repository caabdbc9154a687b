#include <map>

#include <gtest/gtest.h>

#include "e2e_support.hpp"

namespace nl {
namespace {

using json = nlohmann::json;

std::map<std::string, json> objectsByPath(const json& dump) {
    std::map<std::string, json> out;
    for (const json& o : dump["objects"]) out[o["path"].get<std::string>()] = o;
    return out;
}

// Gold and experience units of a first completion: the completion, then one for star 1, two
// for star 2 and three for star 3, each times the player level.
int firstCompletionUnits(float score) {
    return 1 + (score > 0 ? 1 : 0) + (score >= 500 ? 2 : 0) + (score >= 1000 ? 3 : 0);
}

// Every route plays its level to the open exit, from a fresh store that has been home once (as
// a player reaches any level): the level catalogue kept from home records the score and opens
// the next level.
TEST(LevelRoutes, EachRouteWinsItsLevelFromAFreshStore) {
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        test::Scratch dir;
        const std::string n = std::to_string(level);
        const std::string route = std::string(NL_SOURCE_DIR) + "/assets/routes/" + n + ".input";
        const std::string store = dir.path("s.db"), dump = dir.path("dump.json");
        ASSERT_EQ(test::runGame({"--headless", "--scene", "Main", "--frames", "3", "--store", store,
                                 "--dump", dump}),
                  0);
        const json home = test::readJson(dump);
        ASSERT_EQ(home["store"].value("World1PlayerLevel", 0), 1);
        ASSERT_EQ(home["store"].value("Coins", -1), 0);
        ASSERT_FALSE(home["store"].contains("Level" + n + "Score"));

        ASSERT_EQ(test::runGame({"--headless", "--scene", n, "--store", store, "--input", route,
                                 "--dump", dump}),
                  0);
        const json d = test::readJson(dump);
        ASSERT_FALSE(d.is_discarded());
        auto objs = objectsByPath(d);
        const json& game = objs["GameManager"]["components"]["GameManager"];
        EXPECT_TRUE(game["isLevelComplete"].get<bool>());
        const json& tracker = objs["HUD"]["components"]["ScoreTracker"];
        EXPECT_TRUE(tracker["triggerOnce"].get<bool>());
        const float score = tracker["score"].get<float>();
        EXPECT_GT(score, 0.0f);
        EXPECT_TRUE(
            objs["HUD/LevelOverScreen/LevelCompleteScreen/Stars/Star1"]["active"].get<bool>());
        EXPECT_TRUE(objs["HUD/LevelOverScreen/LevelCompleteScreen"]["active"].get<bool>());
        EXPECT_EQ(d["timeScale"], 0.0);

        // The catalogue saved the score and opened the next level.
        const json& s = d["store"];
        EXPECT_EQ(s.value("Level" + n + "Score", -1), static_cast<int>(score));
        EXPECT_EQ(s.value("World1PlayerLevel", 0), 2);
        // Gold: the coins taken plus the first completion's rewards.
        const int coins = game["coinCounter"].get<int>();
        EXPECT_GT(coins, 0);
        if (level == 1) {
            ASSERT_EQ(s.value("PlayerLevel", 0), 1) << "the route levelled up: the rewards differ";
            EXPECT_EQ(s.value("Coins", -1), coins + firstCompletionUnits(score));
            // Both tutorial hints were shown, and each once: the route closed two windows.
            EXPECT_TRUE(s.contains("Level1TutStartTriggered"));
            EXPECT_TRUE(s.contains("Level1TutJumpSlideTriggered"));
            EXPECT_FALSE(objs["HintSystem/Window"]["active"].get<bool>());
            EXPECT_FALSE(game["isPaused"].get<bool>());
        } else {
            EXPECT_GT(s.value("Coins", -1), coins);
        }
    }
}

// Without input the cat stands at the start: the clock runs past its limit to infinity and the
// level goes on.
TEST(LevelRoutes, WithoutInputTheLevelNeverEndsAndTheClockShowsInfinity) {
    test::Scratch dir;
    const std::string dump = dir.path("dump.json");
    ASSERT_EQ(test::runGame({"--headless", "--scene", "2", "--frames", "4000", "--dump", dump}), 0);
    const json d = test::readJson(dump);
    auto objs = objectsByPath(d);
    EXPECT_FALSE(objs["GameManager"]["components"]["GameManager"]["isLevelComplete"].get<bool>());
    EXPECT_FALSE(objs["GameManager"]["components"]["GameManager"]["isLevelOver"].get<bool>());
    EXPECT_EQ(objs["HUD/TimeText"]["components"]["Text"]["text"], "∞");
    EXPECT_FLOAT_EQ(objs["HUD"]["components"]["ScoreTracker"]["time"].get<float>(), 61.0f);
    EXPECT_EQ(d["timeScale"], 1.0);
}

}  // namespace
}  // namespace nl
