#include "game/flow/ads_manager.hpp"

#include "engine/ads/ads.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "game/flow/load_level.hpp"

namespace nl {

NL_COMPONENT(AdsManager) {
    r.field("AndroidID", &AdsManager::AndroidID)
        .field("IOSID", &AdsManager::IOSID)
        .field("myPlacementId", &AdsManager::myPlacementId)
        .field("testMode", &AdsManager::testMode);
    r.method("ShowInterstitialAd", &AdsManager::ShowInterstitialAd)
        .method("ShowRewardedVideo", &AdsManager::ShowRewardedVideo)
        .method("hideBanner", &AdsManager::hideBanner)
        .method("showBanner", &AdsManager::showBanner);
}

NL_COMPONENT(AdsBridge) { r.field("loadLevel", &AdsBridge::loadLevel).field("tv", &AdsBridge::tv); }

AdsManager::AdsManager()
    : AndroidID(NL_ADS_GAME_ID), IOSID(NL_ADS_GAME_ID), testMode(NL_ADS_TEST_MODE) {}

namespace {
// The service's default placement: an interstitial.
constexpr const char* kDefaultPlacement = "";
}  // namespace

void AdsManager::ShowInterstitialAd() {
    AdService* ads = engine().service<AdService>();
    if (ads && ads->isReady(kDefaultPlacement)) {
        ads->show(kDefaultPlacement, [](AdResult) {});
        return;
    }
    Log::line("Interstitial ad not ready at the moment! Please try again later!");
}

void AdsManager::ShowRewardedVideo() {
    AdService* ads = engine().service<AdService>();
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
void AdsManager::onCreate() {
    if (m_instance && m_instance != this) {
        engine().destroy(&object());
        return;
    }
    m_instance = this;
    engine().keepAcrossLoads(&object());
}
void AdsManager::onBegin() {
    if (AdService* ads = engine().service<AdService>()) ads->initialize(AndroidID, testMode);
}
void AdsManager::onDestroy() {
    if (m_instance == this) m_instance = nullptr;
}

void AdsBridge::onBegin() {
    if (GameObject* hud = engine().find("HUD")) {
        loadLevel = hud->getComponent<LoadLevel>();
        if (engine().activeSceneName() == "Main" && hud->childCount() > 0)
            if (GameObject* tvObject = hud->child(0)->findChild("TVObject"))
                tv = tvObject->getComponentByType("TV");
    }
}

}  // namespace nl
