#include <gtest/gtest.h>

#include <map>

#include "e2e_support.hpp"

namespace nl {
namespace {

using json = nlohmann::json;

std::map<std::string, json> objectsByPath(const json& dump) {
    std::map<std::string, json> out;
    for (const json& o : dump["objects"]) out[o["path"].get<std::string>()] = o;
    return out;
}

// Every route plays its level from a fresh store to the open exit.
TEST(LevelRoutes, EachRouteWinsItsLevelFromAFreshStore) {
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        test::Scratch dir;
        const std::string n = std::to_string(level);
        const std::string route = std::string(NL_SOURCE_DIR) + "/assets/routes/" + n + ".input";
        const std::string dump = dir.path("dump.json");
        ASSERT_EQ(test::runGame({"--headless", "--scene", n, "--store", dir.path("s.db"), "--input", route,
                                 "--dump", dump}),
                  0);
        const json d = test::readJson(dump);
        ASSERT_FALSE(d.is_discarded());
        auto objs = objectsByPath(d);
        EXPECT_TRUE(objs["GameManager"]["components"]["GameManager"]["isLevelComplete"].get<bool>());
        const json& tracker = objs["HUD"]["components"]["ScoreTracker"];
        EXPECT_TRUE(tracker["triggerOnce"].get<bool>());
        EXPECT_GT(tracker["score"].get<float>(), 0.0f);
        EXPECT_TRUE(objs["HUD/LevelOverScreen/LevelCompleteScreen/Stars/Star1"]["active"].get<bool>());
        EXPECT_TRUE(objs["HUD/LevelOverScreen/LevelCompleteScreen"]["active"].get<bool>());
        EXPECT_EQ(d["timeScale"], 0.0);
        // Gold: the coins taken plus the completion rewards.
        const int taken = 0;
        EXPECT_GT(d["store"].value("Coins", taken), 0);
        if (level == 1) {
            EXPECT_TRUE(d["store"].contains("Level1TutStartTriggered"));
            EXPECT_TRUE(d["store"].contains("Level1TutJumpSlideTriggered"));
            EXPECT_FALSE(objs["HintSystem/Window"]["active"].get<bool>());
        }
        // The level catalogue records the score and opens the next level, once the level's
        // singletons bring it along.
        if (objs.count("LevelManager")) {
            EXPECT_EQ(d["store"].value("Level" + n + "Score", -1), static_cast<int>(tracker["score"].get<float>()));
            EXPECT_GE(d["store"].value("World1PlayerLevel", 0), level + 1);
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
