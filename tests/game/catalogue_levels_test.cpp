#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue_support.hpp"
#include "engine/core/log.hpp"
#include "game/flow/save_keys.hpp"
#include "game/select/locked_levels.hpp"

namespace nl {
namespace {

using test::ProgressionTest;

TEST_F(ProgressionTest, FirstVisitWritesTheFirstRunKeysAndOpensLevelOneOnly) {
    load("Main");
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 1);
    EXPECT_EQ(store().getInt("World2PlayerLevel"), 0);
    EXPECT_EQ(store().getInt("World3PlayerLevel"), 0);
    EXPECT_EQ(store().getInt("MusicMuted"), 1);
    EXPECT_EQ(store().getInt("SFXMuted"), 1);
    EXPECT_TRUE(store().has("Coins"));
    EXPECT_EQ(store().getInt("Coins"), 0);
    EXPECT_EQ(store().getInt("Beta"), 1);
    EXPECT_EQ(store().getString("ActiveChar"), "Beta");
    EXPECT_EQ(lm().world1PlayerLevel, 1);
    EXPECT_TRUE(lm().playOnceMain);

    ASSERT_EQ(lm().levelButtons.size(), 135u);
    EXPECT_EQ(button(1)->name(), "Level1");
    EXPECT_EQ(button(135)->name(), "Level135");
    EXPECT_FALSE(locked(1));
    EXPECT_TRUE(button(1)->child(2)->activeSelf());
    EXPECT_TRUE(pressable(1));
    for (int n : {2, 15, 16, 45, 46, 91, 135}) {
        EXPECT_TRUE(locked(n)) << n;
        EXPECT_FALSE(pressable(n)) << n;  // a lock is not only a picture
    }
    // Both screens are found by name, then closed until the computer opens them.
    EXPECT_FALSE(at("HUD/LevelSelectScreen")->activeSelf());
    EXPECT_FALSE(at("HUD/WorldSelectScreen")->activeSelf());
    // No home menu in this scene: said, and nothing else breaks.
    EXPECT_TRUE(Log::contains("no MainMenu on HUD's first child"));
}

TEST_F(ProgressionTest, AStoredCountIsNotAFirstRun) {
    store().setInt("World1PlayerLevel", 7);
    store().setInt("Coins", 300);
    store().setString("ActiveChar", "Venom");
    load("Main");
    EXPECT_EQ(store().getInt("Coins"), 300);
    EXPECT_EQ(store().getString("ActiveChar"), "Venom");
    EXPECT_EQ(lm().world1PlayerLevel, 7);
    EXPECT_FALSE(locked(7));
    EXPECT_TRUE(locked(8));
}

// Completion at the world boundaries and in the middle of a world, against the counts held in
// memory (loaded at home) and the best score in the store.
TEST_F(ProgressionTest, CompletionAdvancesTheCountOfItsWorld) {
    struct Case {
        int level;
        int w1, w2, w3;    // counts before (stored and in memory)
        int world, after;  // the world whose count is checked and its value after
    } cases[] = {
        {5, 5, 0, 0, 1, 6},       {3, 6, 0, 0, 1, 6},     // the last open level, then a replay
        {44, 44, 0, 0, 1, 45},    {45, 45, 0, 0, 1, 46},  // the world's last level: 46, finished
        {45, 46, 0, 0, 1, 46},    {46, 46, 1, 0, 2, 2},   // replayed; world 2's first level
        {50, 46, 5, 0, 2, 6},     {47, 46, 6, 0, 2, 6},   // position 5 of world 2; a replay
        {90, 46, 45, 0, 2, 46},   {91, 46, 46, 1, 3, 2},  // world 2 done; world 3 begins
        {135, 46, 46, 45, 3, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        store().setInt("World1PlayerLevel", c.w1);
        store().setInt("World2PlayerLevel", c.w2);
        store().setInt("World3PlayerLevel", c.w3);
        level(c.level);
        load(std::to_string(c.level));
        lm().world1PlayerLevel = c.w1;
        lm().world2PlayerLevel = c.w2;
        lm().world3PlayerLevel = c.w3;
        at("HUD")->getComponent<ScoreTracker>()->score = 100;
        lm().UnlockLevel(c.level);
        EXPECT_EQ(store().getInt("World" + std::to_string(c.world) + "PlayerLevel"), c.after);
        EXPECT_FALSE(lm().playOnceMain);
    }
    // The score key is built from the scene number, not the position in the world.
    store().remove("Level3Score");
    complete(48, 300);
    EXPECT_EQ(store().getInt("Level48Score"), 300);
    EXPECT_FALSE(store().has("Level3Score"));
}

TEST_F(ProgressionTest, TheBestScoreIsKept) {
    struct Case {
        bool stored;
        int best;
        float score;
        int expected;
    } cases[] = {
        {true, 500, 420.f, 500},  // a worse replay keeps the best
        {true, 0, 420.f, 420},    // 0 is no score yet
        {false, 0, 420.7f, 420},  // rounded down
        {true, 420, 600.f, 600},
        {false, 0, -35.f, -35},  // a first completion below 0 still creates the key
    };
    store().setInt("World1PlayerLevel", 45);
    for (const Case& c : cases) {
        store().remove("Level12Score");
        if (c.stored) store().setInt("Level12Score", c.best);
        complete(12, c.score);
        EXPECT_TRUE(store().has("Level12Score"));
        EXPECT_EQ(store().getInt("Level12Score"), c.expected) << c.best << " then " << c.score;
    }
}

// A skip advances only the stored count, and a run may start in a level without visiting home:
// a completion never stores less progress than the store already holds.
TEST_F(ProgressionTest, CompletionJudgesAgainstStoredProgressToo) {
    load("Main");                             // first run: count 1 in memory
    store().setInt("World1PlayerLevel", 13);  // a skip of level 12 in the meantime
    complete(13, 200);
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 14);
    EXPECT_EQ(lm().world1PlayerLevel, 14);
}

TEST_F(ProgressionTest, OnlyLevelScenesAreRecorded) {
    load("Main");
    for (int n : {0, 136, -4}) lm().UnlockLevel(n);
    EXPECT_FALSE(store().has("Level0Score"));
    EXPECT_FALSE(store().has("Level136Score"));
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 1);
    EXPECT_TRUE(Log::contains("level 136 is not a level scene"));
    // Without a score tracker there is no score to keep; the level still counts as completed.
    lm().UnlockLevel(1);
    EXPECT_FALSE(store().has("Level1Score"));
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 2);
    EXPECT_TRUE(Log::contains("no ScoreTracker on this scene's HUD"));
}

TEST_F(ProgressionTest, AFinishedWorldStillOpensOnlyItsOwnButtons) {
    store().setInt("World1PlayerLevel", 46);
    load("Main");
    EXPECT_FALSE(locked(45));
    EXPECT_TRUE(locked(46));
    EXPECT_TRUE(locked(47));
}

TEST_F(ProgressionTest, ReturningFromALevelRebuildsTheLevelSelect) {
    load("Main");
    GameObject* firstHud = lm().HUD.get();
    complete(1, 400);
    EXPECT_FALSE(lm().playOnceMain);
    EXPECT_NE(lm().scoreTracker.get(), nullptr);
    load("Main");
    EXPECT_TRUE(lm().playOnceMain);
    EXPECT_NE(lm().HUD.get(), firstHud);
    EXPECT_EQ(store().getInt("Level1Score"), 400);
    EXPECT_FALSE(locked(2));
    EXPECT_TRUE(locked(3));
    EXPECT_EQ(marks(1), 2);
}

TEST_F(ProgressionTest, HomeReloadedFromHomeIsSetUpAgain) {
    load("Main");
    load("Main");
    EXPECT_TRUE(lm().playOnceMain);
    EXPECT_FALSE(at("HUD/LevelSelectScreen")->activeSelf());
    EXPECT_FALSE(locked(1));
}

TEST_F(ProgressionTest, ALaterCatalogueRemovesItselfAndTheFirstStays) {
    load("Main");
    LevelManager* first = engine.service<LevelManager>();
    level(7);
    load("7");
    EXPECT_EQ(engine.service<LevelManager>(), first);
    EXPECT_TRUE(first->object().m_kept);
    int catalogues = 0;
    for (GameObject* root : engine.roots())
        if (root->getComponent<LevelManager>()) ++catalogues;
    EXPECT_EQ(catalogues, 1);
}

TEST_F(ProgressionTest, ShowLevelSelectOpensOneWorldAndOnePage) {
    load("Main");
    struct Case {
        int code;
        int world;  // 0-based panel
        int page;   // index into levelPages
    } cases[] = {{32, 2, 7}, {21, 1, 3}, {11, 0, 0}, {13, 0, 2}, {33, 2, 8}};
    for (const Case& c : cases) {
        lm().ShowLevelSelect(c.code);
        EXPECT_TRUE(at("HUD/LevelSelectScreen")->activeSelf()) << c.code;
        for (int w = 0; w < 3; ++w) EXPECT_EQ(lm().worlds[w]->activeSelf(), w == c.world) << c.code;
        for (int p = 0; p < 9; ++p)
            EXPECT_EQ(lm().levelPages[p]->activeSelf(), p == c.page) << c.code;
    }
    // A tab shows another page of the shown world and leaves the others alone.
    lm().ShowPage(1);
    EXPECT_TRUE(lm().levelPages[6]->activeSelf());
    EXPECT_TRUE(lm().levelPages[8]->activeSelf());
    lm().HidePages();
    for (int p = 0; p < 9; ++p) EXPECT_FALSE(lm().levelPages[p]->activeSelf());
    // Codes that name no page change nothing.
    lm().ShowLevelSelect(40);
    lm().ShowLevelSelect(24);
    EXPECT_TRUE(lm().worlds[2]->activeSelf());
    EXPECT_TRUE(Log::contains("ShowLevelSelect(40) names no page"));
}

// The level select's tabs say where the player is: the shown page's tab is marked, and the tab
// of a page with no open level looks locked, from a new player's first visit on. Another tab
// moves the mark; a locked tab still shows its page of padlocks.
TEST_F(ProgressionTest, ThePageTabsMarkTheShownPageAndLookLockedWhereNothingIsOpen) {
    struct Case {
        const char* what;
        int w1, w2, w3;     // stored unlock counts
        int code;           // the page opened: 10 x world + page
        const char* locks;  // the world's three tabs, '#' locked, '.' open
    } cases[] = {
        {"a new player", 1, 0, 0, 11, ".##"},
        {"page 2 just opened", 16, 0, 0, 12, "..#"},
        {"the first level of page 3 open", 31, 0, 0, 13, "..."},
        {"world 2 opened by stars", 46, 1, 0, 21, ".##"},
        {"world 3 half done", 46, 46, 23, 32, "..#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store().setInt("World1PlayerLevel", c.w1);
        store().setInt("World2PlayerLevel", c.w2);
        store().setInt("World3PlayerLevel", c.w3);
        load("Main");
        lm().ShowLevelSelect(c.code);
        const std::string tabs =
            "HUD/LevelSelectScreen/Background/World" + std::to_string(c.code / 10) + "/Tabs/Tab";
        auto check = [&](int current) {
            for (int p = 1; p <= 3; ++p) {
                SCOPED_TRACE("tab " + std::to_string(p));
                GameObject* tab = at(tabs + std::to_string(p));
                ASSERT_TRUE(tab);
                EXPECT_EQ(tab->findChild("Current")->activeInHierarchy(), p == current);
                EXPECT_EQ(tab->findChild("Lock")->activeInHierarchy(), c.locks[p - 1] == '#');
            }
        };
        check(c.code % 10);
        // Another tab, as the home scene wires its press: the mark moves there.
        const int other = c.code % 10 == 2 ? 1 : 2;
        lm().HidePages();
        lm().ShowPage(other);
        check(other);
        EXPECT_TRUE(lm().levelPages[(c.code / 10 - 1) * 3 + other - 1]->activeSelf());
    }
}

TEST_F(ProgressionTest, AHomeSceneWithoutTheLevelSelectStillWritesTheFirstRun) {
    assets.scene("Main",
                 R"({"objects": [{"name": "LevelManager", "components": [{"type": "LevelManager"}]},
                                        {"name": "HUD", "components": [{"type": "Canvas"}]}]})");
    load("Main");
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 1);
    EXPECT_EQ(store().getString("ActiveChar"), "Beta");
    EXPECT_TRUE(Log::contains("has no HUD/LevelSelectScreen"));
}

}  // namespace
}  // namespace nl

namespace nl {
namespace {

// The placements of the two screens in the game's own "Main", with their button wiring.
std::string shippedScreens() {
    const nlohmann::json main = nlohmann::json::parse(test::readAsset("scenes/Main.json"));
    // The home pieces the wiring names: the scene flow and the walks on HUD, the home menu on
    // its first child.
    nlohmann::json hud = {
        {"name", "HUD"},
        {"components",
         {{{"type", "Canvas"}},
          {{"type", "LoadLevel"}},
          {{"type", "HomeNavigation"},
           {"fields",
            {{"worldSelectScreen", "HUD/WorldSelectScreen"},
             {"levelSelectScreen", "HUD/LevelSelectScreen"}}}}}},
        {"children",
         {{{"name", "MainMenuScreen"},
           {"components", {{{"type", "MainMenu"}, {"fields", {{"loadLevel", "HUD"}}}}}}}}}};
    for (const auto& o : main["objects"])
        if (o.value("name", "") == "HUD")
            for (const auto& c : o["children"])
                if (c.value("prefab", "") == "WorldSelectScreen" ||
                    c.value("prefab", "") == "LevelSelectScreen")
                    hud["children"].push_back(c);
    nlohmann::json scene = {
        {"objects",
         {{{"name", "LevelManager"}, {"components", {{{"type", "LevelManager"}}}}}, hud}}};
    return scene.dump();
}

TEST_F(ProgressionTest, EveryLevelButtonOfTheShippedHomeLoadsItsLevel) {
    assets.scene("Main", shippedScreens());
    for (const char* key : {"World1PlayerLevel", "World2PlayerLevel", "World3PlayerLevel"})
        store().setInt(key, 45);
    for (int n = 1; n <= 50; ++n)
        store().setInt("Level" + std::to_string(n) + "Score", 650);  // 150 stars
    load("Main");
    for (int n = 1; n <= 135; ++n) {
        const auto& calls = button(n)->getComponent<Button>()->onClick;
        ASSERT_EQ(calls.size(), 1u) << n;
        EXPECT_EQ(calls[0].method, "LoadNewLevel") << n;
        EXPECT_EQ(std::get<std::string>(calls[0].arg), std::to_string(n));
        EXPECT_TRUE(pressable(n)) << n;
    }
    // A few pressed for real, at the world and page boundaries.
    for (int n : {1, 15, 16, 45, 46, 90, 91, 135}) {
        level(n);
        button(n)->getComponent<Button>()->Click();
        engine.frame(1.0f / 60);
        EXPECT_EQ(engine.activeSceneName(), std::to_string(n));
        load("Main");
    }
    // Page entries open their page, tabs change it.
    GameObject* set = at("HUD/WorldSelectScreen/WorldsScrollView/Viewport/WorldsSet");
    ASSERT_EQ(set->childCount(), 10u);  // nine page entries, then the world-select cat
    EXPECT_EQ(set->child(9)->name(), "PlayerContainerPlayer");
    for (int i = 0; i < 9; ++i) {
        const auto& calls = set->child(i)->getComponent<Button>()->onClick;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(std::get<int>(calls[0].arg), 10 * (i / 3 + 1) + i % 3 + 1);
    }
    at("HUD/WorldSelectScreen")->setActive(true);    // as the computer opens it
    set->child(7)->getComponent<Button>()->Click();  // world 3, page 2: opened by the stars
    engine.frame(1.0f / 60);                         // no figure to walk: it opens at once
    EXPECT_TRUE(at("HUD/LevelSelectScreen")->activeSelf());
    EXPECT_TRUE(lm().levelPages[7]->activeSelf());
    at("HUD/LevelSelectScreen/Background/World3/Tabs/Tab3")->getComponent<Button>()->Click();
    EXPECT_TRUE(lm().levelPages[8]->activeSelf());
    // Home closes both screens and their pages.
    at("HUD/LevelSelectScreen/HomeButton")->getComponent<Button>()->Click();
    EXPECT_FALSE(at("HUD/LevelSelectScreen")->activeSelf());
    EXPECT_FALSE(at("HUD/WorldSelectScreen")->activeSelf());
    for (int p = 0; p < 9; ++p) EXPECT_FALSE(lm().levelPages[p]->activeSelf());
}

}  // namespace
}  // namespace nl
