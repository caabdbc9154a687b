#pragma once
#include "game/objects/mover.hpp"

namespace nl {

// Walks a home-scene cat figure in world coordinates: along X alone, or along X and Y together
// (the stairs), one step per frame.
class MovePlayer : public Mover {
  public:
    void onFrame() override;

    void SetDistanceXY(float newXAmount, float newYAmount) {
        moveAmountX = newXAmount;
        moveAmountY = newYAmount;
    }
};

}  // namespace nl
