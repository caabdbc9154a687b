#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/ads/ads.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "game/flow/ads_manager.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/game_manager.hpp"
#include "game/flow/load_level.hpp"
#include "game/select/level_manager.hpp"
#include "game/stats/player_canvas.hpp"
#include "support.hpp"

namespace nl {
namespace {

// An advertising service that records what the game asks of it.
class FakeAds : public AdService {
  public:
    // While false, a request ends at the readiness question and no show is recorded.
    bool ready = false;
    // Requests in the order made, as a verb and its argument. An empty placement leaves a trailing
    // space, hence the "ready? " and "show " the tests look for.
    std::vector<std::string> calls;
    void initialize(const std::string& id, bool test) override {
        calls.push_back("init " + id + (test ? " test" : ""));
    }
    bool isInitialized() const override { return true; }
    bool isReady(const std::string& p) const override {
        // The interface makes this query const, yet the question itself must be recorded: the
        // tests tell a request that was refused early from one that reached the service.
        const_cast<FakeAds*>(this)->calls.push_back("ready? " + p);
        return ready;
    }
    void show(const std::string& p, std::function<void(AdResult)> done) override {
        calls.push_back("show " + p);
        // Reports the result before returning, so an advert is over at once and isShowing can stay
        // false.
        done(AdResult::Finished);
    }
    bool isShowing() const override { return false; }
    void hideBanner() override { calls.push_back("hide banner"); }
};

// The game's own prefabs, with small level scenes around them.
class GameFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every prefab of the game: the scenes place the home's and the level's prefabs too.
        assets.copyGame({"Main"});
        for (const char* n : {"7", "8", "9"}) assets.scene(n, kLevel);
        auto fake = std::make_unique<FakeAds>();
        ads = fake.get();
        engine.addService(typeid(AdService), std::move(fake));
    }
    void load(const std::string& scene) {
        ASSERT_TRUE(engine.loadSceneNow(scene))
            << (Log::lines().empty() ? "" : Log::lines().back());
        engine.frame(0.02f);
    }
    GameManager& gm() { return *engine.service<GameManager>(); }
    // A store from an earlier session of a player who has won the first level.
    void returningPlayer() {
        engine.store().setInt("isFirstStartup", 1);
        engine.store().setInt("Level1Score", 1200);
    }
    LoadLevel& hud() { return *engine.find("HUD")->getComponent<LoadLevel>(); }
    GameObject* at(const std::string& path) { return engine.findIncludingHidden(path); }

    static constexpr const char* kLevel =
        R"({"objects": [{"prefab": "Singletons"}, {"prefab": "LevelHUD"}]})";
    // Members are destroyed in reverse order, so the engine goes before the assets and the log
    // guard it runs with.
    test::QuietLog quiet;
    test::TempAssets assets;
    Engine engine;
    FakeAds* ads = nullptr;
};

TEST_F(GameFlowTest, SingletonsAreKeptAndASecondSetRemovesItself) {
    load("7");
    GameManager* first = engine.service<GameManager>();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(engine.service<AudioManager>(), nullptr);
    ASSERT_NE(engine.service<AdsManager>(), nullptr);
    EXPECT_EQ(first->object().name(), "GameManager");
    EXPECT_EQ(engine.service<AudioManager>()->object().name(), "AudioManager");
    EXPECT_EQ(ads->calls, std::vector<std::string>{"init 0000000 test"});
    first->coinCounter = 12;
    first->isLevelComplete = true;

    load("8");  // carries its own managers
    EXPECT_EQ(engine.service<GameManager>(), first);
    EXPECT_EQ(engine.find("GameManager")->getComponent<GameManager>(), first);
    EXPECT_EQ(first->coinCounter, 12);
    EXPECT_TRUE(first->isLevelComplete);
    int managers = 0;
    for (GameObject* r : engine.roots())
        managers += r->name() == "GameManager" || r->name() == "AudioManager";
    EXPECT_EQ(managers, 2);
    EXPECT_EQ(ads->calls.size(), 1u);  // the service is initialised once
}

// Two games side by side in one process, as tests and tools run them: each has managers and
// statistics of its own, and what one game does is never seen by the other.
TEST_F(GameFlowTest, TwoGamesSideBySideEachKeepTheirOwnManagers) {
    load("7");
    Engine other;
    other.addService(typeid(AdService), std::make_unique<FakeAds>());
    ASSERT_TRUE(other.loadSceneNow("7"));
    other.frame(0.02f);
    const auto services = [](Engine& e) {
        return std::vector<const Component*>{e.service<GameManager>(), e.service<AudioManager>(),
                                             e.service<AdsManager>(), e.service<LevelManager>(),
                                             e.service<PlayerCanvas>()};
    };
    const auto mine = services(engine), theirs = services(other);
    for (size_t i = 0; i < mine.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(mine[i], nullptr);
        ASSERT_NE(theirs[i], nullptr);
        EXPECT_NE(mine[i], theirs[i]);
        EXPECT_EQ(&mine[i]->object().engine(), &engine);
        EXPECT_EQ(&theirs[i]->object().engine(), &other);
    }
    gm().coinCounter = 12;
    engine.service<PlayerCanvas>()->lives = 3;
    load("8");
    EXPECT_EQ(engine.service<PlayerCanvas>()->lives, 3);
    EXPECT_EQ(other.service<GameManager>()->coinCounter, 0);
    EXPECT_EQ(other.service<PlayerCanvas>()->lives, other.service<PlayerCanvas>()->maxLives);
}

TEST_F(GameFlowTest, PauseStopsTimeAndEffectsAndAsksForAnAdvertEveryTime) {
    returningPlayer();
    load("7");
    AudioManager& audio = *engine.service<AudioManager>();
    audio.musicLevels = {"home", "world1", "world2"};
    audio.PlayOnce("coin");
    audio.PlayLoop("ticking");
    engine.frame(0.02f);
    ads->calls.clear();

    gm().PauseGame();
    gm().PauseGame();
    EXPECT_TRUE(gm().isPaused);
    EXPECT_EQ(engine.time().timeScale, 0);
    EXPECT_TRUE(engine.screenMaySleep());
    EXPECT_TRUE(audio.sfx[0]->isPaused());
    EXPECT_TRUE(audio.sfx[9]->isPaused());
    EXPECT_FALSE(audio.music->isPaused());
    EXPECT_EQ(std::count(ads->calls.begin(), ads->calls.end(), "ready? "), 2);
    int lines = 0;
    for (auto& l : Log::lines())
        lines += l == "Interstitial ad not ready at the moment! Please try again later!";
    EXPECT_EQ(lines, 2);

    ads->ready = true;
    gm().PauseGame();
    EXPECT_EQ(ads->calls.back(), "show ");
    gm().PauseGame();  // one advert is enough for a while
    EXPECT_EQ(std::count(ads->calls.begin(), ads->calls.end(), "show "), 1);

    gm().UnpauseGame();
    EXPECT_FALSE(gm().isPaused);
    EXPECT_EQ(engine.time().timeScale, 1);
    EXPECT_FALSE(engine.screenMaySleep());
    EXPECT_TRUE(audio.sfx[0]->isPlaying());
    EXPECT_TRUE(audio.sfx[9]->isPlaying());
}

TEST_F(GameFlowTest, AppPauseInALevelPausesItAndSavesTheStatistics) {
    returningPlayer();
    load("7");
    PlayerCanvas& stats = *engine.service<PlayerCanvas>();
    stats.lives = 4;
    engine.appPause(true);
    EXPECT_TRUE(gm().isPaused);
    EXPECT_EQ(engine.time().timeScale, 0);
    EXPECT_TRUE(at("HUD/Pause Menu")->activeSelf());
    EXPECT_FALSE(at("HUD/ControllerBar/PauseButton")->activeSelf());
    EXPECT_EQ(engine.store().getInt("isFirstStartup"), 1);
    EXPECT_EQ(engine.store().getInt("PlayerLives"), 4);
    EXPECT_TRUE(Log::contains("Interstitial ad not ready"));

    engine.appPause(false);  // back in the game: still paused until the player resumes
    engine.frame(0.02f);
    EXPECT_TRUE(gm().isPaused);
    EXPECT_EQ(engine.time().timeScale, 0);
}

// On a result screen the level already holds still and the screen's own controls lead on; a
// pause menu opened under it could never be reached or closed.
TEST_F(GameFlowTest, AnAppPauseOnAResultScreenSavesButOpensNoPauseMenu) {
    for (bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "level complete" : "level over");
        load("7");
        (complete ? gm().isLevelComplete : gm().isLevelOver) = true;
        engine.service<PlayerCanvas>()->lives = complete ? 6 : 0;
        engine.appPause(true);
        engine.frame(0.02f);
        EXPECT_FALSE(at("HUD/Pause Menu")->activeSelf());
        EXPECT_FALSE(gm().isPaused);
        EXPECT_EQ(engine.store().getInt("PlayerLives"), complete ? 6 : 0);
        engine.appPause(false);
        engine.frame(0.02f);
        EXPECT_FALSE(at("HUD/Pause Menu")->activeSelf());
    }
}

// The screen stays awake while a level is played, also after the home (which leaves it to
// the device) was visited; the pause menu and the result screens leave it to the device.
TEST_F(GameFlowTest, TheScreenStaysAwakeDuringPlayAfterAVisitHome) {
    load("Main");
    EXPECT_TRUE(engine.screenMaySleep());
    load("7");
    engine.frame(0.02f);
    EXPECT_FALSE(engine.screenMaySleep());
    struct Step {
        const char* what;
        std::function<void()> act;
        bool maySleep;
    } steps[] = {
        {"pause menu", [&] { hud().PauseGame(); }, true},
        {"resumed", [&] { hud().ResumeGame(); }, false},
        {"level complete", [&] { gm().isLevelComplete = true; }, true},
        {"the next level",
         [&] {
             // The flag lives in the kept GameManager, so loading the next level alone would leave
             // it set.
             gm().isLevelComplete = false;  // as the level's cat does when it starts
             load("8");
         },
         false},
        {"home again", [&] { load("Main"); }, true},
        {"and a level", [&] { load("9"); }, false},
    };
    // The steps build on one another and must run in this order. The frame after each lets the
    // components react, since setting a flag does nothing to the engine by itself.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        engine.frame(0.02f);
        EXPECT_EQ(engine.screenMaySleep(), s.maySleep);
    }
}

TEST_F(GameFlowTest, AppPauseAtHomeSavesWithoutPausing) {
    load("Main");
    engine.service<PlayerCanvas>()->lives = 3;
    engine.appPause(true);
    EXPECT_FALSE(gm().isPaused);
    EXPECT_EQ(engine.time().timeScale, 1);
    EXPECT_EQ(engine.store().getInt("isFirstStartup"), 1);
    EXPECT_EQ(engine.store().getInt("PlayerLives"), 3);
}

TEST_F(GameFlowTest, AdvertsAskTheServiceForTheirPlacements) {
    load("Main");
    AdsManager& am = *engine.service<AdsManager>();
    ads->calls.clear();
    am.ShowRewardedVideo();
    EXPECT_TRUE(
        Log::contains("Rewarded video is not ready at the moment! Please try again later!"));
    ads->ready = true;
    am.ShowRewardedVideo();
    am.hideBanner();
    am.showBanner();
    const std::vector<std::string> expected = {"ready? rewardedVideo", "ready? rewardedVideo",
                                               "show rewardedVideo", "hide banner"};
    EXPECT_EQ(ads->calls, expected);
}

// Interstitials come only to a player who knows the game, and not too often; the rewarded
// advert the player asks for is never held back.
TEST_F(GameFlowTest, InterstitialsArePacedAndRewardedAdvertsAreNot) {
    struct Case {
        const char* name;
        bool earlierSession, wonLevel1;
        const char* heldBack;  // the log line's ending, or null when the advert shows
    } cases[] = {
        {"first launch", false, true, "this is the game's first launch."},
        {"first level not won", true, false, "the first level has not been won yet."},
        {"returning player", true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        auto fake = std::make_unique<FakeAds>();
        FakeAds* service = fake.get();
        service->ready = true;
        e.addService(typeid(AdService), std::move(fake));
        if (c.earlierSession) e.store().setInt("isFirstStartup", 1);
        if (c.wonLevel1) e.store().setInt("Level1Score", 900);
        ASSERT_TRUE(e.loadSceneNow("7"));
        e.frame(0.02f);
        AdsManager& am = *e.service<AdsManager>();
        am.interstitialInterval = 2;
        service->calls.clear();
        Log::clear();

        am.ShowInterstitialAd();
        const auto shows = [&] {
            return std::count(service->calls.begin(), service->calls.end(), "show ");
        };
        if (c.heldBack) {
            EXPECT_EQ(shows(), 0);
            EXPECT_TRUE(service->calls.empty()) << "a held-back advert asks the service nothing";
            EXPECT_TRUE(Log::contains(std::string("Interstitial ad held back: ") + c.heldBack));
        } else {
            EXPECT_EQ(shows(), 1);
            for (int i = 0; i < 50; ++i) e.frame(0.02f);  // one second later: too soon
            am.ShowInterstitialAd();
            EXPECT_EQ(shows(), 1);
            EXPECT_TRUE(Log::contains("the last one was shown less than 2 seconds ago"));
            for (int i = 0; i < 60; ++i) e.frame(0.02f);  // past the interval
            am.ShowInterstitialAd();
            EXPECT_EQ(shows(), 2);
        }
        service->calls.clear();
        am.ShowRewardedVideo();
        EXPECT_EQ(service->calls.back(), "show rewardedVideo");
    }
}

}  // namespace
}  // namespace nl
