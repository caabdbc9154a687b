// Levels beyond the shipped 135 as data: a 46th level of world 1 in the catalogue file, and a
// folder of one's own level scenes (a level pack), played and saved.
#include <filesystem>

#include <gtest/gtest.h>

#include "catalogue_support.hpp"
#include "engine/core/log.hpp"
#include "game/catalogue/level_catalogue.hpp"
#include "game/flow/load_level.hpp"
#include "game/flow/save_keys.hpp"

namespace nl {
namespace {

using test::ProgressionTest;

// Level 136 closes world 1; world 2 and 3 as shipped.
constexpr const char* kCatalogue136 = R"({"worlds": [
    {"levels": [[1, 45], 136]}, {"levels": [[46, 90]]}, {"levels": [[91, 135]]}]})";

class LevelPackTest : public ProgressionTest {
  protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        assets.write("levels.json", kCatalogue136);
        pack("garden", {"1", "2"});
        LevelCatalogue::reload();
    }
    void TearDown() override { LevelCatalogue::reload(); }
    void pack(const std::string& name, std::initializer_list<const char*> maps) {
        std::filesystem::create_directories(assets.dir() / "packs" / name);
        for (const char* m : maps)
            assets.write("packs/" + name + "/" + m + ".json", test::kLevelScene);
    }
    void completeScene(const std::string& scene, float score) {
        load(scene);
        at("HUD")->getComponent<ScoreTracker>()->score = score;
        lm().CompleteScene(scene);
    }
    const LevelCatalogue& catalogue() { return LevelCatalogue::get(); }
};

TEST(LevelCatalogue, TheShippedFileIsTheThreeWorldsOf45) {
    std::string why;
    const auto read = LevelCatalogue::fromText(test::readAsset("levels.json"), why);
    ASSERT_TRUE(read) << why;
    const LevelCatalogue shipped = LevelCatalogue::shipped();
    ASSERT_EQ(read->levels().size(), 135u);
    ASSERT_EQ(read->worlds().size(), 3u);
    for (size_t i = 0; i < read->levels().size(); ++i) {
        const CatalogueLevel& a = read->levels()[i];
        const CatalogueLevel& b = shipped.levels()[i];
        EXPECT_EQ(a.scene, b.scene);
        EXPECT_EQ(a.world, b.world);
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(read->scoreKey(a), "Level" + std::to_string(i + 1) + "Score");
    }
    for (int w = 1; w <= 3; ++w) {
        EXPECT_EQ(read->worlds()[static_cast<size_t>(w - 1)].unlockKey,
                  "World" + std::to_string(w) + "PlayerLevel");
        EXPECT_EQ(read->worlds()[static_cast<size_t>(w - 1)].style, w);
    }
    EXPECT_EQ(read->nextScene(*read->numbered(45)), "46");
    EXPECT_EQ(read->nextScene(*read->numbered(90)), "91");
    EXPECT_EQ(read->nextScene(*read->numbered(135)), "Main");
}

TEST(LevelCatalogue, ABrokenFileIsRefusedWithItsReason) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"{", "parse"},
        {R"({"levels": [1]})", "no \"worlds\" list"},
        {R"({"worlds": []})", "no \"worlds\" list"},
        {R"({"worlds": [{"levels": 3}]})", "world 1 has no \"levels\" list"},
        {R"({"worlds": [{"levels": []}]})", "world 1 has no levels"},
        {R"({"worlds": [{"levels": [[1, 45]]}, {"levels": [45]}]})",
         "world 2 lists level 45, which is listed already"},
        {R"({"worlds": [{"levels": [0]}]})", "world 1 lists 0"},
        {R"({"worlds": [{"levels": ["7"]}]})", "world 1 lists \"7\""},
        {R"({"worlds": [{"levels": [[9, 3]]}]})", "world 1 lists [9,3]"},
        {R"({"worlds": [{"levels": [1.5]}]})", "world 1 lists 1.5"},
        {R"({"worlds": [{"levels": [[1, 2000]]}]})", "more than 999 levels"},
        {R"({"worlds": [{"levels": [1], "style": 4}]})", "\"style\""},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(LevelCatalogue::fromText(c.text, why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
}

TEST_F(LevelPackTest, ABrokenCatalogueFileLeavesTheShippedWorlds) {
    assets.write("levels.json", R"({"worlds": [{"levels": [1, 1]}]})");
    LevelCatalogue::reload();
    EXPECT_EQ(catalogue().numberedCount(), 135);
    EXPECT_TRUE(Log::contains("lists level 1, which is listed already"));
    EXPECT_TRUE(Log::contains("the game has its three worlds of 45 levels"));
}

TEST_F(LevelPackTest, Level136IsTheLastOfWorldOneAndKeepsItsOwnKeys) {
    const CatalogueLevel* l = catalogue().numbered(136);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->world, 1);
    EXPECT_EQ(l->position, 46);
    EXPECT_EQ(catalogue().nextScene(*catalogue().numbered(45)), "136");
    EXPECT_EQ(catalogue().nextScene(*l), "46");

    // The save takes world 1's count up to 47 (all 46 done) and level 136's score.
    ASSERT_TRUE(keys::ruleFor("World1PlayerLevel"));
    EXPECT_EQ(keys::ruleFor("World1PlayerLevel")->max, 47);
    EXPECT_EQ(keys::ruleFor("World2PlayerLevel")->max, 46);
    EXPECT_TRUE(keys::ruleFor("Level136Score"));
    EXPECT_FALSE(keys::ruleFor("Level137Score"));

    store().setInt("World1PlayerLevel", 45);
    complete(45, 300);
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 46);  // opens 136, not world 2
    level(136);
    load("136");
    EXPECT_EQ(at("HUD")->getComponent<ScoreTracker>()->worldNumber, 1);
    EXPECT_EQ(at("HUD")->getComponent<ScoreTracker>()->levelNumber, 46);
    complete(136, 420);
    EXPECT_EQ(store().getInt("Level136Score"), 420);
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 47);
    EXPECT_EQ(store().getInt("World2PlayerLevel"), 0);
    // The shipped levels keep their keys.
    EXPECT_EQ(store().getInt("Level45Score"), 300);
}

TEST_F(LevelPackTest, APackIsAWorldOfItsOwnPlayedAndSavedUnderItsName) {
    ASSERT_EQ(catalogue().worlds().size(), 4u);
    const CatalogueWorld& garden = catalogue().worlds()[3];
    EXPECT_EQ(garden.pack, "garden");
    ASSERT_EQ(garden.levels.size(), 2u);
    const CatalogueLevel* first = catalogue().find("garden:1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->number, 0);
    EXPECT_EQ(catalogue().scoreKey(*first), "Pack.garden.1.Score");
    EXPECT_EQ(catalogue().ghostKey(*first), "");
    EXPECT_EQ(catalogue().nextScene(*first), "garden:2");
    EXPECT_EQ(catalogue().nextScene(*catalogue().find("garden:2")), "Main");
    // The numbered road still ends at home, never in a pack.
    EXPECT_EQ(catalogue().nextScene(*catalogue().numbered(135)), "Main");

    // Its scenes load from its folder; its first level is open without stars.
    completeScene("garden:1", 510);
    EXPECT_EQ(engine.activeSceneName(), "garden:1");
    EXPECT_EQ(store().getInt("Pack.garden.1.Score"), 510);
    EXPECT_EQ(store().getInt("Pack.garden.Open"), 2);
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 1);
    EXPECT_FALSE(store().has("Level0Score"));
    EXPECT_EQ(engine.find("HUD")->getComponent<ScoreTracker>()->levelNumber, 1);
    EXPECT_TRUE(keys::ruleFor("Pack.garden.1.Score"));
    EXPECT_EQ(keys::ruleFor("Pack.garden.Open")->max, 3);

    completeScene("garden:2", 300);
    EXPECT_EQ(store().getInt("Pack.garden.2.Score"), 300);
    EXPECT_EQ(store().getInt("Pack.garden.Open"), 3);
    completeScene("garden:1", 200);  // a worse replay keeps the best
    EXPECT_EQ(store().getInt("Pack.garden.1.Score"), 510);
    EXPECT_EQ(store().getInt("Pack.garden.Open"), 3);
}

TEST_F(LevelPackTest, ABrokenPackIsSkippedWithALineAndTheOthersStay) {
    namespace fs = std::filesystem;
    pack("my.pack", {"1"});        // a name that could reach into another's keys
    pack("empty", {});             // nothing to play
    pack("spaces", {"1", "a b"});  // a map name that is no plain name
    pack(std::string(41, 'x'), {"1"});
    pack("notscenes", {"1"});
    assets.write("packs/notscenes/1.json", "{\"objects\": ");
    pack("notscenes2", {"1"});
    assets.write("packs/notscenes2/1.json", "[1, 2]");
    fs::create_directories(assets.dir() / "packs" / "linked");
    fs::create_symlink(assets.dir() / "scenes" / "Main.json",
                       assets.dir() / "packs" / "linked" / "1.json");
    LevelCatalogue::reload();
    ASSERT_EQ(catalogue().worlds().size(), 4u);
    EXPECT_EQ(catalogue().worlds()[3].pack, "garden");
    for (const char* said :
         {"\"my.pack\" skipped", "\"empty\" skipped: it holds 0 level scenes",
          "\"spaces\" skipped: a b.json", "\"linked\" skipped: 1.json", "xxxxxxxxxx\" skipped",
          "\"notscenes\" skipped: 1.json is not a level scene",
          "\"notscenes2\" skipped: 1.json is not a level scene (no \"objects\""})
        EXPECT_TRUE(Log::contains(said)) << said;
    // A scene name that names no pack level never reads a file outside the scenes folder.
    EXPECT_FALSE(engine.loadSceneNow("my.pack:1"));
    EXPECT_FALSE(engine.loadSceneNow("garden:../../scenes/Main"));
}

TEST(LevelCatalogue, PlainNames) {
    for (const char* good : {"a", "garden", "Pack-2_b", "0"})
        EXPECT_TRUE(LevelCatalogue::isPlainName(good));
    for (const char* bad : {"", ".", "..", "a.b", "a/b", "a\\b", "a:b", "a b", "é"})
        EXPECT_FALSE(LevelCatalogue::isPlainName(bad)) << bad;
}

}  // namespace
}  // namespace nl

namespace nl {
namespace {

// The level select: the shipped panels as they are, and pages of their own for the levels they
// have no button for, reached by "More levels".
TEST_F(LevelPackTest, TheLevelSelectShowsLevel136AndThePackOnPagesOfTheirOwn) {
    store().setInt("World1PlayerLevel", 47);
    store().setInt("Level136Score", 700);
    store().setInt("Pack.garden.1.Score", 400);
    load("Main");
    const std::string extras = "HUD/LevelSelectScreen/Background/Extras1";
    ASSERT_NE(at(extras), nullptr);
    EXPECT_EQ(at("HUD/LevelSelectScreen/Background/Extras2"), nullptr);
    EXPECT_FALSE(at(extras)->activeSelf());
    GameObject* more = at("HUD/LevelSelectScreen/MoreLevelsButton");
    ASSERT_NE(more, nullptr);
    const auto& way = more->getComponent<Button>()->onClick;
    ASSERT_EQ(way.size(), 1u);
    EXPECT_EQ(way[0].method, "ShowLevelSelect");
    EXPECT_EQ(std::get<int>(way[0].arg), 41);

    struct Slot {
        std::string page, button;
        std::string scene;  // empty: no level in this slot, the button is hidden
        bool open;
        int stars;
    } slots[] = {
        {"Page1", "Level136", "136", true, 3},
        {"Page2", "Level1", "garden:1", true, 2},
        {"Page2", "Level2", "garden:2", false, 0},
    };
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.page + "/" + s.button);
        GameObject* b = at(extras + "/" + s.page + "/Levels/" + s.button);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->activeSelf());
        const auto& calls = b->getComponent<Button>()->onClick;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, "LoadNewLevel");
        EXPECT_EQ(std::get<std::string>(calls[0].arg), s.scene);
        EXPECT_EQ(b->getComponent<Button>()->interactable, s.open);
        EXPECT_EQ(b->findChild("Lock")->activeSelf(), !s.open);
        int shown = 0;
        for (auto& m : b->findChild("Stars")->children()) shown += m->activeSelf() ? 1 : 0;
        EXPECT_EQ(shown, s.stars);
    }
    auto text = [&](const std::string& path) {
        return at(extras + "/" + path)->getComponent<Text>()->text;
    };
    EXPECT_EQ(text("Title"), "More levels");
    EXPECT_EQ(text("Page1/Title"), "World 1, more");
    EXPECT_EQ(text("Page2/Title"), "garden");
    EXPECT_EQ(text("Page1/StarCount/Text"), "3/3");
    EXPECT_EQ(text("Page2/StarCount/Text"), "2/6");
    EXPECT_EQ(text("Page1/Levels/Level136/Face/Number"), "136");
    // Only the slots with a level show; a page without levels has no tab.
    int shownSlots = 0;
    for (auto& b : at(extras + "/Page2/Levels")->children()) shownSlots += b->activeSelf() ? 1 : 0;
    EXPECT_EQ(shownSlots, 2);
    EXPECT_FALSE(at(extras + "/Tabs/Tab3")->activeSelf());

    // Paging: "More levels" opens the first page; the tabs change it.
    lm().ShowLevelSelect(41);
    EXPECT_TRUE(at(extras)->activeSelf());
    EXPECT_TRUE(at(extras + "/Page1")->activeSelf());
    EXPECT_FALSE(at(extras + "/Page2")->activeSelf());
    EXPECT_FALSE(at("HUD/LevelSelectScreen/Background/World1")->activeSelf());
    EXPECT_FALSE(more->activeSelf());
    EXPECT_TRUE(at(extras + "/Tabs/Tab1/Current")->activeSelf());
    lm().HidePages();
    lm().ShowPage(2);
    EXPECT_TRUE(at(extras + "/Page2")->activeSelf());
    EXPECT_FALSE(at(extras + "/Page1")->activeSelf());
    EXPECT_TRUE(at(extras + "/Tabs/Tab2/Current")->activeSelf());
    lm().ShowPage(3);  // no such page here
    EXPECT_FALSE(at(extras + "/Page3")->activeSelf());
    lm().ShowLevelSelect(42);
    EXPECT_TRUE(at(extras + "/Page2")->activeSelf());
    lm().ShowLevelSelect(51);  // no second extras panel
    EXPECT_TRUE(Log::contains("ShowLevelSelect(51) names no page"));
    // Back on a shipped world, the way in is there again.
    lm().ShowLevelSelect(11);
    EXPECT_FALSE(at(extras)->activeSelf());
    EXPECT_TRUE(more->activeSelf());
}

TEST_F(ProgressionTest, TheShippedLevelSelectHasNoExtraPages) {
    load("Main");
    EXPECT_EQ(at("HUD/LevelSelectScreen/Background/Extras1"), nullptr);
    EXPECT_EQ(at("HUD/LevelSelectScreen/MoreLevelsButton"), nullptr);
}

}  // namespace
}  // namespace nl

namespace nl {
namespace {

// A world of one's own after the third has no star quota: it opens when the world before it is
// done, on that win or at home for a save that was done before the world was added.
TEST_F(LevelPackTest, AWorldOfItsOwnOpensWhenTheWorldBeforeItIsDone) {
    assets.write("levels.json", R"({"worlds": [{"levels": [[1, 45]]}, {"levels": [[46, 90]]},
        {"levels": [[91, 135]]}, {"levels": [136, 137], "style": 2}]})");
    LevelCatalogue::reload();
    ASSERT_EQ(catalogue().numberedWorlds(), 4);
    EXPECT_EQ(catalogue().worlds()[3].unlockKey, "World4PlayerLevel");
    EXPECT_EQ(catalogue().nextScene(*catalogue().numbered(135)), "136");

    store().setInt("World3PlayerLevel", 45);
    complete(134, 300);
    EXPECT_EQ(store().getInt("World4PlayerLevel"), 0);  // world 3 not done yet
    complete(135, 300);
    EXPECT_EQ(store().getInt("World3PlayerLevel"), 46);
    EXPECT_EQ(store().getInt("World4PlayerLevel"), 1);

    store().remove("World4PlayerLevel");  // a save done before the world came
    load("Main");
    EXPECT_EQ(store().getInt("World4PlayerLevel"), 1);
    const std::string page = "HUD/LevelSelectScreen/Background/Extras1/Page1";
    EXPECT_EQ(at(page + "/Title")->getComponent<Text>()->text, "World 4");
    EXPECT_TRUE(at(page + "/Levels/Level136")->getComponent<Button>()->interactable);
    EXPECT_FALSE(at(page + "/Levels/Level137")->getComponent<Button>()->interactable);
    level(136);
    load("136");
    // It plays with the music and coin worth of the world it names as its style.
    EXPECT_EQ(at("HUD")->getComponent<ScoreTracker>()->worldNumber, 4);
    EXPECT_EQ(at("HUD")->getComponent<ScoreTracker>()->coinExpValue, 2);
}

}  // namespace
}  // namespace nl
