/*
 * Drives a pad away from its start with growing speed when the cat touches it, stops it at a set
 * distance and brings it home after a countdown. onBegin fixes the direction, the targets and the
 * sign of the speed. The zone callbacks only note the request and the rider; onPhysicsStep does
 * the moving. m_active stays set from the launch until the pad is home, which keeps a new launch
 * from starting meanwhile.
 */
#include "game/objects/launch_pad.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(LaunchPad) {
    r.field("m_invert", &LaunchPad::m_invert)
        .field("m_activate", &LaunchPad::m_activate)
        .field("m_moveUp", &LaunchPad::m_moveUp)
        .field("m_moveDown", &LaunchPad::m_moveDown)
        .field("m_moveLeft", &LaunchPad::m_moveLeft)
        .field("m_moveRight", &LaunchPad::m_moveRight)
        .field("m_moveSpeed", &LaunchPad::m_moveSpeed)
        .field("m_moveDistance", &LaunchPad::m_moveDistance)
        .field("m_maxRetractTimer", &LaunchPad::m_maxRetractTimer)
        .field("m_active", &LaunchPad::m_active)
        .field("sfxLaunch", &LaunchPad::sfxLaunch)
        .field("m_throwLift", &LaunchPad::m_throwLift)
        .field("m_velocity", &LaunchPad::m_velocity)
        .field("m_startPosition", &LaunchPad::m_startPosition)
        .field("m_targetPositionHorizontal", &LaunchPad::m_targetPositionHorizontal)
        .field("m_targetPositionVertical", &LaunchPad::m_targetPositionVertical)
        .field("m_retractTimer", &LaunchPad::m_retractTimer)
        .field("m_reset", &LaunchPad::m_reset)
        .field("m_thrown", &LaunchPad::m_thrown);
}

void LaunchPad::onBegin() {
    m_rb2d = object().getComponent<Rigidbody>();
    m_startPosition = object().position();
    m_retractTimer = m_maxRetractTimer;
    animator = object().getComponent<Animator>();
    const Vec3 s = m_startPosition;
    // The first flag set wins, in this order: a pad with both m_moveUp and m_moveLeft goes up.
    m_way = m_moveUp      ? Way::Up
            : m_moveDown  ? Way::Down
            : m_moveLeft  ? Way::Left
            : m_moveRight ? Way::Right
                          : Way::None;
    m_invert = m_way == Way::Down || m_way == Way::Left;
    if (m_invert) {
        m_targetPositionHorizontal = {s.x - m_moveDistance, s.y, s.z};
        m_targetPositionVertical = {s.x, s.y - m_moveDistance, s.z};
        // m_velocity points along the positive axis for both directions, so Down and Left need a
        // negative speed. The field itself is negated, so a second run would turn the pad around.
        m_moveSpeed = -m_moveSpeed;
    } else {
        m_targetPositionHorizontal = {s.x + m_moveDistance, s.y, s.z};
        m_targetPositionVertical = {s.x, s.y + m_moveDistance, s.z};
    }
}

void LaunchPad::OnCat(const Collision& c) {
    if (!c.other->compareTag("Player")) return;
    if (!m_active) m_activate = true;
    if (!m_rider) m_rider = c.other->getComponent<Player>();
}

void LaunchPad::onZoneExit(const Collision& c) {
    if (c.other->compareTag("Player")) m_rider = nullptr;
}

// A sideways pad cannot push the cat along by friction alone (it would slide out from under
// it): it takes the cat with it, and lets it go with the speed gained when it stops.
void LaunchPad::CarrySideways(bool beforeTarget) {
    if (!m_rb2d) return;
    // Read before Accelerate, which zeroes the velocity at the target: a pad arriving at 12
    // units/s throws the cat at 12, not 0.
    const float speed = m_rb2d->velocity().x;
    Accelerate(beforeTarget);
    Player* cat = m_rider.get();
    if (!cat || cat->isDead || !cat->rb2d || m_thrown) return;
    if (beforeTarget) {
        // Carried, the cat is the pad's already: its run keys do not walk it off the pad.
        cat->Throw({m_rb2d->velocity().x, cat->rb2d->velocity().y});
    } else if (speed != 0) {
        // A fall is cut to 0 before the lift is added: with a lift of 4, a vertical speed of -3
        // becomes 4 and one of 2 becomes 6.
        cat->Throw({speed, std::max(cat->rb2d->velocity().y, 0.0f) + m_throwLift});
        cat->Launched();
        m_thrown = true;
    }
}

void LaunchPad::onZoneEnter(const Collision& c) { OnCat(c); }
void LaunchPad::onZoneStay(const Collision& c) { OnCat(c); }

void LaunchPad::SetTriggered(bool value) {
    if (animator) animator->SetBool("isTriggered", value);
}

void LaunchPad::Accelerate(bool beforeTarget) {
    if (!m_rb2d) return;
    // With m_moveSpeed 50 and a step of 0.02 s, each step adds 1 unit/s; from the target on, the
    // pad is held still until the countdown ends.
    if (beforeTarget)
        m_rb2d->setVelocity(m_rb2d->velocity() +
                            m_velocity * (m_moveSpeed * time().fixedDeltaTime()));
    else
        m_rb2d->setVelocity({0, 0});
}

void LaunchPad::onPhysicsStep() {
    const float dt = time().fixedDeltaTime();
    // Both a resting pad and one on its way home come through here; m_reset holds for just the
    // first step after a launch.
    if (!m_activate || m_reset) {
        // A launch cut short by the countdown must not carry the pad on while it creeps home.
        if (m_reset && m_rb2d) m_rb2d->setVelocity({0, 0});
        const Vec2 back = moveToward(object().position().xy(), m_startPosition.xy(), kReturnStep);
        if (Vec3(back, 0) != object().position()) object().setPosition(Vec3(back, 0));
        m_reset = false;
        if (approxEqual(object().position(), m_startPosition)) {
            m_active = false;
            SetTriggered(false);
        }
        return;
    }

    if (!m_active) {
        m_active = true;
        m_thrown = false;
        if (auto* audio = engine().service<AudioManager>(); audio && !sfxLaunch.empty())
            audio->PlayOnce(sfxLaunch);
    }
    // Counts from the launch, not from the arrival, so it includes the time the pad stands at its
    // target.
    m_retractTimer -= dt;
    const Vec3 at = object().position();
    switch (m_way) {
        case Way::Up: {
            m_velocity = {0, 1};
            // Read before Accelerate stops the pad, so Launched is called only in the step of
            // arrival; a step later the speed is already 0.
            const bool rising = m_rb2d && m_rb2d->velocity().y > 0;
            const bool beforeTarget = at.y < m_targetPositionVertical.y;
            Accelerate(beforeTarget);
            // The pad stops dead at its height and the cat on it flies on.
            if (rising && !beforeTarget)
                if (Player* cat = m_rider.get()) cat->Launched();
            SetTriggered(true);
            break;
        }
        case Way::Down:
            m_velocity = {0, 1};
            Accelerate(at.y > m_targetPositionVertical.y);
            break;
        case Way::Left:
            m_velocity = {1, 0};
            CarrySideways(at.x > m_targetPositionHorizontal.x);
            break;
        case Way::Right:
            m_velocity = {1, 0};
            CarrySideways(at.x < m_targetPositionHorizontal.x);
            break;
        case Way::None:
            // With no direction set, the pad is held at its start until the countdown runs out.
            object().setPosition(Vec3(m_startPosition.xy(), object().position().z));
            SetTriggered(false);
            break;
    }
    // The way home begins in the next step, through the m_reset branch above, with the timer
    // already full for the next launch.
    if (m_retractTimer <= 0) {
        m_reset = true;
        m_activate = false;
        m_retractTimer = m_maxRetractTimer;
    }
}

}  // namespace nl
