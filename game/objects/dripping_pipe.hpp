#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Player;
class Rigidbody;

// On the drop ("Drip") below a pipe: it falls, is put back by the TrapCatcher it reaches, waits
// and falls again. The wait is counted per rendered frame in physics-step units, not by frame
// time, so it also runs on while the game is paused.
class DrippingPipe : public Component {
  public:
    void onBegin() override;
    void onFrame() override;

    void Fall();
    void Reset();

    bool isActivated = false;    // released and not yet re-armed
    float maxDelayTimer = 2.0f;  // the pause between drops, in physics-step units per frame

    static constexpr float kDripSpeed = -0.25f;  // units/s the drop leaves the pipe with

    // Private to the drop in spirit; reflected so the dump shows the cycle.
    float resetTimer = 0.0f;
    bool isActive = false;  // the drop is out (released and not yet caught)
    Vec3 resetPosition;

  private:
    Ref<Player> player;
    Ref<Rigidbody> rb2d;
};

}  // namespace nl
