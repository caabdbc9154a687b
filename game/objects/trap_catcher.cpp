/*
 * Filters what enters the zone by tag, then by exact object name, and calls the matching trap's
 * component; anything else is ignored.
 */
#include "game/objects/trap_catcher.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"
#include "game/objects/dripping_pipe.hpp"
#include "game/objects/falling_spikes.hpp"

namespace nl {

NL_COMPONENT(TrapCatcher) {}

void TrapCatcher::onZoneEnter(const Collision& c) {
    GameObject& other = *c.other;
    if (!other.compareTag("TriggerTrap")) return;
    if (other.name() == "FallingSpikes") {
        // FallingSpikes is looked up on the parent of the object that entered, DrippingPipe on the
        // object itself.
        if (GameObject* trap = other.parent())
            if (auto* spikes = trap->getComponent<FallingSpikes>()) spikes->Catch();
    } else if (other.name() == "Drip") {
        if (auto* drip = other.getComponent<DrippingPipe>()) drip->Reset();
    }
}

}  // namespace nl
