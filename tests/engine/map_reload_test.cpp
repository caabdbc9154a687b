// F5 in the window: a map that cannot be played leaves the running level as it is and says why
// in the window; a map that plays takes the note away.
#include "engine/app/map_reload.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/app/map_note.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/ui.hpp"
#include "support.hpp"

namespace nl {
namespace {

class MapReloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        assets.scene("4", R"({"objects": [{"name": "Old"}]})");
        ASSERT_TRUE(engine.loadSceneNow("4"));
    }
    std::string note() {
        GameObject* n = mapNote(engine);
        GameObject* t = n ? n->findChild("Band/Text") : nullptr;
        return t ? t->getComponent<Text>()->text : std::string();
    }
    bool oldLevelRuns() { return engine.activeSceneName() == "4" && engine.find("Old"); }
    std::string shipped(const char* map) {
        return (std::filesystem::path(NL_SOURCE_DIR) / "levels" / "maps" / map).string();
    }

    test::QuietLog quiet;
    test::TempAssets assets;
    Engine engine;
};

TEST_F(MapReloadTest, AMapThatCannotBePlayedKeepsTheLevelAndSaysWhyInTheWindow) {
    struct Case {
        std::string map;
        std::string prepare;  // the map file's text, when the case writes one
        std::string said;
    } cases[] = {
        {"broken/4.tmj", "{", "level map error"},
        {"broken/4.tmj", "{", "did not convert; \"4\" stays"},
        {"broken/..", "", "is not named as a level scene"},
        // Converts, but the scene names pieces this asset folder lacks: the game refuses it.
        {shipped("4.tmj"), "", "Scene \"4\" refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map + " " + c.said);
        std::string map = c.map;
        if (!c.prepare.empty()) {
            std::filesystem::create_directories(assets.dir() / "broken");
            assets.write(map, c.prepare);
            map = (assets.dir() / map).string();
        }
        EXPECT_FALSE(reloadMap(engine, map));
        EXPECT_TRUE(oldLevelRuns());
        EXPECT_NE(note().find(c.said), std::string::npos) << note();
        GameObject* n = mapNote(engine);
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(n->m_kept);  // it stays over whatever is loaded next
        EXPECT_GT(n->getComponent<Canvas>()->sortOrder, 1000);
    }
    // One note at a time, however often F5 fails; a long line is wrapped at a space, the band
    // keeps the last rows.
    int notes = 0;
    for (GameObject* root : engine.roots()) notes += root->name() == "MapNote" ? 1 : 0;
    EXPECT_EQ(notes, 1);
    showMapNote(engine, {std::string(400, 'x'), "a", "b", "c", "d", "e"});
    EXPECT_EQ(note(), "b\nc\nd\ne");
    showMapNote(engine, {std::string(150, 'x') + " the fix"});
    EXPECT_EQ(note(), std::string(110, 'x') + "\n" + std::string(40, 'x') + " the fix");
    showMapNote(engine, {std::string(2000, 'y')});  // 18 full rows and 20: the last six
    std::string last;
    for (int r = 0; r < 5; ++r) last += std::string(110, 'y') + "\n";
    EXPECT_EQ(note(), last + std::string(20, 'y'));
}

TEST_F(MapReloadTest, AMapThatPlaysIsLoadedAndTheNoteGoes) {
    EXPECT_FALSE(reloadMap(engine, shipped("4.tmj")));  // no pieces yet: refused, said
    ASSERT_NE(mapNote(engine), nullptr);
    assets.copyGame();
    EXPECT_TRUE(reloadMap(engine, shipped("4.tmj")));
    engine.frame(1.0f / 60);
    EXPECT_EQ(engine.activeSceneName(), "4");
    EXPECT_EQ(engine.find("Old"), nullptr);
    EXPECT_NE(engine.find("Player"), nullptr);
    EXPECT_EQ(mapNote(engine), nullptr);
}

}  // namespace
}  // namespace nl
