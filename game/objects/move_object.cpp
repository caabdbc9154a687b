/*
 * Move and Rotate only raise a request, and onFrame starts a step task for it once no task of that
 * kind is running. The task clears the request, marks itself running, advances the object each
 * frame and finally raises its done flag, which stays up until the next such task begins.
 * Distances are fixed when a task starts, while moveSpeed is read again each frame and so can
 * change midway. Moves and turns keep separate flags and can run side by side.
 */
#include "game/objects/move_object.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/core/step_task.hpp"

namespace nl {

NL_COMPONENT(MoveObject) {
    r.field("moveSpeed", &MoveObject::moveSpeed)
        .field("moveAmountX", &MoveObject::moveAmountX)
        .field("moveAmountY", &MoveObject::moveAmountY)
        .field("rotationAmount", &MoveObject::rotationAmount)
        .field("isMoving", &MoveObject::isMoving)
        .field("isRotating", &MoveObject::isRotating)
        .field("doneMoving", &MoveObject::doneMoving)
        .field("doneRotating", &MoveObject::doneRotating)
        .field("startMoving", &MoveObject::startMoving)
        .field("startRotating", &MoveObject::startRotating)
        .method("SetSpeed", &MoveObject::SetSpeed)
        .method("SetDistanceX", &MoveObject::SetDistanceX)
        .method("SetDistanceY", &MoveObject::SetDistanceY)
        .method("SetRotation", &MoveObject::SetRotation)
        .method("Move", &MoveObject::Move)
        .method("Rotate", &MoveObject::Rotate);
}

void MoveObject::onFrame() {
    // A request made during a move is held until that move has ended. With both distances at zero
    // no task starts, and the request stays pending until one is set.
    if (!isMoving && startMoving) {
        if (moveAmountX != 0 && moveAmountY != 0)
            startTask(MoveDiagonal(moveAmountX, moveAmountY));
        else if (moveAmountY != 0)
            startTask(MoveVertical(moveAmountY));
        else if (moveAmountX != 0)
            startTask(MoveHorizontal(moveAmountX));
    }
    if (!isRotating && startRotating) startTask(RotateTask(rotationAmount));
}

// Each task writes the whole local position from its own record, so an axis it does not move
// keeps the value it had when the task began.
StepTask MoveObject::MoveHorizontal(float amount) {
    startMoving = false;
    doneMoving = false;
    isMoving = true;
    Vec3 current = object().localPosition();
    const Vec3 target{current.x + amount, current.y, current.z};
    // The loop can test for equality because moveToward lands on the target instead of passing it:
    // at 2 units/s and frames of 0.1 s, a distance of 0.5 goes 0.2, 0.4, 0.5. The speed must be
    // above zero for the loop to end.
    while (current.x != target.x) {
        current.x = moveToward(current.x, target.x, time().frameDeltaTime * moveSpeed);
        object().setLocalPosition(current);
        // The wait follows the last step too, so doneMoving is raised a frame after the object has
        // arrived.
        co_await nextFrame();
    }
    isMoving = false;
    doneMoving = true;
}

StepTask MoveObject::MoveVertical(float amount) {
    startMoving = false;
    doneMoving = false;
    isMoving = true;
    Vec3 current = object().localPosition();
    const Vec3 target{current.x, current.y + amount, current.z};
    while (current.y != target.y) {
        current.y = moveToward(current.y, target.y, time().frameDeltaTime * moveSpeed);
        object().setLocalPosition(current);
        co_await nextFrame();
    }
    isMoving = false;
    doneMoving = true;
}

StepTask MoveObject::MoveDiagonal(float amountX, float amountY) {
    startMoving = false;
    doneMoving = false;
    isMoving = true;
    Vec3 current = object().localPosition();
    const Vec3 target{current.x + amountX, current.y + amountY, current.z};
    while (current != target) {
        // The step is a length along the line, not per axis: amounts of 3 and 4 make a path of 5
        // units, which takes one second at speed 5.
        current = moveToward(current, target, time().frameDeltaTime * moveSpeed);
        object().setLocalPosition(current);
        co_await nextFrame();
    }
    isMoving = false;
    doneMoving = true;
}

StepTask MoveObject::RotateTask(float amount) {
    startRotating = false;
    isRotating = true;
    doneRotating = false;
    // The world angle read in 0..360, the target not wrapped, so a turn of 720 turns twice.
    float current = std::fmod(object().rotation(), 360.0f);
    // fmod keeps the sign of its argument, so an angle of -90 becomes 270 here.
    if (current < 0) current += 360.0f;
    // From 350 with an amount of 30 the target is 380, so the object turns on through 360 and not
    // back to 20.
    const float target = current + amount;
    while (current != target) {
        current = moveToward(current, target, time().frameDeltaTime * moveSpeed);
        object().setRotation(current);
        co_await nextFrame();
    }
    isRotating = false;
    // A finished turn reports itself the way a finished move does.
    doneRotating = true;
}

}  // namespace nl
