/*
 * onFrame turns a pending request into one walking task and starts no other while isMoving is set.
 * Both tasks write the world position frame by frame and raise doneMoving at the end. The two-axis
 * walk clears its distances when it finishes, whereas the X walk keeps its own for another Move.
 */
#include "game/objects/move_player.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/core/step_task.hpp"

namespace nl {

NL_COMPONENT(MovePlayer) {
    r.field("moveSpeed", &MovePlayer::moveSpeed)
        .field("moveAmountX", &MovePlayer::moveAmountX)
        .field("moveAmountY", &MovePlayer::moveAmountY)
        .field("isMoving", &MovePlayer::isMoving)
        .field("doneMoving", &MovePlayer::doneMoving)
        .field("startMoving", &MovePlayer::startMoving)
        .method("SetSpeed", &MovePlayer::SetSpeed)
        .method("SetDistanceX", &MovePlayer::SetDistanceX)
        .method("SetDistanceY", &MovePlayer::SetDistanceY)
        .method("Move", &MovePlayer::Move);
}

void MovePlayer::onFrame() {
    if (isMoving || !startMoving) return;
    // Y is tested first, so a nonzero Y picks the two-axis walk whatever X holds. With both at
    // zero the request stays pending.
    if (moveAmountY != 0)
        startTask(MovePlayerXY());
    else if (moveAmountX != 0)
        startTask(MovePlayerX());
}

StepTask MovePlayer::MovePlayerX() {
    startMoving = false;
    doneMoving = false;
    isMoving = true;
    Vec3 current = object().position();
    // The distance is read once here; changing moveAmountX during the walk affects only the next
    // one.
    const Vec3 target{current.x + moveAmountX, current.y, current.z};
    while (current.x != target.x) {
        current.x = moveToward(current.x, target.x, time().frameDeltaTime * moveSpeed);
        object().setPosition(current);
        co_await nextFrame();
    }
    isMoving = false;
    doneMoving = true;
}

// Both axes step by the same maximum, so the figure goes at 45 degrees while both are under way;
// the walk ends as soon as either axis has arrived (the stairs are laid out for that).
StepTask MovePlayer::MovePlayerXY() {
    startMoving = false;
    isMoving = true;
    doneMoving = false;
    Vec3 current = object().position();
    const Vec3 target{current.x + moveAmountX, current.y + moveAmountY, current.z};
    // Amounts of 4 and 2 end the walk 2 units across and 2 up, with the rest of X not walked. Both
    // must be nonzero for the figure to move, since an axis with no distance counts as arrived.
    while (current.x != target.x && current.y != target.y) {
        const float step = time().frameDeltaTime * moveSpeed;
        current.x = moveToward(current.x, target.x, step);
        current.y = moveToward(current.y, target.y, step);
        object().setPosition({current.x, current.y, target.z});
        co_await nextFrame();
    }
    // A Y distance left over would send a later walk along X alone back into this task.
    moveAmountX = 0;
    moveAmountY = 0;
    isMoving = false;
    doneMoving = true;
}

}  // namespace nl
