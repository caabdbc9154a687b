/*
 * Local positions are copied as they are, so the two objects coincide in the world only under
 * equivalent parents.
 */
#include "game/objects/moving_masks.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"

namespace nl {

NL_COMPONENT(MovingMasks) { r.field("movingPlatform", &MovingMasks::movingPlatform); }

void MovingMasks::onFrame() {
    if (movingPlatform) object().setLocalPosition(movingPlatform->localPosition());
}

}  // namespace nl
