#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class MoveObject;
class Player;

// A solid trap that shuttles for ever between its start and start + distance on its mover. An
// object named "SpikePress" is the slamming kind: it moves out at full speed and draws back at a
// fifth of it. It hits the cat once a pass: after a hit its solid part is off until it turns, so
// a trap moving the way it threw the cat does not catch it again and again.
class MovingTraps : public Component {
  public:
    void onBegin() override;
    void onLateFrame() override;
    void onZoneEnter(const Collision& c) override;
    void onContactEnter(const Collision& c) override;

    float moveSpeed = 0.0f;
    float moveHorizontal = 0.0f;
    float moveVertical = 0.0f;

    static constexpr float kDrawBackSlowdown = 5.0f;

    // Private to the trap in spirit; reflected so the dump shows them.
    bool spikePress = false;
    Vec3 startPosition, endPosition;

  private:
    void Reverse(float& setting, bool horizontal);
    void SetSolid(bool solid);

    Ref<MoveObject> moveObject;
    Ref<Player> player;
    long long lastKnockFrame = -1;  // one push per touch, though the cat has two colliders
    bool hitThisPass = false;       // it has thrown the cat since it last turned
};

}  // namespace nl
