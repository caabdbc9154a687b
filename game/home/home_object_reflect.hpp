/*
 * Registers the members that HomeObject's derived types have in common, each under a fixed string
 * name. A type T passes in its own Reflector: reflectHomeObject adds the shared fields and the
 * five callable operations, and reflectCooldown adds the cooldown set on top. Both only describe
 * members and touch no object, so values are read or written later through what was registered.
 */
#pragma once
// The reflection of HomeObject's shared fields and operations, for the members' .cpp files.
#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"
#include "game/home/home_object.hpp"
#include "game/home/main_menu.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {

// Reflects the shared fields and operations under the member's own type.
template <class T>
void reflectHomeObject(Reflector<T>& r) {
    // &HomeObject::mainMenu is a pointer to a member of HomeObject, so the cast turns it into a
    // pointer to a member of T. It compiles only if T derives from HomeObject and the field type
    // matches exactly: changing a field from int to float there means changing its cast here.
    r.field("mainMenu", static_cast<Ref<MainMenu> T::*>(&HomeObject::mainMenu))
        .field("playerStats", static_cast<Ref<PlayerCanvas> T::*>(&HomeObject::playerStats))
        .field("objectWindow", static_cast<Ref<GameObject> T::*>(&HomeObject::objectWindow))
        .field("objectDescription", static_cast<Ref<Text> T::*>(&HomeObject::objectDescription))
        .field("convertToHours", static_cast<float T::*>(&HomeObject::convertToHours))
        .field("maxRank", static_cast<int T::*>(&HomeObject::maxRank))
        .field("upgradeLocked", static_cast<Ref<GameObject> T::*>(&HomeObject::upgradeLocked))
        .field("upgradeBar", static_cast<Ref<Image> T::*>(&HomeObject::upgradeBar))
        .field("upgradeCost", static_cast<Ref<Text> T::*>(&HomeObject::upgradeCost))
        .field("upgradeTimer", static_cast<Ref<Text> T::*>(&HomeObject::upgradeTimer))
        .field("currentUpgradeTime", static_cast<float T::*>(&HomeObject::currentUpgradeTime))
        .field("rankBar", static_cast<Ref<Image> T::*>(&HomeObject::rankBar))
        .field("levelNumber", static_cast<Ref<Text> T::*>(&HomeObject::levelNumber))
        .field("cooldownLocked", static_cast<Ref<GameObject> T::*>(&HomeObject::cooldownLocked))
        .field("savedUpgradeCost", static_cast<int T::*>(&HomeObject::savedUpgradeCost))
        .field("savedUpgradeLevel", static_cast<int T::*>(&HomeObject::savedUpgradeLevel))
        .field("savedUpgradeRank", static_cast<int T::*>(&HomeObject::savedUpgradeRank))
        .field("savedUpgradePower", static_cast<int T::*>(&HomeObject::savedUpgradePower))
        .field("savedUpgradeTime", static_cast<float T::*>(&HomeObject::savedUpgradeTime))
        .field("timeSinceLastOpenedGame",
               static_cast<float T::*>(&HomeObject::timeSinceLastOpenedGame));
    // The operations keep HomeObject as their class and need no cast. If one is virtual, a call
    // through its pointer still reaches T's override.
    r.method("ShowObjectWindow", &HomeObject::ShowObjectWindow)
        .method("CloseObjectWindow", &HomeObject::CloseObjectWindow)
        .method("UseObject", &HomeObject::UseObject)
        .method("BeginUpgrade", &HomeObject::BeginUpgrade)
        .method("SavePrefs", &HomeObject::SavePrefs);
}

// The cooldown fields, for the members that have one.
template <class T>
void reflectCooldown(Reflector<T>& r) {
    // Used in addition to reflectHomeObject, which registers cooldownLocked but none of these
    // four.
    r.field("cooldownBar", static_cast<Ref<Image> T::*>(&HomeObject::cooldownBar))
        .field("cooldownTimer", static_cast<Ref<Text> T::*>(&HomeObject::cooldownTimer))
        .field("currentCooldownTime", static_cast<float T::*>(&HomeObject::currentCooldownTime))
        .field("objectCooldown", static_cast<int T::*>(&HomeObject::objectCooldown));
}

}  // namespace nl
