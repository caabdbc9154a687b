// The physics components: what they keep and how they hand themselves to the world.
#include <box2d/box2d.h>

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_impl.hpp"

namespace nl {
namespace {
// Goes through PhysicsWorld::of, which makes the world when the engine has none yet, so the first
// component to be created can bring it into being.
PhysicsWorld::Impl& worldOf(const Component& c) { return PhysicsWorld::of(c.engine()).impl(); }
}  // namespace

NL_COMPONENT(Rigidbody) {
    // The names stand in the order of BodyType's enumerators.
    r.field("bodyType", &Rigidbody::bodyType, {"Dynamic", "Kinematic", "Static"})
        .field("mass", &Rigidbody::mass)
        .field("gravityScale", &Rigidbody::gravityScale)
        .field("linearDrag", &Rigidbody::linearDrag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("fixedRotation", &Rigidbody::fixedRotation)
        .field("bullet", &Rigidbody::bullet)
        .field("simulated", &Rigidbody::simulated);
}

// The settings every collider kind shares (members of the base, seen as the kind's own).
template <class T>
static void colliderFields(Reflector<T>& r) {
    r.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger))
        .field("offset", static_cast<Vec2 T::*>(&Collider::offset))
        .field("friction", static_cast<float T::*>(&Collider::friction))
        .field("bounciness", static_cast<float T::*>(&Collider::bounciness))
        .field("density", static_cast<float T::*>(&Collider::density));
}

NL_COMPONENT(BoxCollider) {
    colliderFields(r);
    r.field("size", &BoxCollider::size).field("edgeRadius", &BoxCollider::edgeRadius);
}

NL_COMPONENT(CircleCollider) {
    colliderFields(r);
    r.field("radius", &CircleCollider::radius);
}

NL_COMPONENT(PolygonCollider) {
    colliderFields(r);
    r.field("points", &PolygonCollider::points);
}

// ---------------------------------------------------------------- Rigidbody

Vec2 Rigidbody::velocity() const {
    if (!m_body) return {};
    b2Vec2 v = m_body->GetLinearVelocity();
    return {v.x, v.y};
}

// Without a body the value is dropped, not kept for later.
void Rigidbody::setVelocity(Vec2 v) {
    if (m_body) m_body->SetLinearVelocity({v.x, v.y});
}

Vec2 Rigidbody::velocityAt(Vec2 worldPoint) const {
    if (!m_body) return {};
    b2Vec2 v = m_body->GetLinearVelocityFromWorldPoint({worldPoint.x, worldPoint.y});
    return {v.x, v.y};
}

float Rigidbody::angularVelocity() const {
    // Box2D works in radians: a spin of pi per second reads as 180 here.
    return m_body ? m_body->GetAngularVelocity() * kRadToDeg : 0.0f;
}

void Rigidbody::setAngularVelocity(float degreesPerSecond) {
    if (m_body) m_body->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

// Only summed here: calls of (1, 0) and (2, 0) reach Box2D as one force of (3, 0) when syncBodies
// applies the total and clears it.
void Rigidbody::addForce(Vec2 force) { m_pendingForce += force; }
void Rigidbody::addTorque(float torque) { m_pendingTorque += torque; }

void Rigidbody::setKinematic(bool kinematic) {
    // Passing false gives Dynamic whatever the type was before, so a Static body becomes Dynamic
    // too.
    setBodyType(kinematic ? BodyType::Kinematic : BodyType::Dynamic);
}

void Rigidbody::setBodyType(BodyType type) {
    // The field is written first because applySettings finds the change by comparing it with the
    // value last applied. With no body yet, ensureBody reads the field later.
    bodyType = type;
    if (m_info) worldOf(*this).applySettings(*m_info);
}

void Rigidbody::wakeUp() {
    if (m_body) m_body->SetAwake(true);
}

bool Rigidbody::isAwake() const { return m_body && m_body->IsAwake(); }

// A collider attached earlier may already have made this body; ensureBody then returns that one.
void Rigidbody::onCreate() { worldOf(*this).ensureBody(*this); }

void Rigidbody::onEnable() {
    // Switching on goes through the settings, so a body whose simulated is false stays out of the
    // world.
    if (m_info) worldOf(*this).applySettings(*m_info);
}

void Rigidbody::onDisable() {
    if (m_info) worldOf(*this).setBodyEnabled(*m_info, false);
}

void Rigidbody::onDestroy() {
    // m_info is already null when a step has removed the destroyed component, so the removal
    // happens once.
    if (m_info) worldOf(*this).removeRigidbody(*this);
}

// ---------------------------------------------------------------- Collider

void Collider::makeShapes(ShapeBuilder&) const {}

void BoxCollider::makeShapes(ShapeBuilder& out) const { out.box(offset, size, edgeRadius); }

void CircleCollider::makeShapes(ShapeBuilder& out) const { out.circle(offset, radius); }

void PolygonCollider::makeShapes(ShapeBuilder& out) const { out.polygon(points, offset); }

// Null while the collider is out of the world, and also when it sits on a static body with no
// Rigidbody.
Rigidbody* Collider::attachedBody() const { return m_attached ? m_attached->rigidbody : nullptr; }

bool Collider::isTouching(const Collider& other) const {
    if (m_id == 0 || other.m_id == 0) return false;
    auto& w = worldOf(*this);
    // Same key as pairKey: the lower id fills the high 32 bits, so ids 7 and 3 give 3 << 32 | 7
    // from either side.
    uint64_t lo = std::min(m_id, other.m_id), hi = std::max(m_id, other.m_id);
    auto it = w.overlaps.find(lo << 32 | hi);
    // An ended overlap stays in the map with count 0 until its Exit is delivered, so finding the
    // entry is not enough.
    return it != w.overlaps.end() && it->second.count > 0;
}

bool Collider::isTouchingTag(std::string_view tag) const {
    if (m_id == 0) return false;
    // Walks every overlap in the world, so the cost grows with all pairs and not just this
    // collider's.
    for (auto& [key, o] : worldOf(*this).overlaps) {
        if (o.count <= 0 || (o.a != this && o.b != this)) continue;
        const Collider* other = o.a == this ? o.b : o.a;
        if (!other->object().isDestroyed() && other->object().compareTag(tag)) return true;
    }
    return false;
}

void Collider::rebuild() {
    // Out of the world there is nothing to rebuild: attach reads the current fields when the
    // collider returns.
    if (!m_attached) return;
    auto& w = worldOf(*this);
    // Detaching destroys the fixtures, and for a collider without a Rigidbody its PhysicsBody
    // entry as well, so pointers to either must not be kept across this call.
    w.detach(*this);
    w.attach(*this);
}

void Collider::onCreate() { worldOf(*this).addCollider(*this); }

void Collider::onEnable() {
    // The id is 0 before addCollider and after the world is gone; the check also keeps worldOf
    // from making a new world then.
    if (m_id != 0) worldOf(*this).attach(*this);
}

void Collider::onDisable() {
    if (m_id != 0) worldOf(*this).detach(*this);
}

void Collider::onDestroy() {
    // Sends the owed Exits at once, while the object is still whole, then sets the id to 0.
    if (m_id != 0) worldOf(*this).removeCollider(*this);
}

}  // namespace nl
