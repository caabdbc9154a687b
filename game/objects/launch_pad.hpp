#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Animator;
class Player;
class Rigidbody;

// A pad that shoots out along one axis when the cat steps on it: it accelerates until it reaches
// its target, stops dead there (the cat flies on with the speed gained), holds until its retract
// countdown has run out, then creeps back to its start and becomes ready again. A sideways pad
// carries the cat standing on it and, as it stops, throws it on with the speed gained and a
// little lift, so the cat flies clear of the pad.
//
// Scenes give the way with one of m_moveUp, m_moveDown, m_moveLeft, m_moveRight (the first set
// wins, in that order). The way alone decides the sign: down and left pads run towards minus,
// which m_invert then shows; a scene's own m_invert is not needed and cannot contradict it.
class LaunchPad : public Component {
  public:
    void onBegin() override;
    void onPhysicsStep() override;
    void onZoneEnter(const Collision& c) override;
    void onZoneStay(const Collision& c) override;
    void onZoneExit(const Collision& c) override;

    enum class Way { None, Up, Down, Left, Right };
    Way way() const { return m_way; }

    bool m_invert = false;
    bool m_activate = false;  // a launch is requested or running
    bool m_moveUp = false, m_moveDown = false, m_moveLeft = false, m_moveRight = false;
    float m_moveSpeed = 0.0f;  // acceleration along the axis, units per second per second
    float m_moveDistance = 0.0f;
    float m_maxRetractTimer = 0.0f;  // seconds of physics time from the launch to the return
    bool m_active = false;           // launching or returning; the cat is ignored
    std::string sfxLaunch;           // heard as a launch begins
    float m_throwLift = 4.0f;        // units/s upward a sideways throw gives the cat

    static constexpr float kReturnStep = 0.01f;  // units per physics step back to the start

    // Private to the pad in spirit; reflected so the dump shows the cycle.
    Vec2 m_velocity;
    Vec3 m_startPosition, m_targetPositionHorizontal, m_targetPositionVertical;
    float m_retractTimer = 0.0f;
    bool m_reset = false;
    bool m_thrown = false;  // this launch has let its rider go

  private:
    void OnCat(const Collision& c);
    void Accelerate(bool beforeTarget);
    void SetTriggered(bool value);
    void CarrySideways(bool beforeTarget);

    Way m_way = Way::None;  // from the scene's flags, at onBegin
    Ref<Rigidbody> m_rb2d;
    Ref<Animator> animator;
    Ref<Player> m_rider;  // the cat while it stands in the pad's area
};

}  // namespace nl
