#pragma once
#include "engine/core/component.hpp"
#include "engine/core/step_task.hpp"

namespace nl {

// Walks a home-scene cat figure in world coordinates: along X alone, or along X and Y together
// (the stairs), one step per frame.
class MovePlayer : public Component {
public:
    void onFrame() override;

    void SetSpeed(float newSpeed) { moveSpeed = newSpeed; }
    void SetDistanceX(float newXAmount) { moveAmountX = newXAmount; }
    void SetDistanceY(float newYAmount) { moveAmountY = newYAmount; }
    void SetDistanceXY(float newXAmount, float newYAmount) {
        moveAmountX = newXAmount;
        moveAmountY = newYAmount;
    }
    void Move() { startMoving = true; }
    bool isObjectMoving() const { return isMoving; }
    bool isDoneMoving() const { return doneMoving; }

    float moveSpeed = 1.0f;  // world units per second
    float moveAmountX = 0.0f;
    float moveAmountY = 0.0f;
    bool isMoving = false;
    bool doneMoving = false;
    bool startMoving = false;

private:
    StepTask MovePlayerX();
    StepTask MovePlayerXY();
};

}  // namespace nl
