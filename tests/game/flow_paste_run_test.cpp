// "Paste run" on the desktop level select: the code (or the whole link) the player copied starts
// its level with that run as the ghost; any code that cannot be raced is said on the level select
// and changes nothing.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/load_level.hpp"
#include "game/level/ghost_run.hpp"
#include "game/level/run_link.hpp"
#include "support.hpp"

namespace nl {
namespace {

// Hands text to the home scene's paste handler through a clipboard the test controls, then checks
// the active scene, the "run" launch value, the note on the level select and the saved values. The
// handler sits on the HUD object, so the home scene has to be loaded before each paste. Every
// level gets this one small scene, because the tests only ask which scene became active.
constexpr const char* kLevel = R"({"objects": [{"prefab": "Singletons"}, {"prefab": "LevelHUD"}]})";

class PasteRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        assets.copyGame({"Main"});
        for (const char* n : {"1", "5", "46"}) assets.scene(n, kLevel);
        // The reader looks at the member each time it is called, so assigning clipboard is all it
        // takes to change what the next paste finds.
        engine.setClipboardReader([this] { return clipboard; });
        ASSERT_TRUE(engine.loadSceneNow("Main"));
        engine.frame(0.02f);
    }
    // A short run of level `n` as it is now.
    std::string runOf(int n, uint32_t version) {
        GhostRecorder r;
        const GhostPose pose{1, 2, 0, 0};
        r.add(0, pose);
        r.add(0.5f, pose);
        return *r.finish(n, version, 420, 1.0f, pose).toCode();
    }
    void paste(const std::string& text) {
        clipboard = text;
        engine.find("HUD")->getComponent<LoadLevel>()->PasteRun();
        engine.frame(0.02f);
        engine.frame(0.02f);
    }
    GameObject* note() { return engine.findIncludingHidden("HUD/LevelSelectScreen/PasteRunNote"); }

    // Members are built top down and destroyed bottom up, so quiet and assets exist before engine
    // and outlast it.
    test::QuietLog quiet;
    test::TempAssets assets;
    Engine engine;
    std::string clipboard;
};

TEST_F(PasteRunTest, APastedCodeOrLinkStartsItsLevelWithTheRunAsTheGhost) {
    for (const std::string& shape :
         {std::string("%"), std::string("  %\n"), std::string("https://example.org/play/#run=%")}) {
        SCOPED_TRACE(shape);
        // A round that worked leaves level 1 active, so the home scene is loaded again for the
        // next shape.
        ASSERT_TRUE(engine.loadSceneNow("Main"));
        engine.frame(0.02f);
        const std::string code = runOf(1, levelVersion(1));
        std::string pasted = shape;
        pasted.replace(pasted.find('%'), 1, code);
        paste(pasted);
        EXPECT_EQ(engine.activeSceneName(), "1");
        // The launch value must be the bare code, without the spaces, line break or link it was
        // pasted with.
        EXPECT_EQ(engine.launchValue("run"), code);
    }
}

TEST_F(PasteRunTest, ACodeThatCannotBeRacedIsSaidAndTouchesNothing) {
    const std::string good = runOf(1, levelVersion(1));
    const std::string unreadable = RunLink::kUnreadable;
    // Level 5 is said as 1 - 5 and level 46 as 2 - 1, so the first world holds 45 levels. XOR with
    // 1 flips the lowest bit of the current version, which cannot give the same number back.
    struct Case {
        const char* what;
        std::string pasted;
        std::string said;
    } cases[] = {
        {"an empty clipboard", "", unreadable},
        {"a message, not a code", "see you at 8", unreadable},
        {"cut short", good.substr(0, good.size() / 2), unreadable},
        {"oversized", std::string(GhostRun::kMaxCodeChars + 4, 'A'), unreadable},
        {"a level the game does not have", runOf(136, 1), unreadable},
        {"another version of the level", runOf(1, levelVersion(1) ^ 1),
         "This run was made on another version of level 1 - 1"},
        {"a level not open yet", runOf(5, levelVersion(5)), "Level 1 - 5 is not open yet"},
        {"a world not open yet", runOf(46, levelVersion(46)), "Level 2 - 1 is not open yet"},
    };
    // A copy taken once before the first case, so later writes to the store cannot change what
    // they are compared with.
    const auto before = engine.store().values();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paste(c.pasted);
        EXPECT_EQ(engine.activeSceneName(), "Main");
        ASSERT_NE(note(), nullptr);
        EXPECT_TRUE(note()->activeInHierarchy() || note()->activeSelf());
        EXPECT_EQ(note()->getComponent<Text>()->text, c.said);
        EXPECT_TRUE(engine.launchValue("run").empty());
        EXPECT_EQ(engine.store().values(), before);
    }
    // Opening the level select again takes the line away.
    engine.find("HUD")->getComponent<LoadLevel>()->ShowLevelSelect(11);
    // No frame runs in between, so ShowLevelSelect has to hide the note itself.
    EXPECT_FALSE(note()->activeSelf());
}

TEST_F(PasteRunTest, TheButtonIsOnTheDesktopLevelSelectOnly) {
    GameObject* button = engine.findIncludingHidden("HUD/LevelSelectScreen/PasteRunButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->activeSelf());
    const auto& calls = button->getComponent<Button>()->onClick;
    ASSERT_EQ(calls.size(), 1u);
    // The other tests call PasteRun directly; this check ties the real button to it.
    EXPECT_EQ(calls[0].method, "PasteRun");
    // The page opens a run sent as a link by itself: no paste there.
    engine.setLinkSharer([](const std::string&) {});
    ASSERT_TRUE(engine.loadSceneNow("Main"));
    engine.frame(0.02f);
    // Looked up again because the reload replaced the scene that the earlier pointer came from.
    EXPECT_FALSE(engine.findIncludingHidden("HUD/LevelSelectScreen/PasteRunButton")->activeSelf());
}

}  // namespace
}  // namespace nl
