#include "game/objects/swing.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"

namespace nl {

NL_COMPONENT(Swing) { r.field("m_swingForce", &Swing::m_swingForce); }

void Swing::onBegin() {
    m_rb2d = object().getComponent<Rigidbody>();
    m_swingForce = kSwingForce;
}

void Swing::onPhysicsStep() {
    if (!m_rb2d) return;
    const float vx = m_rb2d->velocity().x;
    // Signed, so a swing turned a little clockwise reads as a small negative angle.
    const float r = std::remainder(object().rotation(), 360.0f);
    if (vx < kMinSpeed && r < 0)
        m_rb2d->addForce({-m_swingForce, 0});
    else if (vx > kMinSpeed && r > 0)
        m_rb2d->addForce({m_swingForce, 0});
}

}  // namespace nl
