#include "game/objects/swing.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"

namespace nl {

NL_COMPONENT(Swing) {
    r.field("m_swingForce", &Swing::m_swingForce)
        .field("m_amplitude", &Swing::m_amplitude)
        .field("m_lastPeak", &Swing::m_lastPeak);
}

void Swing::onBegin() {
    m_rb2d = object().getComponent<Rigidbody>();
    m_swingForce = kSwingForce;
    m_amplitude = std::fabs(std::remainder(object().rotation(), 360.0f));
    m_lastPeak = m_amplitude;
}

void Swing::onPhysicsStep() {
    if (!m_rb2d) return;
    const float vx = m_rb2d->velocity().x;
    // Signed, so a swing turned a little clockwise reads as a small negative angle.
    const float r = std::remainder(object().rotation(), 360.0f);
    // Where the swing turns back it is as far out as it goes this time.
    const float w = m_rb2d->angularVelocity();
    if ((w > 0) != (m_lastTurnSpeed > 0) && m_lastTurnSpeed != 0) m_lastPeak = std::fabs(r);
    m_lastTurnSpeed = w;
    // A push in proportion to what the last swing fell short by: none at full height, so the
    // pushes never pump it higher than it was hung.
    const float share = std::clamp((m_amplitude - m_lastPeak) * kPushPerDegreeShort, 0.0f, 1.0f);
    if (share <= 0) return;
    if (vx < kMinSpeed && r < 0)
        m_rb2d->addForce({-m_swingForce * share, 0});
    else if (vx > kMinSpeed && r > 0)
        m_rb2d->addForce({m_swingForce * share, 0});
}

}  // namespace nl
