#pragma once
// Physics on Box2D: bodies, colliders (solid or trigger zones), contacts and queries.
//
// An object with colliders and no Rigidbody is static. Colliders on children of a body's
// object belong to that body. Units are world units (1 unit = 1 Box2D metre), y up, angles in
// degrees on the game side.
//
// Transform and body stay in step: game code that moves an object's transform (the cat runs
// by moving its transform; movers; parents) moves its body before the next step; after each
// step bodies write their transforms back.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"

class b2Body;
class b2Fixture;

namespace nl {

enum class BodyType { Dynamic, Kinematic, Static };

class Rigidbody : public Component {
public:
    // Settings (scene fields).
    BodyType bodyType = BodyType::Dynamic;
    float mass = 1.0f;           // kilograms; the colliders' densities are scaled to it
    float gravityScale = 1.0f;
    float linearDrag = 0.0f;     // Box2D linear damping, 1/s
    float angularDrag = 0.05f;   // Box2D angular damping, 1/s
    bool fixedRotation = false;
    bool bullet = false;         // continuous collision against other moving bodies
    bool simulated = true;

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second
    void setAngularVelocity(float degreesPerSecond);
    // A continuous force (newtons) acting over the next physics step, then cleared. Forces added
    // in onFrame or onPhysicsStep of a frame all act over the frame's next step.
    void addForce(Vec2 force);
    void addTorque(float torque);
    bool isKinematic() const { return bodyType == BodyType::Kinematic; }
    void setKinematic(bool kinematic);
    void setBodyType(BodyType type);
    void wakeUp();

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Physics module bookkeeping.
    b2Body* m_body = nullptr;
    Vec2 m_pendingForce;
    float m_pendingTorque = 0;
    uint64_t m_syncedVersion = 0;
};

class Collider : public Component {
public:
    bool isTrigger = false;  // a zone: reports overlaps, does not collide
    Vec2 offset;             // local centre
    float friction = 0.4f;
    float bounciness = 0.0f;
    float density = 1.0f;    // used when the body has no set mass

    // Whether this collider overlaps or touches `other` right now (after the last step).
    bool isTouching(const Collider& other) const;
    bool isTouchingTag(const std::string& tag) const;
    Rigidbody* attachedBody() const;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Physics module bookkeeping.
    std::vector<b2Fixture*> m_fixtures;
    b2Body* m_ownBody = nullptr;  // static body made for a collider without a Rigidbody
};

class BoxCollider : public Collider {
public:
    Vec2 size{1, 1};
    float edgeRadius = 0.0f;
};

class CircleCollider : public Collider {
public:
    float radius = 0.5f;
};

class PolygonCollider : public Collider {
public:
    std::vector<Vec2> points;  // local, convex or not (split as needed), counter-clockwise
};

// The world: settings from the scene, the step, events and queries.
class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    void setGravity(Vec2 g);
    Vec2 gravity() const;

    // Queries against shown, enabled colliders (triggers included); tag "" matches any.
    bool overlapPoint(Vec2 point, const std::string& tag = "") const;
    std::vector<GameObject*> overlapBox(Vec2 centre, Vec2 size, const std::string& tag = "") const;
    std::vector<GameObject*> overlapCircle(Vec2 centre, float radius, const std::string& tag = "") const;
    struct RayHit {
        GameObject* object = nullptr;
        Vec2 point, normal;
        float fraction = 0;
    };
    RayHit raycast(Vec2 from, Vec2 to, const std::string& tag = "", bool includeTriggers = false) const;
    // Whether layers a and b collide (all pairs do unless set otherwise).
    void setLayerCollision(int a, int b, bool collide);

    void fixedStep(float dt) override;
    void sceneLoaded() override;

    struct Impl;
    Impl& impl() { return *m_impl; }

private:
    Engine& m_engine;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace nl
