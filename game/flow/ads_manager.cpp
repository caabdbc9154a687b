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

AdsManager::AdsManager() : AndroidID(NL_ADS_GAME_ID), IOSID(NL_ADS_GAME_ID), testMode(NL_ADS_TEST_MODE) {}

void AdsManager::ShowInterstitialAd() {}
void AdsManager::ShowRewardedVideo() {}
void AdsManager::hideBanner() {}
void AdsManager::showBanner() {}
void AdsManager::onCreate() {
    if (m_instance && m_instance != this) {
        engine().destroy(&object());
        return;
    }
    m_instance = this;
    engine().keepAcrossLoads(&object());
}
void AdsManager::onBegin() {}
void AdsManager::onDestroy() {
    if (m_instance == this) m_instance = nullptr;
}

void AdsBridge::onBegin() {}

}  // namespace nl
