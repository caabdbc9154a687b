/*
 * Runs the developer actions against a test save store and checks both the values they leave and
 * the exact lines they log. Each action goes through the fixture's run, which notes the log's
 * length, calls the action on the store and hands back just the lines added since. Two tests then
 * load the home scene to see what it makes of the changed save, and the last one works the
 * window's own buttons.
 */
#include <gtest/gtest.h>

#include "catalogue_support.hpp"
#include "engine/core/log.hpp"
#include "game/home/developer_options.hpp"

namespace nl {
namespace {

using test::ProgressionTest;

std::vector<std::string> logSince(size_t from) {
    const auto& all = Log::lines();
    // The clamp keeps the start inside the log if it has become shorter since the mark: with a
    // mark of 10 and 4 lines left, the result is empty instead of a range starting past the end.
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
}

class DeveloperTest : public ProgressionTest {
  protected:
    // Runs one action and returns the lines it logged.
    template <class F>
    std::vector<std::string> run(F action) {
        // The mark must be taken before the action, or its own lines would be left out.
        const size_t from = Log::lines().size();
        action(store());
        return logSince(from);
    }
};

using Lines = std::vector<std::string>;

TEST_F(DeveloperTest, GoldAndGemsAreAddedAndLogged) {
    EXPECT_EQ(run(developer::addGold), Lines{"Coins = 500"});
    EXPECT_EQ(run(developer::addGold), Lines{"Coins = 1000"});
    EXPECT_EQ(run(developer::addGems), Lines{"Gems = 5"});
    // Starting from 12 shows that the action adds to the stored value: 12 + 5 = 17.
    store().setInt("Gems", 12);
    EXPECT_EQ(run(developer::addGems), Lines{"Gems = 17"});
    EXPECT_EQ(store().getInt("Coins"), 1000);
}

TEST_F(DeveloperTest, LockAllLevelsClosesEveryWorldAndClearsEveryScore) {
    store().setInt("World1PlayerLevel", 30);
    store().setInt("World2PlayerLevel", 4);
    store().setInt("Level12Score", 900);
    store().setInt("Level135Score", 80);
    EXPECT_EQ(run(developer::lockAllLevels),
              (Lines{"World1PlayerLevel == 0", "World2PlayerLevel == 0", "World3PlayerLevel == 0",
                     "All scores cleared."}));
    // Each score key must stay present with the value 0, also for levels that had no score set
    // here.
    for (int n = 1; n <= 135; ++n) {
        ASSERT_TRUE(store().has("Level" + std::to_string(n) + "Score")) << n;
        EXPECT_EQ(store().getInt("Level" + std::to_string(n) + "Score"), 0) << n;
    }
    EXPECT_EQ(run(developer::displayAllScores), Lines{});
    // With every count at 0 not even level 1 is open, and it is no first run either.
    load("Main");
    EXPECT_TRUE(locked(1));
    // A stored 0 survives loading home, whereas an absent count becomes 1 there, as
    // ClearAllDataMakesTheNextHomeAFirstRun shows.
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 0);
}

TEST_F(DeveloperTest, UnlockAllLevelsOpensFortyFiveOfEachWorld) {
    store().setInt("Level1Score", 777);
    EXPECT_EQ(
        run(developer::unlockAllLevels),
        (Lines{"World1PlayerLevel == 45", "World2PlayerLevel == 45", "World3PlayerLevel == 45"}));
    const Lines listed = run(developer::displayAllScores);
    // Has to be an ASSERT, since front and back on an empty list would be undefined.
    ASSERT_EQ(listed.size(), 44u);  // levels 1 to 44 of world 1 only
    EXPECT_EQ(listed.front(), "Level 1 777");
    EXPECT_EQ(listed.back(), "Level 44 0");
}

TEST_F(DeveloperTest, ResetExpStartsTheStatisticsAfresh) {
    store().setFloat("XP", 17.5f);
    store().setInt("PlayerLevel", 9);
    store().setInt("isFirstStartup", 1);
    EXPECT_EQ(run(developer::resetExp), Lines{"Player level set to 1 and exp set to 0."});
    EXPECT_EQ(store().getFloat("XP"), 0.0f);
    EXPECT_EQ(store().getInt("PlayerLevel"), 1);
    EXPECT_TRUE(store().has("isFirstStartup"));
    EXPECT_EQ(store().getInt("isFirstStartup"), 0);
}

TEST_F(DeveloperTest, ClearAllDataMakesTheNextHomeAFirstRun) {
    store().setInt("World1PlayerLevel", 20);
    store().setInt("Coins", 5000);
    store().setInt("Venom", 1);
    run(developer::clearAllData);
    // Checked before the load, because home writes keys of its own into an empty store.
    EXPECT_TRUE(store().values().empty());
    load("Main");
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 1);
    EXPECT_EQ(store().getInt("Beta"), 1);
    EXPECT_FALSE(store().has("Venom"));
}

// An ordinary player can never reach the window: outside developer builds it and the control
// that opens it are gone before the first frame.
TEST_F(DeveloperTest, TheWindowExistsOnlyInDeveloperBuilds) {
    assets.scene("Main",
                 R"({"objects": [{"name": "HUD", "components": [{"type": "Canvas"}], "children": [
        {"name": "DevButton", "components": [{"type": "UiRect"}, {"type": "Button"}]},
        {"prefab": "DeveloperWindow", "components": [{"type": "DeveloperOptions", "fields": {"entryButton": "HUD/DevButton"}}]}]}]})");
    load("Main");
    const bool present = at("HUD/DeveloperWindow") != nullptr;
    EXPECT_EQ(present, DeveloperOptions::kInThisBuild);
    EXPECT_EQ(at("HUD/DevButton") != nullptr, DeveloperOptions::kInThisBuild);
    // Without the window there is nothing to click, and the lookups below would go through a null
    // pointer.
    if (!present) return;
    // In a developer build the window's controls reach the store.
    GameObject* window = at("HUD/DeveloperWindow");
    // Opened by hand, so that the inactive state at the end can be put down to the close button.
    window->setActive(true);
    window->findChild("Buttons/AddGoldButton")->getComponent<Button>()->Click();
    EXPECT_EQ(store().getInt("Coins"), 500);
    window->findChild("CloseButton")->getComponent<Button>()->Click();
    EXPECT_FALSE(window->activeSelf());
}

}  // namespace
}  // namespace nl
