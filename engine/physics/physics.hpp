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
//
// One fixed step (PhysicsWorld::fixedStep, after every onPhysicsStep):
//   1. components destroyed since the last step leave the world; colliders whose object was
//      re-parented or re-scaled get their shapes rebuilt;
//   2. bodies whose object (or any parent) was moved by game code jump to the new place; a
//      child of a moving parent is carried with it; pending forces are applied;
//   3. the Box2D step;
//   4. dynamic and kinematic bodies write their pose back (world to local when parented), so
//      the hooks below see where things are after the step;
//   5. events: every Enter and Exit, then a Stay for every overlap that was already present
//      before this step and still is. Events are never sent from inside Box2D's callbacks.
//
// Who hears an event: the components of the collider's own object and, when that collider
// sits on a child of its body's object, the components of the body's object too (the cat
// hears what its foot sensors touch). Both sides of a pair hear it, each with the other side
// in nl::Collision. A pair is a pair of colliders: two colliders of one object touching one
// platform give two Enters. An overlap is a zone (onZone*) when either collider is a trigger,
// else a contact (onContact*); contacts carry the normal and a point of the touch (an Exit
// the last ones seen), zones leave them zero.
//
// A component hears an overlap only while it is active and enabled and has had its onBegin; a
// component that was not ready when an overlap began gets its Enter at the first step it is.
// Who may hear is settled when the overlap begins: a component added to an object later hears
// the overlaps that begin after that (so pairs nobody listens to, tile against crate, cost
// nothing while they last).
// Every Enter is matched by exactly one Exit to the same component (if it is still there to
// hear it), and a Stay comes only after the Enter. Nothing is delivered to an object that is
// destroyed or hidden.
//
// Switching a collider off (setEnabled(false), hiding its object or a parent) takes it out of
// the world at once: it no longer collides, queries no longer see it, and its overlaps end; a
// destroyed one leaves before the next step. Their Exits go out with the next step's events;
// when the collider's object is freed first (destroyed outside the fixed steps, or no step
// follows before the frame ends), they go out to the other side in the frame's destroy stage,
// just before the object is freed, so the Collision still names a whole object. An overlap that
// ends and begins again between two deliveries (a shape rebuilt when the cat turns round) is no
// event at all.
//
// Trigger zones report overlaps with every kind of body except static against static: zones on
// static objects (coins, the exit) see kinematic movers too, which Box2D alone does not report.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"

class b2Body;
class b2Fixture;
class b2World;

namespace nl {

enum class BodyType { Dynamic, Kinematic, Static };

struct PhysicsBody;
class ShapeBuilder;

class Rigidbody : public Component {
  public:
    // Settings (scene fields). Game code may also change them directly; the next step applies
    // the change. (Kept together in this order: the world compares them as one block.)
    BodyType bodyType = BodyType::Dynamic;
    float mass = 1.0f;  // kilograms; the colliders' densities are scaled to it; 0 or
                        // less: the mass comes from the densities
    float gravityScale = 1.0f;
    float linearDrag = 0.0f;    // Box2D linear damping, 1/s
    float angularDrag = 0.05f;  // Box2D angular damping, 1/s
    bool fixedRotation = false;
    bool bullet = false;    // continuous collision against other moving bodies
    bool simulated = true;  // false: the body takes no part, as when the component is disabled

    // Not a scene field: a tag whose kinematic shapes (movers) this dynamic body is lifted out of
    // at once after each step, instead of the solver easing it out over the next steps ("" none).
    std::string keepClearOf;

    Vec2 velocity() const;
    // The speed of the body's material at a world point: its own speed plus its spin's there.
    Vec2 velocityAt(Vec2 worldPoint) const;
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
    bool isAwake() const;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Physics module bookkeeping.
    b2Body* m_body = nullptr;
    PhysicsBody* m_info = nullptr;
    Vec2 m_pendingForce;
    float m_pendingTorque = 0;
};

class Collider : public Component {
  public:
    bool isTrigger = false;  // a zone: reports overlaps, does not collide
    Vec2 offset;             // local centre
    float friction = 0.4f;
    float bounciness = 0.0f;
    float density = 1.0f;  // used when the body has no set mass; zones weigh nothing

    // Whether this collider overlaps or touches `other` right now (after the last step).
    bool isTouching(const Collider& other) const;
    bool isTouchingTag(std::string_view tag) const;
    Rigidbody* attachedBody() const;
    // Applies changed settings or shape fields (isTrigger, size, points...) at once. A change of
    // the object's scale or parent is picked up by the next step without this.
    void rebuild();

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The shapes, in the collider object's own coordinates (offset included).
    virtual void makeShapes(ShapeBuilder& out) const;

    // Physics module bookkeeping.
    std::vector<b2Fixture*> m_fixtures;
    b2Body* m_ownBody = nullptr;        // static body made for a collider without a Rigidbody
    PhysicsBody* m_attached = nullptr;  // the body it belongs to while it is in the world
    uint32_t m_id = 0;                  // creation order in its world; orders event delivery
    size_t m_slot = 0;
    uint64_t m_placement = 0;            // parent chain and scale its shapes were built for
    std::vector<int32_t> m_zoneProxies;  // in the world's zone index (zones of static bodies)
    uint64_t m_listenStamp = 0;          // component lists last looked at for listeners
    long long m_listenCheckedAt = -1;    // delivery of that look
    uint32_t m_listenHooks = 0;          // the event hooks of the components there
    bool m_check = false;                // on a child: its placement may have changed
    bool m_ownStatic = false;            // moved after a merge: keeps a static body of its own
    // Per fixture of a moving solid: the zones near it and the box they were looked up for.
    // Per fixture of a moving zone: the static shapes near it, likewise.
    struct ZoneQuery {
        uint64_t version = 0;  // of the zone index (or of the static shapes) then
        Vec2 lower, upper;     // the box they were looked up for
        std::vector<int32_t> near;
        std::vector<b2Fixture*> solids;
    };
    std::vector<ZoneQuery> m_zoneQueries;
    struct BlockRun* m_run = nullptr;  // merged with touching blocks into one fixture
};

class BoxCollider : public Collider {
  public:
    Vec2 size{1, 1};
    float edgeRadius = 0.0f;
    void makeShapes(ShapeBuilder& out) const override;
};

class CircleCollider : public Collider {
  public:
    float radius = 0.5f;
    void makeShapes(ShapeBuilder& out) const override;
};

class PolygonCollider : public Collider {
  public:
    std::vector<Vec2> points;  // local, convex or not (split as needed), counter-clockwise
    void makeShapes(ShapeBuilder& out) const override;
};

// The world: settings from the scene, the step, events and queries.
class PhysicsWorld : public System {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    // The engine's world; made on first use when the app did not install it.
    static PhysicsWorld& of(Engine& engine);

    void setGravity(Vec2 g);
    Vec2 gravity() const;

    // Queries against shown, enabled colliders (triggers included); tag "" matches any.
    bool overlapPoint(Vec2 point, const std::string& tag = "") const;
    std::vector<GameObject*> overlapBox(Vec2 centre, Vec2 size, const std::string& tag = "") const;
    std::vector<GameObject*> overlapCircle(Vec2 centre, float radius,
                                           const std::string& tag = "") const;
    struct RayHit {
        GameObject* object = nullptr;
        Vec2 point, normal;
        float fraction = 0;
    };
    RayHit raycast(Vec2 from, Vec2 to, const std::string& tag = "",
                   bool includeTriggers = false) const;
    // How deep the collider's solid shapes, as drawn, reach into the solid shapes of other
    // bodies (of objects with the tag, "" any; only kinematic bodies, the movers, if asked) as
    // they stand now, in units; 0 when they only touch or are apart. Resting contact leaves none
    // (the solver keeps a thin skin apart).
    float pressDepth(const Collider& collider, const std::string& tag = "",
                     bool moversOnly = false) const;
    // Whether layers a and b collide (all pairs do unless set otherwise).
    void setLayerCollision(int a, int b, bool collide);

    void fixedStep(float dt) override;
    void sceneLoaded() override;

    // Sees each fixed step at the Box2D level, for benches that replay a scene's physics on a
    // bare world of their own: the forces as they go on, then the world just before and just
    // after Box2D steps it. One at a time; null to stop.
    struct StepObserver {
        virtual ~StepObserver() = default;
        virtual void force(const b2Body& body, Vec2 force, float torque) = 0;
        virtual void beforeStep(const b2World& world) = 0;
        virtual void afterStep(const b2World& world) = 0;
    };
    void setStepObserver(StepObserver* observer);

    struct Impl;
    Impl& impl() { return *m_impl; }

  private:
    Engine& m_engine;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace nl
