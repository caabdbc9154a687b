#pragma once
#include "engine/core/component.hpp"

namespace nl {

// A short-lived effect that rises and fades out, then removes its object: the life a dying cat
// loses. Moves by game time, so it stands still while the game is paused.
class FloatAway : public Component {
  public:
    void onBegin() override;
    void onFrame() override;

    float riseSpeed = 1.2f;  // world units per second
    float lifetime = 1.2f;   // seconds until it is gone
    float sway = 0.15f;      // units of side-to-side drift
    float age = 0.0f;

  private:
    float startX = 0.0f;
};

}  // namespace nl
