#pragma once
// The cat's two feet: small trigger areas under the cat, one FootCollision on each side. What
// counts as ground, the rules by which a foot that stays on ground grounds the cat, and the one
// way the sides differ: how a hurt cat lands on them.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Player;
class Engine;
class GameObject;

// Upward speed, units/s, above which a cat is leaving the ground and its feet do not ground it.
constexpr float kLeavingSpeed = 0.1f;
// Vertical speed, units/s, against a moving seat within which the cat rests on it (the contact
// solver never matches a moving body's speed exactly).
constexpr float kRestOnMovingGround = 0.05f;

// Ground is anything tagged "Platform", "MovingPlatform" or "Ramp".
bool isGround(const GameObject& other);
// The Player of the scene object "Player", or null.
Player* findPlayer(Engine& engine);
// On a platform the cat is grounded when the other foot is down too or it is at vertical rest on
// it (moving with a moving seat);
// on a ramp one foot is enough. A hurt cat is never grounded by its feet.
void groundOnStay(Player* player, bool partnerGrounded, const GameObject& other);

enum class FootSide { Left, Right };

// One foot. Its partner is the foot of the other side among its siblings, wherever it sits
// among them. Scenes name a foot by its side: "LeftFootCollision", "RightFootCollision".
class FootCollision : public Component {
  public:
    explicit FootCollision(FootSide side) : side(side) {}

    void onBegin() override;
    void onZoneEnter(const Collision& c) override;
    void onZoneStay(const Collision& c) override;
    void onZoneExit(const Collision& c) override;

    const FootSide side;
    Ref<Player> player;
    Ref<FootCollision> partner;  // the other foot
    bool isGrounded = false;     // this foot touches ground
};

class LeftFootCollision final : public FootCollision {
  public:
    LeftFootCollision() : FootCollision(FootSide::Left) {}
};

class RightFootCollision final : public FootCollision {
  public:
    RightFootCollision() : FootCollision(FootSide::Right) {}
};

}  // namespace nl
