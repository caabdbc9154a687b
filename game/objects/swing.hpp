#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Rigidbody;

// A hinged swing kept in motion: each physics step it is pushed the way it is already swinging
// while it swings outwards, so friction never brings it to rest. A swing hanging still gets no
// push.
class Swing : public Component {
  public:
    void onBegin() override;
    void onPhysicsStep() override;

    static constexpr float kSwingForce = 0.75f;  // newtons
    static constexpr float kMinSpeed = 0.01f;    // units/s below which the swing is not moving

    float m_swingForce = 0.0f;  // set at onBegin; reflected for the dump

  private:
    Ref<Rigidbody> m_rb2d;
};

}  // namespace nl
