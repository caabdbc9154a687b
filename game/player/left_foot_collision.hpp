#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Player;
class RightFootCollision;

// The cat's left foot; its partner is the sibling right after it.
class LeftFootCollision : public Component {
public:
    void onBegin() override;
    void onZoneEnter(const Collision& c) override;
    void onZoneStay(const Collision& c) override;
    void onZoneExit(const Collision& c) override;

    Ref<Player> player;
    Ref<RightFootCollision> rightFoot;
    bool isGrounded = false;  // this foot touches ground

private:
    int index = 0;  // this foot's place among its siblings
};

}  // namespace nl
