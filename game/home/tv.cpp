/*
 * Pays gold and gems for a rewarded advert and then rests the TV. UseObject has the menu ask the
 * question, WatchAd shows the advert, and its outcome leads to RewardForAd or NoRewardForAd, which
 * close the question and leave one result window open. The amounts come from the saved power and
 * speed at the moment of paying, and m_advertShowing keeps a second advert from starting while one
 * runs.
 */
#include "game/home/tv.hpp"

#include "engine/ads/ads.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/ads_manager.hpp"
#include "game/flow/save_keys.hpp"
#include "game/home/home_object_reflect.hpp"
#include "game/home/main_menu.hpp"

namespace nl {

namespace {
const HomeObjectTraits kTVTraits{
    .name = "TV",
    .keys =
        {
            .upCost = "tvUpCost",
            .level = "tvLevel",
            .upRank = "tvUpRank",
            .upPower = "tvUpPow",
            .upSecond = "tvUpSpd",
            .upTime = "tvUpTime",
            .isUp = "tvIsUp",
            .upTimer = "tvUpTimer",
            .isOnCd = "tvIsOnCd",
            .cdTimer = "tvCdTimer",
            .stamp = "tvDateTime",
        },
    .firstCost = 500,
    .costGrowth = 200,
    .rankStepRaisesPower = true,
    .cooldown = 36 * 3600,  // seconds
};
constexpr const char* kRewardedPlacement = "rewardedVideo";
}  // namespace

NL_COMPONENT(TV) {
    reflectHomeObject(r);
    reflectCooldown(r);
    r.field("savedUpgradeSpeed", &TV::savedUpgradeSpeed)
        .field("rewardWindow", &TV::rewardWindow)
        .field("noRewardWindow", &TV::noRewardWindow);
    // RewardForAd and NoRewardForAd are left out on purpose: only an advert's outcome pays.
    r.method("WatchAd", &TV::WatchAd).method("CloseRewardWindows", &TV::CloseRewardWindows);
}

// The cooldown comes from the traits, 36 * 3600 = 129600 seconds, so the two figures start out the
// same.
TV::TV() { objectCooldown = kTVTraits.cooldown; }

const HomeObjectTraits& TV::traits() const { return kTVTraits; }

// The text is written before the base class opens the window. Power 3 and speed 5 give "103 Gold
// and 2 Gems". With no gems and a power below 1 the description keeps the text it already has.
void TV::ShowObjectWindow() {
    if (objectDescription) {
        const std::string gold = std::to_string(goldReward());
        if (gemReward() > 0)
            objectDescription->text = "Watch an Ad, earning " + gold + " Gold and " +
                                      std::to_string(gemReward()) + " Gems.";
        else if (savedUpgradePower >= 1)
            objectDescription->text = "Watch an Ad, earning " + gold + " Gold.";
    }
    HomeObject::ShowObjectWindow();
}

void TV::UseObject() {
    if (mainMenu) mainMenu->PromptAdConfirmation();
}

void TV::WatchAd() {
    if (m_advertShowing) return;  // one advert at a time
    if (isOnCooldown()) {
        Log::line("TV: still resting.");
        return;
    }
    AdsManager* ads = engine().service<AdsManager>();
    // The placement of the ads manager is used when there is one, so that the readiness test and
    // the show below speak of the same advert; the constant stands in when there is none.
    const std::string placement = ads ? ads->myPlacementId : kRewardedPlacement;
    AdService* service = engine().service<AdService>();
    if (!service || !service->isReady(placement)) {
        // The bridge writes its "not ready" line; the player is told that nothing was paid.
        if (ads)
            ads->ShowRewardedVideo();
        else
            Log::line("Rewarded video is not ready at the moment! Please try again later!");
        NoRewardForAd();
        return;
    }
    // Set before show, so that the flag ends up cleared even if the outcome were reported during
    // the call itself.
    m_advertShowing = true;
    // The callback holds a Ref, not a bare this, because the TV may be gone when the advert ends;
    // the Ref then tests as empty and nothing is paid.
    Ref<TV> self(this);
    service->show(placement, [self](AdResult result) {
        if (!self) return;  // the home scene was left while the advert ran
        self->m_advertShowing = false;
        if (result == AdResult::Finished)
            self->RewardForAd();
        else
            self->NoRewardForAd();
    });
}

// The balances are written before the menu is told to update, or it would show the old figures.
// Power 3 and speed 5 add 103 coins and 2 gems; below speed 4 the gems are not written at all.
void TV::RewardForAd() {
    store().setInt(keys::kCoins, store().getInt(keys::kCoins) + goldReward());
    if (gemReward() > 0) store().setInt(keys::kGems, store().getInt(keys::kGems) + gemReward());
    startCooldown();
    if (mainMenu) {
        mainMenu->UpdateCurrencies();
        mainMenu->CloseWatchAdWindow();
    }
    CloseRewardWindows();
    if (rewardWindow) rewardWindow->setActive(true);
}

// Neither the balances nor the cooldown are touched, so the player may try again straight away.
// Both result windows are closed first, in case the reward window is still open from earlier.
void TV::NoRewardForAd() {
    if (mainMenu) mainMenu->CloseWatchAdWindow();
    CloseRewardWindows();
    if (noRewardWindow) noRewardWindow->setActive(true);
}

void TV::CloseRewardWindows() {
    if (rewardWindow) rewardWindow->setActive(false);
    if (noRewardWindow) noRewardWindow->setActive(false);
}

}  // namespace nl
