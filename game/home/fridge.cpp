/*
 * Feeds the player and then rests, giving health at lower power and lives from power 7 on.
 * UseObject checks the cooldown, then that there is a player, then that the snack is of use; a
 * snack that is refused at any of these steps starts no cooldown. The window text uses the same
 * givesLives test as the snack itself, so the two agree on what is given. Loading also raises an
 * upgrade price that is too low.
 */
#include "game/home/fridge.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/home/home_object_reflect.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {

namespace {
const HomeObjectTraits kFridgeTraits{
    .name = "Fridge",
    .keys =
        {
            .upCost = "fUpCost",
            .level = "fLevel",
            .upRank = "fUpRank",
            .upPower = "fUpPow",
            .upSecond = "fUpSpd",
            .upTime = "fUpTime",
            .isUp = "fIsUp",
            .upTimer = "fUpTimer",
            .isOnCd = "fIsOnCd",
            .cdTimer = "fCdTimer",
            .stamp = "fDateTime",
        },
    .firstCost = Fridge::kFirstUpgradeCost,
    .costGrowth = 100,
    .rankStepRaisesPower = false,
    .cooldown = 20 * 3600,  // seconds
};
}  // namespace

NL_COMPONENT(Fridge) {
    reflectHomeObject(r);
    reflectCooldown(r);
    r.field("savedUpgradeSpeed", &Fridge::savedUpgradeSpeed)
        .field("healthRestoreAmount", &Fridge::healthRestoreAmount);
}

Fridge::Fridge() { objectCooldown = kFridgeTraits.cooldown; }

const HomeObjectTraits& Fridge::traits() const { return kFridgeTraits; }

// Saves from before the first upgrade had a price hold 0 for it; an upgrade is never free.
void Fridge::GetPrefs() {
    // The base call comes first so that the check below sees the loaded price.
    HomeObject::GetPrefs();
    if (savedUpgradeCost < kFirstUpgradeCost) {
        Log::line("Fridge: the saved upgrade price " + std::to_string(savedUpgradeCost) +
                  " is below " + std::to_string(kFirstUpgradeCost) + "; it is raised to that.");
        savedUpgradeCost = kFirstUpgradeCost;
        // Written back at once, so the store and the member agree: a saved 0 becomes 100 in both.
        store().setInt(kFridgeTraits.keys.upCost, savedUpgradeCost);
    }
}

void Fridge::ShowObjectWindow() {
    if (objectDescription) {
        objectDescription->text =
            givesLives()
                ? "Have a snack, restoring " + std::to_string(livesGiven()) + " lives."
                : "Have a snack, restoring " + std::to_string(healthPercent()) + "% health.";
    }
    HomeObject::ShowObjectWindow();
}

void Fridge::UseObject() {
    if (isOnCooldown()) {
        Log::line("Fridge: still resting.");
        return;
    }
    PlayerCanvas* player = stats();
    if (!player) {
        Log::line("Fridge: no \"PlayerCanvas\" in the scene, so there is nobody to feed.");
        return;
    }
    if (givesLives()) {
        // At power 7 a player with 8 lives is still given 7 - 5 = 2 more; one with 9 is refused.
        if (player->GetLives() > kMostLivesForSnack) return;
        player->AddLives(livesGiven());
    } else {
        // Full health refuses the snack. Otherwise, with the base of 25 and power 2, it restores
        // 25 + 15 * 2 = 55 percent.
        if (!(player->GetHealth() < player->GetMaxHealth())) return;
        player->AddPercentHealth(healthPercent());
    }
    // The gift and the cooldown are saved in the same frame, so a kill cannot keep one
    // without the other.
    player->Save();
    startCooldown();
}

}  // namespace nl
