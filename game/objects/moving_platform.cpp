/*
 * Shuttles the platform by reversing its signed distances whenever the mover reports a finished
 * move. The distance fields therefore hold the pass under way, not the scene's setting: 4, then
 * -4, then 4. Without a mover the platform stays still.
 */
#include "game/objects/moving_platform.hpp"

#include "engine/core/game_object.hpp"
#include "game/objects/move_object.hpp"

namespace nl {

NL_COMPONENT(MovingPlatform) {
    r.field("moveSpeed", &MovingPlatform::moveSpeed)
        .field("moveHorizontal", &MovingPlatform::moveHorizontal)
        .field("moveVertical", &MovingPlatform::moveVertical);
}

void MovingPlatform::onBegin() {
    moveObject = object().getComponent<MoveObject>();
    if (!moveObject) return;
    moveObject->MoveBy(moveSpeed, {moveHorizontal, moveVertical});
}

void MovingPlatform::onFrame() {
    if (!moveObject || !moveObject->doneMoving) return;
    if (moveHorizontal != 0) {
        moveHorizontal = -moveHorizontal;
        moveObject->SetDistanceX(moveHorizontal);
        moveObject->Move();
    }
    // With both distances set, Move runs twice but only raises the same flag again, so the mover
    // makes one straight move.
    if (moveVertical != 0) {
        moveVertical = -moveVertical;
        moveObject->SetDistanceY(moveVertical);
        moveObject->Move();
    }
}

}  // namespace nl
