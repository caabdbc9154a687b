#include "engine/physics/hinge.hpp"

#include <box2d/box2d.h>

#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"

namespace nl {

NL_COMPONENT(Hinge) { r.field("anchor", &Hinge::anchor); }

// Runs before every world step, so the joint exists before the body first moves.
void Hinge::onPhysicsStep() {
    auto* rb = object().getComponent<Rigidbody>();
    b2Body* body = rb ? rb->m_body : nullptr;
    if (body != m_body) Attach(body);
}

void Hinge::Attach(b2Body* body) {
    // A body the physics module destroyed took its joints with it.
    m_joint = nullptr;
    m_body = body;
    if (!body) return;
    b2World* world = body->GetWorld();
    const Vec2 pin = object().toWorld(anchor);
    if (m_ground && m_ground->GetWorld() != world) m_ground = nullptr;
    if (!m_ground) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(pin.x, pin.y);
        m_ground = world->CreateBody(&def);
    }
    b2RevoluteJointDef joint;
    joint.Initialize(m_ground, body, b2Vec2(pin.x, pin.y));
    m_joint = world->CreateJoint(&joint);
}

void Hinge::onDestroy() {
    // The world outlives every scene object; our ground body and with it the joint go now.
    if (m_ground) m_ground->GetWorld()->DestroyBody(m_ground);
    m_ground = nullptr;
    m_joint = nullptr;
    m_body = nullptr;
}

}  // namespace nl
