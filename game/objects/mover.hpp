#pragma once
// What the two movers share: a speed, a distance on each axis, a move asked for, under way and
// done, and the one task that steps an object there frame by frame.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/step_task.hpp"

namespace nl {

// How a move steps, one step of speed x frame time per frame.
enum class MoveWay {
    AlongX,    // X alone; Y keeps the value it had when the move began
    AlongY,    // Y alone
    Straight,  // both axes along the straight line, so that the two arrive together
    Stairs,    // both axes by the same step (45 degrees while both are under way), ending as
               // soon as either axis arrives; the distances are then forgotten
};

// Which coordinates a move is in: the parent's or the world's.
enum class MoveSpace { Local, World };

class Mover : public Component {
  public:
    void SetSpeed(float newSpeed) { moveSpeed = newSpeed; }
    void SetDistanceX(float newXAmount) { moveAmountX = newXAmount; }
    void SetDistanceY(float newYAmount) { moveAmountY = newYAmount; }
    // Speed and both distances of the next move, which starts when Move is called.
    void Aim(float speed, Vec2 distance) {
        moveSpeed = speed;
        moveAmountX = distance.x;
        moveAmountY = distance.y;
    }
    // Aim, then move.
    void MoveBy(float speed, Vec2 distance) {
        Aim(speed, distance);
        Move();
    }
    void Move() { startMoving = true; }
    bool isObjectMoving() const { return isMoving; }
    bool isDoneMoving() const { return doneMoving; }

    float moveSpeed = 1.0f;    // units per second
    float moveAmountX = 0.0f;  // signed distance of the next move along X
    float moveAmountY = 0.0f;  // signed distance of the next move along Y
    bool isMoving = false;
    bool doneMoving = false;   // a move has finished and no new one has begun since
    bool startMoving = false;  // a move is requested and has not begun

  protected:
    // The move by (moveAmountX, moveAmountY), read as it begins. The task writes the whole
    // position from its own record, so an axis it does not move keeps its value.
    StepTask Glide(MoveWay way, MoveSpace space);
};

// The shared fields and calls of a mover type, under the names scenes and dumps use.
template <class T>
void reflectMover(Reflector<T>& r) {
    r.field("moveSpeed", static_cast<float T::*>(&Mover::moveSpeed))
        .field("moveAmountX", static_cast<float T::*>(&Mover::moveAmountX))
        .field("moveAmountY", static_cast<float T::*>(&Mover::moveAmountY))
        .field("isMoving", static_cast<bool T::*>(&Mover::isMoving))
        .field("doneMoving", static_cast<bool T::*>(&Mover::doneMoving))
        .field("startMoving", static_cast<bool T::*>(&Mover::startMoving))
        .method("SetSpeed", static_cast<void (T::*)(float)>(&Mover::SetSpeed))
        .method("SetDistanceX", static_cast<void (T::*)(float)>(&Mover::SetDistanceX))
        .method("SetDistanceY", static_cast<void (T::*)(float)>(&Mover::SetDistanceY))
        .method("Move", static_cast<void (T::*)()>(&Mover::Move));
}

}  // namespace nl
