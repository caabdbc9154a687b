/*
 * Grants a timed experience boost and then puts the bed on cooldown. Using the bed writes the
 * percentage and the length to the store, while currentBoostDuration holds the seconds left and is
 * counted down. The stored length doubles as the sign that a boost is running: it is refreshed
 * when the timers are saved and set to 0 once the countdown has run out. After time away, the
 * seconds left are worked out again from the stored length.
 */
#include "game/home/cat_bed.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"
#include "game/home/home_object_reflect.hpp"

namespace nl {

namespace {
const HomeObjectTraits kCatBedTraits{
    .name = "CatBed",
    .keys =
        {
            .upCost = "cbUpCost",
            .level = "cbLevel",
            .upRank = "cbUpRank",
            .upPower = "cbUpPow",
            .upSecond = "cbUpDur",
            .upTime = "cbUpTime",
            .isUp = "cbIsUp",
            .upTimer = "cbUpTimer",
            .isOnCd = "cbIsOnCd",
            .cdTimer = "cbCdTimer",
            .stamp = "cbDateTime",
        },
    .firstCost = 200,
    .costGrowth = 200,
    .rankStepRaisesPower = false,
    .cooldown = 36 * 3600,  // seconds
};
}  // namespace

NL_COMPONENT(CatBed) {
    reflectHomeObject(r);
    reflectCooldown(r);
    r.field("savedUpgradeDuration", &CatBed::savedUpgradeDuration)
        .field("currentBoostDuration", &CatBed::currentBoostDuration);
}

CatBed::CatBed() { objectCooldown = kCatBedTraits.cooldown; }

const HomeObjectTraits& CatBed::traits() const { return kCatBedTraits; }

void CatBed::ShowObjectWindow() {
    if (objectDescription)
        objectDescription->text = "Take a cat nap, granting " + std::to_string(boostPercent()) +
                                  "% bonus experience for " + std::to_string(boostMinutes()) +
                                  " minutes.";
    HomeObject::ShowObjectWindow();
}

void CatBed::UseObject() {
    // The overlay covers the control while the bed rests; a scripted press changes nothing.
    if (isOnCooldown()) {
        Log::line("CatBed: still resting.");
        return;
    }
    // At power 2 and duration step 3 this stores 20 + 10 * 2 = 40 percent, and below it (6 + 3) *
    // 60 = 540 seconds.
    store().setInt(keys::kExpBoost, boostPercent());
    currentBoostDuration = static_cast<float>(boostMinutes() * 60);
    store().setFloat(keys::kExpDuration, currentBoostDuration);
    startCooldown();
}

void CatBed::memberCatchUp() {
    // The result may be negative: 360 seconds stored and 500 away give -140. ExpBoostCountdown
    // then takes its else branch and clears the stored length.
    currentBoostDuration = store().getFloat(keys::kExpDuration) - timeSinceLastOpenedGame;
}

void CatBed::memberCountdowns() {
    CooldownCountdown();
    ExpBoostCountdown();
}

void CatBed::ExpBoostCountdown() {
    // The stored length is the gate, so without a boost the zeros below are not written again on
    // every call.
    if (!(store().getFloat(keys::kExpDuration) > 0)) return;
    if (currentBoostDuration > 0) {
        m_boostCountdown.step(currentBoostDuration, time().frameDeltaTime);
    } else {
        store().setFloat(keys::kExpDuration, 0);
        currentBoostDuration = 0;
    }
}

void CatBed::saveTimers() {
    HomeObject::saveTimers();
    // A boost that has run out is stored as none rather than as a negative time.
    store().setFloat(keys::kExpDuration,
                     currentBoostDuration > 0 ? currentBoostDuration + stampLag() : 0.0f);
}

}  // namespace nl
