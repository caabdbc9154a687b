#pragma once
// AdsManager: the game's single contact with the advertising service. It initialises the
// service once and asks for an interstitial (on pause, on entering home) or the rewarded
// placement. It never waits for an advert and reads no outcome. A kept service:
// engine().service<AdsManager>().
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class LoadLevel;

class AdsManager : public Component {
  public:
    // Shows an interstitial if the service has one ready; otherwise a debug line. Interstitials
    // are paced: none in the game's very first launch, none before the first level has been
    // won, and at most one per `interstitialInterval` seconds. A held-back request is a debug
    // line and asks the service nothing.
    void ShowInterstitialAd();
    // Shows the `myPlacementId` placement if ready; otherwise a debug line.
    void ShowRewardedVideo();
    void hideBanner();  // hides the banner without destroying it
    void showBanner();  // does nothing

    void onCreate() override;
    void onBegin() override;

    std::string AndroidID;  // the game's identifier at the service (build setting by default)
    std::string IOSID;      // kept for the other platform; passed to nothing
    std::string myPlacementId = "rewardedVideo";
    bool testMode = true;              // build setting by default
    float interstitialInterval = 180;  // seconds of real time between two interstitials

    // Pacing state; public so that the dump and tests can read it.
    bool firstLaunch = true;        // the store held no earlier session at start-up
    float lastInterstitialAt = -1;  // real seconds since start of the last one shown; -1: none

    AdsManager();
};

// Sits next to a scene's HUD and keeps the scene flow and, at home, the TV at hand.
class AdsBridge : public Component {
  public:
    void onBegin() override;

    Ref<LoadLevel> loadLevel;
    Ref<Component> tv;  // the home scene's TV (HUD's first child / "TVObject")
};

}  // namespace nl
