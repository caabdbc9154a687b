/*
 * Checks how saved level scores turn into star marks, page totals and open worlds on the home
 * scene, and that entering home requests an advertisement. Tests prepare the store, and in some
 * cases a replacement scene or service, before `load("Main")`, then read the results from the
 * objects, `stars()`, `lm()` and the store. That order matters: a score written after the load is
 * not reflected until the next load, which is why several tests load repeatedly. Counters are kept
 * per world and per page of 15 levels, and their sum decides whether worlds 2 and 3 open.
 */
#include <gtest/gtest.h>

#include "catalogue_support.hpp"
#include "engine/ads/ads.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/ads_manager.hpp"

namespace nl {
namespace {

using test::ProgressionTest;

// The helpers dereference what they look up, so a path or entry passed in must exist in the loaded
// scene and carry the expected component. `entryLocked` reads the lock picture and
// `entryPressable` the button, so a test can check that the two agree.
class StarsTest : public ProgressionTest {
  protected:
    std::string text(const std::string& path) { return at(path)->getComponent<Text>()->text; }
    bool entryLocked(const std::string& entry) {
        return at("HUD/WorldSelectScreen/WorldsScrollView/Viewport/WorldsSet/" + entry + "/Lock")
            ->activeSelf();
    }
    bool entryPressable(const std::string& entry) {
        return at("HUD/WorldSelectScreen/WorldsScrollView/Viewport/WorldsSet/" + entry)
            ->getComponent<Button>()
            ->interactable;
    }
    // `stars` stars from world 1's levels, three per level and the rest on the next one.
    void earn(int stars) {
        // For 59 stars, levels 1 to 19 get 650 (57 stars) and level 20 gets 350 (2 stars). A later
        // call with a larger total overwrites that partial level, but a smaller total would leave
        // the earlier scores in place.
        int n = 1;
        for (; stars >= 3; stars -= 3) store().setInt("Level" + std::to_string(n++) + "Score", 650);
        if (stars == 2) store().setInt("Level" + std::to_string(n) + "Score", 350);
        if (stars == 1) store().setInt("Level" + std::to_string(n) + "Score", 1);
    }
};

// The scores sit on both sides of each threshold, such as 349 and 350, with a negative score and
// an unplayed level both giving no marks.
TEST_F(StarsTest, SavedScoresShowStarMarksByTheLevelSelectsThresholds) {
    // The result screen pays stars at 1, 500 and 1000; the level select marks 1, 350 and 650.
    struct Case {
        int level;
        bool stored;
        int score;
        int marks;
    } cases[] = {{1, true, 0, 0},   {2, true, 1, 1},    {3, true, 349, 1}, {4, true, 350, 2},
                 {5, true, 649, 2}, {6, true, 650, 3},  {7, true, -20, 0}, {8, false, 0, 0},
                 {9, true, 400, 2}, {10, true, 1500, 3}};
    // A count of 10 opens exactly the levels in the table and keeps the load from being treated as
    // a first run.
    store().setInt("World1PlayerLevel", 10);
    int total = 0;
    for (const Case& c : cases) {
        if (c.stored) store().setInt("Level" + std::to_string(c.level) + "Score", c.score);
        // The marks in the table add up to 14, so the page label should read 14/45 and the overall
        // one 14/405.
        total += c.marks;
    }
    load("Main");
    for (const Case& c : cases) {
        EXPECT_EQ(marks(c.level), c.marks) << "score " << c.score;
        // The buttons and the static function must agree, or the marks shown would differ from the
        // stars counted.
        EXPECT_EQ(StarManager::StarsForScore(c.score), c.marks) << "score " << c.score;
    }
    EXPECT_EQ(stars().starsWorld1[0], total);
    EXPECT_EQ(stars().starCounter, total);
    EXPECT_EQ(text("HUD/LevelSelectScreen/Background/World1/Page1/StarCount/Text"),
              std::to_string(total) + "/45");
    EXPECT_EQ(text("HUD/LevelSelectScreen/Background/World1/Page2/StarCount/Text"), "0/45");
    // The total counts against every star of the game, open levels or not: 3 x 135.
    EXPECT_EQ(text("HUD/WorldSelectScreen/TotalStars/Text"), std::to_string(total) + "/405");
}

TEST_F(StarsTest, LevelsOfEveryWorldShowTheirStars) {
    store().setInt("World1PlayerLevel", 46);
    store().setInt("World2PlayerLevel", 20);
    // Level 62 is position 17 of its world (62 - 45), which puts it on the second page, index 1 in
    // `starsWorld2`.
    store().setInt("Level62Score", 650);   // world 2, page 2
    // World 3 has no stored unlock count here, yet the score still gives marks and counts towards
    // the total.
    store().setInt("Level100Score", 350);  // world 3, page 1
    load("Main");
    EXPECT_EQ(marks(62), 3);
    EXPECT_EQ(marks(100), 2);
    EXPECT_EQ(stars().starsWorld2[1], 3);
    EXPECT_EQ(stars().starsWorld3[0], 2);
    EXPECT_EQ(text("HUD/LevelSelectScreen/Background/World2/Page2/StarCount/Text"), "3/45");
    EXPECT_EQ(stars().starCounter, 5);
}

// Pages hold 15 levels, so page 2 opens when the count reaches 16 and page 3 when it reaches 31;
// the cases take the counts on either side.
TEST_F(StarsTest, WorldOnePagesOpenByItsUnlockCount) {
    struct Case {
        int w1;
        bool page2, page3;  // locked
    } cases[] = {{15, true, true}, {16, false, true}, {30, false, true}, {31, false, false}};
    for (const Case& c : cases) {
        store().setInt("World1PlayerLevel", c.w1);
        load("Main");
        EXPECT_EQ(entryLocked("World1Page2"), c.page2) << c.w1;
        EXPECT_EQ(entryLocked("World1Page3"), c.page3) << c.w1;
        EXPECT_EQ(entryPressable("World1Page2"), !c.page2) << c.w1;
        EXPECT_TRUE(entryPressable("World1Page1"));
    }
}

TEST_F(StarsTest, WorldTwoOpensAtItsQuota) {
    // This first load is needed to read the quotas; the first-run count it stores for world 1 is
    // replaced below.
    load("Main");
    const int quota = stars().starQuotaWorld2;  // printed on the world's first lock
    ASSERT_EQ(quota, 60);
    ASSERT_EQ(stars().starQuotaWorld3, 150);

    store().setInt("World1PlayerLevel", 45);
    // One star short: 59 must leave the entry locked, the button dead and the stored count at 0.
    earn(quota - 1);
    load("Main");
    EXPECT_TRUE(entryLocked("World2Page1"));
    EXPECT_FALSE(entryPressable("World2Page1"));
    EXPECT_EQ(store().getInt("World2PlayerLevel"), 0);
    EXPECT_TRUE(locked(46));

    // Raises level 20 from 350 to 650, which adds the missing star. The next load must then both
    // open the entry and store the new count.
    earn(quota);
    load("Main");
    EXPECT_FALSE(entryLocked("World2Page1"));
    EXPECT_TRUE(entryPressable("World2Page1"));
    EXPECT_TRUE(entryLocked("World2Page2"));
    EXPECT_EQ(store().getInt("World2PlayerLevel"), 1);  // level 46 is open, and saved at once
    EXPECT_FALSE(locked(46));                           // on this visit already
    EXPECT_EQ(lm().world2PlayerLevel, 1);
    EXPECT_TRUE(entryLocked("World3Page1"));

    // Later visits leave a count above 0 alone; world 2's pages follow its count.
    store().setInt("World2PlayerLevel", 16);
    load("Main");
    // The stars still meet the quota on this visit, so resetting the count to 1 here would lose
    // the player's progress.
    EXPECT_EQ(store().getInt("World2PlayerLevel"), 16);
    EXPECT_FALSE(entryLocked("World2Page2"));
    EXPECT_TRUE(entryLocked("World2Page3"));
}

// Unlike worlds 1 and 2, whose later pages wait for the unlock count, all three page entries open
// here with a count of just 1. The levels inside still follow the count, so 92 stays locked.
TEST_F(StarsTest, WorldThreeOpensAllItsPagesAtItsQuota) {
    store().setInt("World1PlayerLevel", 46);
    store().setInt("World2PlayerLevel", 46);
    earn(149);
    load("Main");
    EXPECT_TRUE(entryLocked("World3Page1"));
    EXPECT_EQ(store().getInt("World3PlayerLevel"), 0);

    // Fills levels 1 to 50 with three stars each; world 1 alone can give no more than 45 x 3 =
    // 135, so the last five levels belong to world 2.
    earn(150);
    load("Main");
    for (const char* e : {"World3Page1", "World3Page2", "World3Page3"})
        EXPECT_FALSE(entryLocked(e)) << e;
    EXPECT_EQ(store().getInt("World3PlayerLevel"), 1);
    EXPECT_FALSE(locked(91));
    EXPECT_TRUE(locked(92));
}

TEST_F(StarsTest, WorldThreeWaitsForWorldTwosQuota) {
    // Quotas swapped round for this check: world 3 would open at 10 stars, world 2 at 200.
    const std::string quotas = R"(, "overrides": {
        "WorldsScrollView/Viewport/WorldsSet/World2Page1/Lock/Need/Number": {"components": [{"type": "Text", "fields": {"text": "200"}}]},
        "WorldsScrollView/Viewport/WorldsSet/World3Page1/Lock/Need/Number": {"components": [{"type": "Text", "fields": {"text": "10"}}]}})";
    assets.scene("Main", test::homeScene(quotas));
    store().setInt("World1PlayerLevel", 45);
    // 30 stars pass world 3's quota of 10 but not world 2's 200, so only the order of the worlds
    // can keep world 3 closed.
    earn(30);
    load("Main");
    EXPECT_EQ(stars().starQuotaWorld3, 10);
    EXPECT_TRUE(entryLocked("World3Page1"));
    EXPECT_EQ(store().getInt("World3PlayerLevel"), 0);
    EXPECT_EQ(store().getInt("World2PlayerLevel"), 0);
}

TEST_F(StarsTest, AnUnreadableQuotaKeepsTheWorldClosed) {
    assets.scene("Main", test::homeScene(R"(, "overrides": {
        "WorldsScrollView/Viewport/WorldsSet/World2Page1/Lock/Need/Number": {"components": [{"type": "Text", "fields": {"text": "lots"}}]}})"));
    store().setInt("World1PlayerLevel", 45);
    // All 135 stars of world 1, well above the usual quota of 60, so the lock cannot be explained
    // by too few stars.
    earn(135);
    load("Main");
    EXPECT_TRUE(entryLocked("World2Page1"));
    EXPECT_EQ(store().getInt("World2PlayerLevel"), 0);
    EXPECT_TRUE(Log::contains("the star quota of world 2 is not a number (\"lots\")"));
}

// An advertising service that says what it was asked.
class ReadyAds : public AdService {
  public:
    std::vector<std::string> shown;
    void initialize(const std::string&, bool) override {}
    bool isInitialized() const override { return true; }
    bool isReady(const std::string&) const override { return true; }
    // Calls `done` before returning, so the request is already finished when the caller continues.
    void show(const std::string& p, std::function<void(AdResult)> done) override {
        shown.push_back(p);
        done(AdResult::Finished);
    }
    bool isShowing() const override { return false; }
    void hideBanner() override {}
};

TEST_F(StarsTest, EnteringHomeAsksForAnInterstitialOncePerVisit) {
    auto ads = std::make_unique<ReadyAds>();
    // Keeps a plain pointer for the check at the end, since the next line moves ownership into the
    // engine.
    ReadyAds* seen = ads.get();
    // Registered under the base type, so that a lookup of `AdService` finds this one, and before
    // the load so that the scene starts with it.
    engine.addService(typeid(AdService), std::move(ads));
    engine.store().setInt("isFirstStartup", 1);  // a returning player who won the first level
    engine.store().setInt("Level1Score", 1200);
    // Puts an AdsManager ahead of the usual home objects: the literal supplies the opening of the
    // JSON, and `substr` cuts the same opening off `homeScene()`, which must therefore begin with
    // exactly that text.
    assets.scene("Main",
                 R"({"objects": [{"name": "AdsManager", "components": [{"type": "AdsManager"}]},)" +
                     test::homeScene().substr(std::string(R"({"objects": [)").size()));
    load("Main");
    engine.frame(1.0f / 60);
    // An exact count, so a missing request and a repeated one both fail.
    EXPECT_EQ(seen->shown.size(), 1u);
}

}  // namespace
}  // namespace nl
