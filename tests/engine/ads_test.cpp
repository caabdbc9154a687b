/*
 * Plays simulated adverts inside a real engine and checks when a placement is ready, what covers
 * the screen and which result reaches the caller. A small scene with one button filling the screen
 * lies under the advert, and its click count shows whether pointers got through. Each World builds
 * its own engine, initialises the adverts and collects the results; time moves only when a test
 * steps frames, so loading and the countdown are measured in simulated seconds. A placement has to
 * load before it can be shown, which is why most cases wait 1.05 s first.
 */
#include "engine/ads/ads.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "engine/app/script.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"
#include "support.hpp"

namespace nl {

// Counts the clicks that reach the game's button. The count is static, so it is shared by all
// engines in the process and World's constructor sets it back to zero.
class AdProbe : public Component {
  public:
    static inline int clicks = 0;
    void Clicked() { ++clicks; }
};
NL_COMPONENT(AdProbe) { r.method("Clicked", &AdProbe::Clicked); }

namespace {

// A game screen that is one big button: whatever reaches it while an advert shows is a leak.
constexpr const char* kGame = R"({"objects": [
  {"name": "Game", "components": [{"type": "Canvas", "fields": {"sortOrder": 100}}], "children": [
    {"name": "Under", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
      {"type": "Image"},
      {"type": "Button", "fields": {"onClick": [{"target": "Game/Under", "component": "AdProbe", "method": "Clicked"}]}},
      {"type": "AdProbe"}]}]}]})";

// One engine with pointer routing and the simulated service, initialised at time 0.
struct World {
    // The order of these members matters: the interface and advert services are built from the
    // engine, so it must be declared first.
    Engine engine;
    UiSystem& ui = engine.addService<UiSystem>(engine);
    SimulatedAds& ads = SimulatedAds::install(engine);
    std::vector<AdResult> results;

    World() {
        AdProbe::clicks = 0;
        EXPECT_TRUE(engine.loadSceneFromText("game", kGame, "game.json"));
        ads.initialize(adsGameId(), adsTestMode());
    }
    void wait(double seconds) {
        // Adding 0.5 rounds to the nearest whole frame, since the division may land just under an
        // integer: 0.55 s gives 11.5, cut to 11 frames of 0.05 s.
        for (int i = 0; i < static_cast<int>(seconds / 0.05 + 0.5); ++i) engine.frame(0.05f);
    }
    void show(const std::string& placement) {
        // The callback keeps a pointer to this World, so the World must stay where it is until the
        // advert has reported.
        ads.show(placement, [this](AdResult r) { results.push_back(r); });
    }
    void tap(Vec2 at) {
        engine.input().pointerEvent({PointerInput::Type::Press, 1, at});
        engine.input().pointerEvent({PointerInput::Type::Release, 1, at});
        // The frame makes a tap cost 0.05 s of advert time as well.
        engine.frame(0.05f);
    }
    void tap(const std::string& path) {
        auto at = controlLocator()(engine, path);
        // A failed assertion here leaves only this helper; the calling test runs on without the
        // tap.
        ASSERT_TRUE(at) << path;
        tap(*at);
    }
    std::string countdown() {
        GameObject* o = engine.find(std::string(SimulatedAds::kScreenName) + "/Countdown");
        // With no advert up the placeholder text makes a comparison fail instead of dereferencing
        // null.
        return o ? o->getComponent<Text>()->text : "(none)";
    }
};

class AdsTest : public ::testing::Test {
  protected:
    test::QuietLog quiet;
    test::TempAssets assets;
};

TEST_F(AdsTest, PlacementsLoadThenAnAdvertCoversTheScreenAndCountsDown) {
    World w;
    EXPECT_TRUE(w.ads.isInitialized());
    w.wait(0.5);
    EXPECT_FALSE(w.ads.isReady(SimulatedAds::kRewarded));
    w.wait(0.55);
    EXPECT_TRUE(w.ads.isReady(SimulatedAds::kRewarded));
    EXPECT_TRUE(w.ads.isReady(""));  // the default placement is the interstitial
    EXPECT_TRUE(w.ads.isReady(SimulatedAds::kInterstitial));

    w.show(SimulatedAds::kRewarded);
    EXPECT_TRUE(w.ads.isShowing());
    EXPECT_FALSE(w.ads.isReady(SimulatedAds::kRewarded));
    // This placement is loaded but not ready while another advert is up; it is ready again as soon
    // as that one ends, without a new load.
    EXPECT_FALSE(w.ads.isReady(SimulatedAds::kInterstitial));
    GameObject* screen = w.engine.find(SimulatedAds::kScreenName);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild("Title")->getComponent<Text>()->text, "TEST ADVERT");
    EXPECT_EQ(w.countdown(), "Ends in 5");

    // The game is paused underneath: the advert runs on unscaled time all the same.
    w.engine.time().timeScale = 0;
    w.wait(2.0);
    EXPECT_EQ(w.countdown(), "Ends in 3");
    w.tap(Vec2{640, 360});  // the panel takes pointers meant for the game below
    EXPECT_EQ(AdProbe::clicks, 0);

    // With the 2 s before and the tap's own frame this makes 5.05 s, one frame past the
    // five-second countdown.
    w.wait(3.0);
    EXPECT_EQ(w.results, std::vector<AdResult>{AdResult::Finished});
    EXPECT_FALSE(w.ads.isShowing());
    EXPECT_EQ(w.engine.find(SimulatedAds::kScreenName), nullptr);
    // The shown placement loads again; the other one stayed loaded.
    EXPECT_FALSE(w.ads.isReady(SimulatedAds::kRewarded));
    EXPECT_TRUE(w.ads.isReady(SimulatedAds::kInterstitial));
    // The time scale is still 0 here, so reloading must run on unscaled time too.
    w.wait(1.05);
    EXPECT_TRUE(w.ads.isReady(SimulatedAds::kRewarded));
    w.tap(Vec2{640, 360});
    EXPECT_EQ(AdProbe::clicks, 1);
    EXPECT_TRUE(Log::lines().empty());
}

TEST_F(AdsTest, EveryOutcomeReachesTheCallbackExactlyOnce) {
    using R = AdResult;
    struct Case {
        const char* name;
        std::function<void(World&)> run;
        std::vector<R> expected;
    } cases[] = {
        {"watched to the end",
         [](World& w) {
             w.wait(1.05);
             w.show("video");
             w.wait(5.05);
         },
         {R::Finished}},
        {"closed before the end",
         [](World& w) {
             w.wait(1.05);
             w.show(SimulatedAds::kRewarded);
             w.wait(1.0);
             w.tap(std::string(SimulatedAds::kScreenName) + "/Close");
         },
         {R::Skipped}},
        {"not loaded yet", [](World& w) { w.show(SimulatedAds::kRewarded); }, {R::Failed}},
        {"no such placement",
         [](World& w) {
             w.wait(1.05);
             w.show("banner");
         },
         {R::Failed}},
        {"forced to fail",
         [](World& w) {
             w.wait(1.05);
             w.ads.setNextResult(R::Failed);
             w.show("video");
         },
         {R::Failed}},
        {"forced to finish",
         [](World& w) {
             w.wait(1.05);
             w.ads.setNextResult(R::Finished);
             w.show("video");
             // One frame is enough for a forced result; the five-second countdown is not played.
             w.engine.frame(0.05f);
         },
         {R::Finished}},
        {"forced skip",
         [](World& w) {
             w.wait(1.05);
             w.ads.setNextResult(R::Skipped);
             w.show("video");
             w.engine.frame(0.05f);
         },
         {R::Skipped}},
        {"a second show while one is on screen fails; the first goes on",
         [](World& w) {
             w.wait(1.05);
             w.show("video");
             w.show(SimulatedAds::kRewarded);
             w.wait(5.05);
         },
         {R::Failed, R::Finished}},
    };
    for (const Case& c : cases) {
        World w;
        c.run(w);
        EXPECT_EQ(w.results, c.expected) << c.name;
        EXPECT_FALSE(w.ads.isShowing()) << c.name;
        // Seven seconds outlast a full countdown, so an advert still running unseen would add a
        // second result.
        w.wait(7.0);  // and nothing more arrives later
        EXPECT_EQ(w.results, c.expected) << c.name;
        EXPECT_EQ(w.engine.find(SimulatedAds::kScreenName), nullptr) << c.name;
        EXPECT_EQ(AdProbe::clicks, 0) << c.name;
    }
}

TEST_F(AdsTest, InitialisedOnceWithACheckedIdentifierAndAForcedFailureUsesTheAdvertUp) {
    World w;  // initialised with the build's identifier, which is well formed
    EXPECT_EQ(w.ads.gameId(), adsGameId());
    EXPECT_TRUE(Log::lines().empty());
    // The second call differs in both identifier and test mode, so the checks below would notice
    // if either were taken over.
    w.ads.initialize("1234567", !adsTestMode());
    EXPECT_EQ(w.ads.gameId(), adsGameId());
    EXPECT_EQ(w.ads.testMode(), adsTestMode());

    // A forced failure uses up the loaded advert; the placement loads again.
    w.wait(1.05);
    w.ads.setNextResult(AdResult::Failed);
    w.show("video");
    EXPECT_EQ(w.results, std::vector<AdResult>{AdResult::Failed});
    EXPECT_FALSE(w.ads.isReady("video"));
    EXPECT_TRUE(w.ads.isReady(SimulatedAds::kRewarded));
    w.wait(1.05);
    EXPECT_TRUE(w.ads.isReady("video"));

    // Built directly rather than through install, so the engine's registered service remains the
    // first one, as the last check confirms.
    SimulatedAds other(w.engine);
    other.initialize("12ab", true);
    EXPECT_TRUE(Log::contains("NL_ADS_GAME_ID"));
    EXPECT_EQ(SimulatedAds::of(w.engine), &w.ads);
}

}  // namespace
}  // namespace nl
