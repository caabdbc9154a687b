/*
 * Carries out a requested move as a task that advances the object once per frame until its way
 * counts as finished. The distances are read once, as the task begins, so later changes affect the
 * next move only. The speed is read at each step and takes effect at once.
 */
#include "game/objects/mover.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace nl {

namespace {
bool underWay(MoveWay way, Vec3 current, Vec3 target) {
    switch (way) {
        case MoveWay::AlongX:
            return current.x != target.x;
        case MoveWay::AlongY:
            return current.y != target.y;
        case MoveWay::Straight:
            return current != target;
        case MoveWay::Stairs:
            // From (0, 0) by (2, 5) the move ends at (2, 2); a zero distance on either axis ends
            // it before the first step.
            return current.x != target.x && current.y != target.y;
    }
    return false;
}
}  // namespace

StepTask Mover::Glide(MoveWay way, MoveSpace space) {
    startMoving = false;
    doneMoving = false;
    isMoving = true;
    const bool world = space == MoveSpace::World;
    Vec3 current = world ? object().position() : object().localPosition();
    Vec3 target = current;
    if (way != MoveWay::AlongY) target.x = current.x + moveAmountX;
    if (way != MoveWay::AlongX) target.y = current.y + moveAmountY;
    while (underWay(way, current, target)) {
        const float step = time().frameDeltaTime * moveSpeed;
        if (way == MoveWay::Straight) {
            current = moveToward(current, target, step);
        } else {
            if (way != MoveWay::AlongY) current.x = moveToward(current.x, target.x, step);
            if (way != MoveWay::AlongX) current.y = moveToward(current.y, target.y, step);
        }
        if (world)
            object().setPosition(current);
        else
            object().setLocalPosition(current);
        co_await nextFrame();
    }
    // Distances left standing would send MovePlayer onto the stairs again when a later walk sets X
    // alone, since it tests Y first.
    if (way == MoveWay::Stairs) moveAmountX = moveAmountY = 0;
    isMoving = false;
    doneMoving = true;
}

}  // namespace nl
