/*
 * Passes requests to the advertising service, and shows a placement only when the service exists
 * and reports it ready. Interstitials first go through three checks: not the first launch, level 1
 * has a stored score, and enough time since the last one. onCreate settles the launch check from
 * the save store and onBegin starts the service. AdsBridge, apart from this, looks up the scene
 * flow and the TV under the HUD.
 */
#include "game/flow/ads_manager.hpp"

#include "engine/ads/ads.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/store/save_store.hpp"
#include "game/flow/load_level.hpp"
#include "game/flow/save_keys.hpp"

namespace nl {

NL_COMPONENT(AdsManager) {
    r.field("AndroidID", &AdsManager::AndroidID)
        .field("IOSID", &AdsManager::IOSID)
        .field("myPlacementId", &AdsManager::myPlacementId)
        .field("testMode", &AdsManager::testMode)
        .field("interstitialInterval", &AdsManager::interstitialInterval)
        .field("firstLaunch", &AdsManager::firstLaunch)
        .field("lastInterstitialAt", &AdsManager::lastInterstitialAt);
    r.method("ShowInterstitialAd", &AdsManager::ShowInterstitialAd)
        .method("ShowRewardedVideo", &AdsManager::ShowRewardedVideo)
        .method("hideBanner", &AdsManager::hideBanner)
        .method("showBanner", &AdsManager::showBanner);
    r.keptService();
}

NL_COMPONENT(AdsBridge) { r.field("loadLevel", &AdsBridge::loadLevel).field("tv", &AdsBridge::tv); }

AdsManager::AdsManager()
    : AndroidID(NL_ADS_GAME_ID), IOSID(NL_ADS_GAME_ID), testMode(NL_ADS_TEST_MODE) {}

namespace {
// The service's default placement: an interstitial.
constexpr const char* kDefaultPlacement = "";
}  // namespace

void AdsManager::ShowInterstitialAd() {
    // A new player first gets to know the game; after that, adverts come no closer together
    // than the interval.
    if (firstLaunch) {
        Log::line("Interstitial ad held back: this is the game's first launch.");
        return;
    }
    if (!engine().store().has(keys::levelScoreKey(1))) {
        Log::line("Interstitial ad held back: the first level has not been won yet.");
        return;
    }
    // Unscaled time keeps counting during a pause; PauseGame sets the time scale to 0 just before
    // it asks for an advert.
    const float now = static_cast<float>(time().unscaledTime);
    // A negative time means none was shown yet, so the first request skips the wait. With an
    // interval of 180 and the last one at 100, a request at 250 is held back and one at 280 goes
    // on.
    if (lastInterstitialAt >= 0 && now - lastInterstitialAt < interstitialInterval) {
        Log::line("Interstitial ad held back: the last one was shown less than " +
                  std::to_string(static_cast<int>(interstitialInterval)) + " seconds ago.");
        return;
    }
    AdService* ads = engine().service<AdService>();
    if (ads && ads->isReady(kDefaultPlacement)) {
        // Stamped only when an advert is shown, so a request that finds none ready does not start
        // a new wait.
        lastInterstitialAt = now;
        ads->show(kDefaultPlacement, [](AdResult) {});
        return;
    }
    Log::line("Interstitial ad not ready at the moment! Please try again later!");
}

void AdsManager::ShowRewardedVideo() {
    AdService* ads = engine().service<AdService>();
    // The pacing checks do not apply here, and lastInterstitialAt is left alone.
    if (ads && ads->isReady(myPlacementId)) {
        ads->show(myPlacementId, [](AdResult) {});
        return;
    }
    Log::line("Rewarded video is not ready at the moment! Please try again later!");
}

void AdsManager::hideBanner() {
    if (AdService* ads = engine().service<AdService>()) ads->hideBanner();
}

void AdsManager::showBanner() {}
// Read once, so firstLaunch keeps its value for the whole run even after a later save writes the
// mark.
void AdsManager::onCreate() {
    // The statistics mark the store at their first save, so a store without the mark has
    // never seen a session end.
    firstLaunch = engine().store().getInt(keys::kIsFirstStartup) != 1;
}
void AdsManager::onBegin() {
    if (AdService* ads = engine().service<AdService>()) ads->initialize(AndroidID, testMode);
}

void AdsBridge::onBegin() {
    if (GameObject* hud = engine().find("HUD")) {
        loadLevel = hud->getComponent<LoadLevel>();
        // Only the home scene is searched for the TV; in other scenes tv is left as it was.
        if (engine().activeSceneName() == "Main")
            if (GameObject* tvObject = hud->findChild("MainMenuScreen/TVObject"))
                tv = tvObject->getComponentByType("TV");
    }
}

}  // namespace nl
