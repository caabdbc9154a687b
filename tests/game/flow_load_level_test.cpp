#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/game_manager.hpp"
#include "game/flow/load_level.hpp"
#include "game/stats/player_canvas.hpp"
#include "support.hpp"

namespace nl {
namespace {

// Level scenes built from the game's own prefabs.
class LoadLevelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every prefab of the game: the scenes place the home's and the level's prefabs too.
        assets.copyGame({"Main"});
        // Levels that are started from or led to. There is no 136: two tests need that name to
        // have no scene.
        for (const char* n :
             {"7", "8", "12", "13", "45", "46", "50", "51", "90", "91", "100", "101", "135"})
            assets.scene(n, kLevel);
    }
    // A failed ASSERT returns from this helper only, so the calling test goes on after it; the
    // last log line, if there is one, tells why the scene was refused.
    void load(const std::string& scene) {
        ASSERT_TRUE(engine.loadSceneNow(scene))
            << (Log::lines().empty() ? "" : Log::lines().back());
        engine.frame(0.02f);
    }
    // Runs the frame in which a requested load happens, and the new scene's first frame.
    void settle() {
        engine.frame(0.02f);
        engine.frame(0.02f);
    }
    // Looked up afresh at each call, since a scene change brings a new HUD; a reference kept
    // across settle() would belong to the old one. The result is not checked for null, so a scene
    // with a HUD must be loaded first.
    LoadLevel& hud() { return *engine.find("HUD")->getComponent<LoadLevel>(); }
    // Finds inactive objects too, which the closed menus and dialogues need.
    GameObject* at(const std::string& path) { return engine.findIncludingHidden(path); }
    SaveStore& store() { return engine.store(); }

    static constexpr const char* kLevel =
        R"({"objects": [{"prefab": "Singletons"}, {"prefab": "LevelHUD"}]})";
    test::QuietLog quiet;
    test::TempAssets assets;
    // Declared last, so it is built after the temporary assets and destroyed before them.
    Engine engine;
};

TEST_F(LoadLevelTest, LevelNamesComeFromTheSceneName) {
    load("7");
    EXPECT_EQ(hud().currentLevel, 7);
    EXPECT_EQ(hud().currentLevelName, "7");
    EXPECT_EQ(hud().nextLevelName, "8");
    EXPECT_EQ(hud().pauseMenuScreen.get(), at("HUD/Pause Menu"));
    EXPECT_EQ(hud().pauseButton.get(), at("HUD/ControllerBar/PauseButton"));
    EXPECT_EQ(hud().gameManager.get(), engine.service<GameManager>());
    ASSERT_NE(hud().playerCanvas.get(), nullptr);
    EXPECT_EQ(hud().playerCanvas->object().name(), "PlayerCanvas");

    hud().ReplayLevel();
    settle();
    EXPECT_EQ(engine.activeSceneName(), "7");
    hud().LoadNextLevel();
    settle();
    EXPECT_EQ(engine.activeSceneName(), "8");
    EXPECT_EQ(hud().nextLevelName, "9");
    // The statistics object is made once and found afterwards.
    int canvases = 0;
    for (GameObject* r : engine.roots()) canvases += r->name() == "PlayerCanvas";
    EXPECT_EQ(canvases, 1);
}

TEST_F(LoadLevelTest, LoadsFromThePauseMenuLeaveTheGameRunning) {
    using Load = void (LoadLevel::*)();
    const std::pair<Load, const char*> loads[] = {{&LoadLevel::LoadMainMenu, "Main"},
                                                  {&LoadLevel::ReplayLevel, "12"},
                                                  {&LoadLevel::LoadNextLevel, "13"},
                                                  {&LoadLevel::LoadLevelAfterAd, "13"},
                                                  {&LoadLevel::RestartLevelAfterAd, "12"}};
    for (auto [op, target] : loads) {
        SCOPED_TRACE(target);
        load("12");
        hud().PauseGame();
        EXPECT_TRUE(at("HUD/Pause Menu")->activeSelf());
        EXPECT_EQ(engine.time().timeScale, 0);
        (hud().*op)();
        settle();
        EXPECT_EQ(engine.activeSceneName(), target);
        EXPECT_EQ(engine.time().timeScale, 1);
        EXPECT_FALSE(engine.service<GameManager>()->isPaused);
    }
    load("12");
    hud().LoadNewLevel("7");
    settle();
    EXPECT_EQ(engine.activeSceneName(), "7");
}

TEST_F(LoadLevelTest, PauseAndResume) {
    load("7");
    hud().PauseGame();
    EXPECT_TRUE(engine.service<GameManager>()->isPaused);
    EXPECT_FALSE(at("HUD/ControllerBar/PauseButton")->activeSelf());
    hud().ResumeGame();
    EXPECT_FALSE(engine.service<GameManager>()->isPaused);
    EXPECT_EQ(engine.time().timeScale, 1);
    EXPECT_FALSE(at("HUD/Pause Menu")->activeSelf());
    EXPECT_TRUE(at("HUD/ControllerBar/PauseButton")->activeSelf());
}

TEST_F(LoadLevelTest, ALifeFromTheAdvertButtonsBeforeTheLoad) {
    load("7");
    PlayerCanvas& stats = *engine.service<PlayerCanvas>();
    stats.lives = 9;
    stats.health = 1;
    hud().RestartLevelAfterAd();
    EXPECT_EQ(stats.GetLives(), 9);
    EXPECT_EQ(stats.GetHealth(), stats.GetMaxHealth());
    settle();
    stats.lives = 0;
    hud().LoadLevelAfterAd();
    EXPECT_EQ(stats.GetLives(), 1);
    settle();
    EXPECT_EQ(engine.activeSceneName(), "8");
}

TEST_F(LoadLevelTest, TheLastLevelLeadsHome) {
    load("135");
    EXPECT_EQ(hud().nextLevelName, "136");
    // Nothing is called 136, so this button turns to the home scene instead.
    hud().LoadNextLevel();
    settle();
    EXPECT_EQ(engine.activeSceneName(), "Main");
}

TEST_F(LoadLevelTest, AMissingSceneLeavesTheCurrentOne) {
    load("7");
    // Unlike LoadNextLevel after level 135, a direct request for a scene that does not exist has
    // no fallback to Main.
    hud().LoadNewLevel("136");
    settle();
    EXPECT_EQ(engine.activeSceneName(), "7");
    EXPECT_NE(engine.find("HUD"), nullptr);
}

TEST_F(LoadLevelTest, SkipDialogueNamesTheSkipsLeft) {
    store().setInt("Skip", 3);
    load("12");
    // Shown by hand, because the dialogue takes this screen's place and must give it back on
    // closing.
    at("HUD/LevelOverScreen")->setActive(true);
    hud().ShowSkipLevel();
    EXPECT_TRUE(at("HUD/SkipLevelConfirmation")->activeSelf());
    EXPECT_FALSE(at("HUD/LevelOverScreen")->activeSelf());
    EXPECT_EQ(at("HUD/SkipLevelConfirmation/SkipLevelText")->getComponent<Text>()->text,
              "Are you sure you want to use (1) Skip to skip this level?\n\nYou will have (2) "
              "Skips remaining.");
    hud().CloseSkipLevel();
    EXPECT_FALSE(at("HUD/SkipLevelConfirmation")->activeSelf());
    EXPECT_TRUE(at("HUD/LevelOverScreen")->activeSelf());
    // Opening and closing the dialogue costs nothing; the text's 2 is only the 3 owned less the 1
    // that would be used.
    EXPECT_EQ(store().getInt("Skip"), 3);
}

// In the game's levels the score tracker on "HUD" names the screens; the dialogue uses its
// choice (here deliberately other objects than the HUD's own names).
TEST_F(LoadLevelTest, SkipDialogueUsesTheScreensTheScoreTrackerNames) {
    assets.scene("20",
                 R"({"objects": [{"prefab": "Singletons"}, {"prefab": "LevelHUD", "components": [
        {"type": "ScoreTracker", "fields": {"levelOverScreen": "HUD/LevelOverScreen/GameOverScreen",
         "skipLevelConfirmation": "HUD/LevelOverScreen/LevelCompleteScreen",
         "skipLevelText": "HUD/LevelOverScreen/LevelScoreText"}}]}]})");
    store().setInt("Skip", 1);
    load("20");
    at("HUD/LevelOverScreen/GameOverScreen")->setActive(true);
    hud().ShowSkipLevel();
    EXPECT_TRUE(at("HUD/LevelOverScreen/LevelCompleteScreen")->activeSelf());
    EXPECT_FALSE(at("HUD/LevelOverScreen/GameOverScreen")->activeSelf());
    EXPECT_NE(
        at("HUD/LevelOverScreen/LevelScoreText")->getComponent<Text>()->text.find("(0) Skips"),
        std::string::npos);
    EXPECT_FALSE(at("HUD/SkipLevelConfirmation")->activeSelf());
}

TEST_F(LoadLevelTest, SkippingOpensTheNextLevelOfTheWorld) {
    struct Case {
        const char* level;
        const char* worldKey;  // the count that moves, or null
        const char* next;
    };
    // A count goes up by one and is not set from the level's number: level 50 moves
    // World2PlayerLevel from 12 to 13. Levels 45, 90 and 135 move no count but still cost a skip
    // and load a scene.
    const Case cases[] = {
        {"12", "World1PlayerLevel", "13"},   {"45", nullptr, "46"},
        {"50", "World2PlayerLevel", "51"},   {"90", nullptr, "91"},
        {"100", "World3PlayerLevel", "101"}, {"135", nullptr, "Main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        store().setInt("Skip", 3);
        // Reset for each case, since the store keeps the previous case's changes.
        for (const char* k : {"World1PlayerLevel", "World2PlayerLevel", "World3PlayerLevel"})
            store().setInt(k, 12);
        load(c.level);
        hud().ConfirmSkipLevel();
        EXPECT_EQ(store().getInt("Skip"), 2);
        // The null test comes first, so a case without a key never compares a string with null and
        // expects 12 for all three.
        for (const char* k : {"World1PlayerLevel", "World2PlayerLevel", "World3PlayerLevel"})
            EXPECT_EQ(store().getInt(k), c.worldKey && std::string(k) == c.worldKey ? 13 : 12) << k;
        settle();
        EXPECT_EQ(engine.activeSceneName(), c.next);
    }
}

// A skip in a run that never went home writes the first start's values it lacks, and only
// those: what was earned or worn before stays.
TEST_F(LoadLevelTest, ASkipBeforeTheHomeWasSeenKeepsWhatWasEarned) {
    store().setInt("Skip", 1);
    store().setInt("Coins", 120);
    store().setString("ActiveChar", "Gamma");
    load("12");
    hud().ConfirmSkipLevel();
    EXPECT_EQ(store().getInt("Coins"), 120);
    EXPECT_EQ(store().getString("ActiveChar"), "Gamma");
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 2);  // opened 1, and the skip opened one more
    EXPECT_EQ(store().getInt("World2PlayerLevel"), 0);
    EXPECT_EQ(store().getInt("MusicMuted"), 1);
    EXPECT_EQ(store().getInt("Beta"), 1);
}

TEST_F(LoadLevelTest, NoSkipIsSpentThatIsNotOwned) {
    // "Skip" is left unset and reads as 0, so confirming must change neither the scene nor this
    // count.
    store().setInt("World1PlayerLevel", 12);
    load("12");
    hud().ConfirmSkipLevel();
    settle();
    EXPECT_EQ(engine.activeSceneName(), "12");
    EXPECT_EQ(store().getInt("Skip"), 0);
    EXPECT_EQ(store().getInt("World1PlayerLevel"), 12);
}

TEST_F(LoadLevelTest, MuteIndicatorsFollowTheStoreOnlyWhileTheMenuIsOpen) {
    store().setInt("MusicMuted", 1);
    store().setInt("SFXMuted", 1);
    load("7");
    GameObject* music = at("HUD/Pause Menu/MuteMusicButton/MusicMuted");
    GameObject* sound = at("HUD/Pause Menu/MuteSoundButton/SoundMuted");
    hud().MuteMusic();
    EXPECT_EQ(store().getInt("MusicMuted"), -1);
    engine.frame(0.02f);
    EXPECT_FALSE(music->activeSelf());  // the menu is closed

    hud().PauseGame();
    engine.frame(0.02f);
    EXPECT_TRUE(music->activeSelf());
    EXPECT_FALSE(sound->activeSelf());
    hud().MuteSound();
    engine.frame(0.02f);
    EXPECT_TRUE(sound->activeSelf());
    EXPECT_EQ(store().getInt("SFXMuted"), -1);
    hud().MuteMusic();
    engine.frame(0.02f);
    EXPECT_FALSE(music->activeSelf());
    EXPECT_FALSE(engine.service<AudioManager>()->music->mute);
    EXPECT_TRUE(engine.service<AudioManager>()->sfx[3]->mute);
}

TEST_F(LoadLevelTest, HomeSceneUsesItsOptionsWindow) {
    store().setInt("World1PlayerLevel", 1);  // not a first run, which would reset the flags
    store().setInt("MusicMuted", -1);
    store().setInt("SFXMuted", 1);
    load("Main");
    EXPECT_TRUE(engine.screenMaySleep());
    GameObject* options = at("HUD/OptionsWindow");
    GameObject* music = at("HUD/OptionsWindow/MuteMusicButton/MusicMuted");
    // Kept for comparison, because the frame in load() may already have set the indicator.
    bool before = music->activeSelf();
    options->setActive(false);
    engine.frame(0.02f);
    EXPECT_EQ(music->activeSelf(), before);  // closed: left as it is
    options->setActive(true);
    engine.frame(0.02f);
    EXPECT_TRUE(music->activeSelf());
    EXPECT_FALSE(at("HUD/OptionsWindow/MuteSoundButton/SoundMuted")->activeSelf());
    // "Main" is not a level number, so no level name is taken from it.
    EXPECT_TRUE(hud().currentLevelName.empty());
}

}  // namespace
}  // namespace nl
