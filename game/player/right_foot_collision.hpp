#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Player;
class LeftFootCollision;

// The cat's right foot; its partner is the sibling right before it.
class RightFootCollision : public Component {
public:
    void onBegin() override;
    void onZoneEnter(const Collision& c) override;
    void onZoneStay(const Collision& c) override;
    void onZoneExit(const Collision& c) override;

    Ref<Player> player;
    Ref<LeftFootCollision> leftFoot;
    bool isGrounded = false;  // this foot touches ground

private:
    int index = 0;  // this foot's place among its siblings
};

}  // namespace nl
