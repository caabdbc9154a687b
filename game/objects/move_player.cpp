/*
 * Starts a stairs glide if a Y distance is set, otherwise one along X; a request made during a
 * walk waits for its end.
 */
#include "game/objects/move_player.hpp"

#include "engine/core/engine.hpp"

namespace nl {

NL_COMPONENT(MovePlayer) { reflectMover(r); }

void MovePlayer::onFrame() {
    if (isMoving || !startMoving) return;
    if (moveAmountY != 0)
        startTask(Glide(MoveWay::Stairs, MoveSpace::World));
    else if (moveAmountX != 0)
        startTask(Glide(MoveWay::AlongX, MoveSpace::World));
}

}  // namespace nl
