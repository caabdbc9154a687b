#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Rigidbody;

// A hinged swing kept in motion: each physics step it is pushed the way it is already swinging
// while it swings outwards, so friction never brings it to rest. The pushes only make up what
// the swing has lost: it keeps the amplitude it was hung with and never swings higher. A swing
// hanging still gets no push.
class Swing : public Component {
  public:
    void onBegin() override;
    void onPhysicsStep() override;

    static constexpr float kSwingForce = 0.75f;  // newtons
    static constexpr float kMinSpeed = 0.01f;    // units/s below which the swing is not moving
    // Share of the full push per degree the last swing fell short of the amplitude.
    static constexpr float kPushPerDegreeShort = 0.5f;

    float m_swingForce = 0.0f;  // set at onBegin; reflected for the dump
    float m_amplitude = 0.0f;   // degrees either side it keeps, its angle when hung
    float m_lastPeak = 0.0f;    // degrees out at the last turn of the swing

  private:
    Ref<Rigidbody> m_rb2d;
    float m_lastTurnSpeed = 0.0f;  // angular speed at the previous step, degrees/s
};

}  // namespace nl
