/*
 * Turns requests into tasks that run frame by frame. Each frame onFrame looks at the request flags
 * and starts Glide for a move or RotateTask for a turn. The task clears its request and raises a
 * running flag that keeps a second one from starting, so a request made meanwhile waits. A move
 * and a turn have separate flags and may overlap, but both take their pace from moveSpeed.
 */
#include "game/objects/move_object.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/core/step_task.hpp"

namespace nl {

NL_COMPONENT(MoveObject) {
    reflectMover(r);
    r.field("rotationAmount", &MoveObject::rotationAmount)
        .field("isRotating", &MoveObject::isRotating)
        .field("doneRotating", &MoveObject::doneRotating)
        .field("startRotating", &MoveObject::startRotating)
        .method("SetRotation", &MoveObject::SetRotation)
        .method("Rotate", &MoveObject::Rotate);
}

void MoveObject::onFrame() {
    if (!isMoving && startMoving) {
        // With both distances zero no task starts, and the request stays pending until a distance
        // is set.
        if (moveAmountX != 0 && moveAmountY != 0)
            startTask(Glide(MoveWay::Straight, MoveSpace::Local));
        else if (moveAmountY != 0)
            startTask(Glide(MoveWay::AlongY, MoveSpace::Local));
        else if (moveAmountX != 0)
            startTask(Glide(MoveWay::AlongX, MoveSpace::Local));
    }
    if (!isRotating && startRotating) startTask(RotateTask(rotationAmount));
}

StepTask MoveObject::RotateTask(float amount) {
    startRotating = false;
    isRotating = true;
    doneRotating = false;
    // The world angle read in 0..360, the target not wrapped, so a turn of 720 turns twice.
    float current = std::fmod(object().rotation(), 360.0f);
    // A world angle of -90 is read as 270, so a turn of 180 runs on to 450.
    if (current < 0) current += 360.0f;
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
