/*
 * Gathers gold in a capped pot as time passes and moves it to the coin balance on use.
 * memberCatchUp settles the ticks that fell due while away, RegenCountdown adds one whenever the
 * countdown has run out, and UseObject empties the pot. The pot lives both in savedGoldGenerated
 * and in the store, so code that changes the amount writes both. GetPrefs and saveTimers let
 * HomeObject do its part first, then handle the bank's own values.
 */
#include "game/home/bank.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"
#include "game/home/home_object_reflect.hpp"
#include "game/home/main_menu.hpp"

namespace nl {

namespace {
constexpr const char* kGoldGen = "bGoldGen";
constexpr const char* kRegTimer = "bRegTimer";
const HomeObjectTraits kBankTraits{
    .name = "Bank",
    .keys =
        {
            .upCost = "bUpCost",
            .level = "bLevel",
            .upRank = "bUpRank",
            .upPower = "bUpPow",
            .upSecond = "bUpCap",
            .upTime = "bUpTime",
            .isUp = "bIsUp",
            .upTimer = "bUpTimer",
            .isOnCd = nullptr,  // no cooldown
            .cdTimer = nullptr,
            .stamp = "bDateTime",
        },
    .firstCost = 100,
    .costGrowth = 500,
    .rankStepRaisesPower = false,
    .cooldown = 0,
};
}  // namespace

NL_COMPONENT(Bank) {
    reflectHomeObject(r);
    r.field("regenBar", &Bank::regenBar)
        .field("regenTimer", &Bank::regenTimer)
        .field("currentRegenTime", &Bank::currentRegenTime)
        .field("goldRegenTimer", &Bank::goldRegenTimer)
        .field("goldRegenAmount", &Bank::goldRegenAmount)
        .field("maxGold", &Bank::maxGold)
        .field("savedUpgradeCap", &Bank::savedUpgradeCap)
        .field("savedGoldGenerated", &Bank::savedGoldGenerated);
}

Bank::Bank() = default;

const HomeObjectTraits& Bank::traits() const { return kBankTraits; }

void Bank::memberCatchUp() {
    // Every tick that fell due while away is paid, and the next one comes when it would have:
    // the part of a minute that had passed is kept rather than started afresh.
    currentRegenTime = store().getFloat(kRegTimer) - timeSinceLastOpenedGame;
    int earned = 0;
    if (timeSinceLastOpenedGame > 0 && goldRegenTimer > 0 && currentRegenTime <= 0) {
        const double overdue = -static_cast<double>(currentRegenTime);
        // The leading 1 is the tick that was already running. With a 60 second timer, 20 seconds
        // stored and 150 away, the countdown stands at -130: ticks are 1 + 2 = 3, and -130 + 180
        // leaves 50 seconds to the next.
        const int ticks = 1 + static_cast<int>(std::floor(overdue / goldRegenTimer));
        earned = goldRegenAmount * ticks;
        currentRegenTime =
            static_cast<float>(-overdue + static_cast<double>(ticks) * goldRegenTimer);
    }
    const int cap = capacityFor(store().getInt(traits().keys.upSecond));
    // Gold above the cap is dropped: 90 stored plus 30 earned under a cap of 100 gives 100.
    savedGoldGenerated = std::min(cap, store().getInt(kGoldGen) + earned);
    store().setInt(kGoldGen, savedGoldGenerated);
    UpdateDescription();
}

void Bank::memberBegin() {
    // An empty pot has nothing to collect, so the lock is shown at the start exactly when the
    // stored gold is 0.
    if (cooldownLocked) cooldownLocked->setActive(store().getInt(kGoldGen) == 0);
}

void Bank::RegenCountdown() {
    // The frame that brings the countdown to zero still returns here; the tick is paid on the next
    // call.
    if (currentRegenTime > 0) {
        m_regenCountdown.step(currentRegenTime, time().frameDeltaTime);
        UpdateRegenText();
        return;
    }
    UnlockObject();
    savedGoldGenerated = std::min(capacity(), savedGoldGenerated + goldRegenAmount);
    store().setInt(kGoldGen, savedGoldGenerated);
    // The countdown is refilled before saveTimers, which would otherwise store the spent one and
    // let the next catch-up count this tick again.
    currentRegenTime = goldRegenTimer;
    saveTimers();
    UpdateRegenText();
    UpdateDescription();
}

void Bank::UseObject() {
    // Gold up and savings down in the same frame: committed together.
    store().setInt(keys::kCoins, store().getInt(keys::kCoins) + savedGoldGenerated);
    // Emptied before saveTimers, which writes this member to the store again; in the other order
    // the gold just collected would be written back to the pot.
    savedGoldGenerated = 0;
    store().setInt(kGoldGen, 0);
    saveTimers();
    if (mainMenu) mainMenu->UpdateCurrencies();
    UpdateDescription();
}

void Bank::ShowObjectWindow() {
    UpdateDescription();
    HomeObject::ShowObjectWindow();
}

void Bank::GetPrefs() {
    HomeObject::GetPrefs();
    savedGoldGenerated = store().getInt(kGoldGen);
}

void Bank::saveTimers() {
    HomeObject::saveTimers();
    // memberCatchUp takes the time away off this stored value, so it and the saved stamp have to
    // be written together.
    store().setFloat(kRegTimer, currentRegenTime + stampLag());
    store().setInt(kGoldGen, savedGoldGenerated);
}

void Bank::UpdateDescription() {
    if (!objectDescription) return;
    objectDescription->text = "Collect your savings, earning " +
                              std::to_string(savedGoldGenerated) + " gold.\nMaximum " +
                              std::to_string(capacity()) + " gold.";
}

void Bank::UpdateRegenText() {
    if (regenTimer) regenTimer->text = formatMinutesSeconds(currentRegenTime);
    UpdateRegenBar();
}

void Bank::UpdateRegenBar() {
    // The check keeps the division from a zero timer. The bar fills as the wait shrinks: 45 of 60
    // seconds left gives 0.25.
    if (regenBar && goldRegenTimer > 0)
        regenBar->fillAmount = 1 - currentRegenTime / goldRegenTimer;
}

}  // namespace nl
