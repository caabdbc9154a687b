#pragma once
#include "engine/core/component.hpp"
#include "engine/core/step_task.hpp"

namespace nl {

// Moves its own object by a set distance at a set speed, one step per frame, along X and Y in
// its parent's coordinates, and turns it about Z. Users set a speed and a distance, call Move,
// and later poll whether the move is running or done; the mover decides nothing itself.
class MoveObject : public Component {
  public:
    void onFrame() override;

    void SetSpeed(float newSpeed) { moveSpeed = newSpeed; }
    void SetDistanceX(float newXAmount) { moveAmountX = newXAmount; }
    void SetDistanceY(float newYAmount) { moveAmountY = newYAmount; }
    void SetRotation(float newRotationAmount) { rotationAmount = newRotationAmount; }
    void Move() { startMoving = true; }
    void Rotate() { startRotating = true; }
    bool isObjectMoving() const { return isMoving; }
    bool isObjectRotating() const { return isRotating; }
    bool isDoneMoving() const { return doneMoving; }
    bool isDoneRotating() const { return doneRotating; }

    float moveSpeed = 1.0f;       // units per second for moves, degrees per second for turns
    float moveAmountX = 0.0f;     // signed local distance of the next horizontal move
    float moveAmountY = 0.0f;     // signed local distance of the next vertical move
    float rotationAmount = 0.0f;  // signed degrees of the next turn about Z
    bool isMoving = false;
    bool isRotating = false;
    bool doneMoving = false;  // a move has finished and no new one has begun since
    bool doneRotating = false;
    bool startMoving = false;  // a move is requested and has not begun
    bool startRotating = false;

  private:
    StepTask MoveHorizontal(float amount);
    StepTask MoveVertical(float amount);
    // Both axes at once, along the straight line, so that the two arrive together.
    StepTask MoveDiagonal(float amountX, float amountY);
    StepTask RotateTask(float amount);
};

}  // namespace nl
