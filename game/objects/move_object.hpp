#pragma once
#include "engine/core/step_task.hpp"
#include "game/objects/mover.hpp"

namespace nl {

// Moves its own object by a set distance at a set speed, one step per frame, along X and Y in
// its parent's coordinates, and turns it about Z. Users set a speed and a distance, call Move,
// and later poll whether the move is running or done; the mover decides nothing itself.
class MoveObject : public Mover {
  public:
    void onFrame() override;

    void SetRotation(float newRotationAmount) { rotationAmount = newRotationAmount; }
    void Rotate() { startRotating = true; }
    bool isObjectRotating() const { return isRotating; }
    bool isDoneRotating() const { return doneRotating; }

    // moveSpeed is also the turning speed, in degrees per second.
    float rotationAmount = 0.0f;  // signed degrees of the next turn about Z
    bool isRotating = false;
    bool doneRotating = false;
    bool startRotating = false;

  private:
    StepTask RotateTask(float amount);
};

}  // namespace nl
