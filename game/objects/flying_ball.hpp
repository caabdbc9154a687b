#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Rigidbody;

// A ball thrown from the same spot again and again: it flies under physics for resetTime
// seconds, is put back and thrown again in the same frame.
class FlyingBall : public Component {
  public:
    void onBegin() override;
    void onFrame() override;

    Vec2 force;              // the throw, a continuous force over one physics step
    float resetTime = 0.0f;  // seconds of flight before the ball is put back
    bool isFlying = false;

    // Private to the ball in spirit; reflected so the dump shows the countdown.
    float currentResetTime = 0.0f;
    Vec3 startPosition;

  private:
    Ref<Rigidbody> rb2d;
};

}  // namespace nl
