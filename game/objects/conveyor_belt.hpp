#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

// A belt that carries the cat along +X (along -X under a mirrored parent) while it stands in
// the belt's area. It moves the cat's position, not its velocity, so the cat leaves the belt
// with no speed of its own from it.
class ConveyorBelt : public Component {
  public:
    void onBegin() override;
    void onPhysicsStep() override;
    void onZoneStay(const Collision& c) override;
    void onZoneExit(const Collision& c) override;

    bool m_onConveyor = false;
    float moveSpeed = 1.6f;  // world units per second along +X

  private:
    Ref<GameObject> m_player;
};

}  // namespace nl
