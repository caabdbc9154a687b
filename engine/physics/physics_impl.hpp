#pragma once
// Private to the physics module: the Box2D world and the bookkeeping that ties its bodies and
// fixtures to scene objects and components.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <box2d/box2d.h>

#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"

namespace nl {

// One Box2D body and the object whose transform it mirrors.
struct PhysicsBody {
    b2Body* body = nullptr;
    GameObject* object = nullptr;
    Rigidbody* rigidbody = nullptr;    // null: the static body of a collider without one
    Collider* own = nullptr;           // that collider
    std::vector<Collider*> colliders;  // attached, in the order they joined
    size_t slot = 0;                   // index in Impl::bodies
    uint64_t syncedChain = 0;          // transform chain the body last agreed with
    uint64_t syncedVersion = 0;        // the object's own part of it
    bool rooted = false;               // the object had no parent then
    b2Vec2 lastPosition{0, 0};         // pose last taken from or written to the object
    float lastAngle = 0;
    bool moved = false;   // teleported or reshaped this step (zone pairs refresh)
    bool check = false;   // its object (or one above it) changed: compare the chain this step
    bool merged = false;  // a collider's share of the merged static body (body is not its own)
    uint64_t pairedLayers = 0;  // Impl::layersNow() when its zone pairs were last looked for
    // Rigidbody settings as last applied (game code may write the fields directly).
    BodyType type = BodyType::Static;
    float gravityScale = 1, linearDrag = 0, angularDrag = 0, mass = 0;
    bool fixedRotation = false, bullet = false, enabled = true;
    // The Rigidbody's settings block (bodyType to simulated) as last applied, byte for byte.
    static constexpr size_t kSettingsBytes =
        sizeof(BodyType) + 4 * sizeof(float) + 3 * sizeof(bool);
    unsigned char settings[kSettingsBytes] = {};
};

// Blocks side by side on the merged static body made into one box: the first holds the fixture,
// the others none while the run lasts. Any change to one of them ends the run.
struct BlockRun {
    std::vector<Collider*> members;
    b2Fixture* fixture = nullptr;
};

// Turns a collider's shapes, given in its object's coordinates, into fixtures on its body.
class ShapeBuilder {
  public:
    ShapeBuilder(const Collider& collider, GameObject& bodyObject, b2Body& body);
    // Shapes in world coordinates, for a body that sits at the origin unturned.
    ShapeBuilder(const Collider& collider, b2Body& worldBody);
    void box(Vec2 centre, Vec2 size, float edgeRadius);
    void circle(Vec2 centre, float radius);
    void polygon(const std::vector<Vec2>& points, Vec2 offset);
    // What went wrong, for one log line per build ("" when every shape was made).
    const std::string& problem() const { return m_problem; }
    std::vector<b2Fixture*>& fixtures() { return m_fixtures; }

  private:
    b2Vec2 toBody(Vec2 local) const;
    void add(const b2Shape& shape);
    void addConvex(std::vector<b2Vec2> points, float radius);
    void fail(const std::string& what);

    const Collider& m_collider;
    GameObject& m_object;
    GameObject& m_bodyObject;
    b2Body& m_body;
    Vec2 m_scale;          // the collider object's scale in the world
    bool m_direct;         // the collider sits on the body's own object
    bool m_world = false;  // the body is the world's frame
    bool m_mirrored;       // an odd number of negative scales flips the winding
    std::vector<b2Fixture*> m_fixtures;
    std::string m_problem;
};

// Splits a simple polygon (counter-clockwise) into convex pieces of at most
// b2_maxPolygonVertices corners. Empty when the outline is degenerate or crosses itself.
std::vector<std::vector<b2Vec2>> convexPieces(std::vector<b2Vec2> outline);

struct PhysicsWorld::Impl final : b2ContactListener, b2ContactFilter {
    explicit Impl(Engine& engine);
    ~Impl() override;

    // What each side of an overlap has heard so far.
    struct Side {
        // Quiet: nothing on that side listened when the overlap began, and nothing will hear
        // of it (a component added later hears the overlaps that begin after it came).
        enum State : uint8_t { None, All, Partial, Quiet };
        State state = None;
        long long enteredAt = 0;  // delivery of the Enter (state All)
        // State Partial: the components that had their Enter, and when.
        std::vector<std::pair<Ref<Component>, long long>> entered;
    };
    // One pair of colliders that overlap (or did at the last delivery).
    struct Overlap {
        Collider* a = nullptr;  // the lower id
        Collider* b = nullptr;
        Ref<GameObject> bodyObject[2];  // a's and b's body objects when not their own
        int count = 0;                  // touching fixture pairs right now
        bool zone = false;
        b2Contact* contact = nullptr;  // a touching contact, for the normal and point
        Vec2 relativeVelocity;         // b's velocity minus a's when the touch began
        Side side[2];
        bool loud = false;  // in Impl::loud: some side hears it
        // How they touch (a towards b), worked out once per delivery.
        long long touchAt = -1;
        Vec2 normal, point;
    };
    // A zone pair that Box2D does not report (neither body dynamic); found by our own queries.
    struct FixturePair {
        b2Fixture* a;
        b2Fixture* b;
        bool operator==(const FixturePair&) const = default;
    };

    // ---- lifecycle of components
    PhysicsBody* ensureBody(Rigidbody& rb);
    void removeRigidbody(Rigidbody& rb);
    void setBodyEnabled(PhysicsBody& pb, bool enabled);
    void addCollider(Collider& c);
    void attach(Collider& c);
    void detach(Collider& c);
    void removeCollider(Collider& c);  // onDestroy: out of the world, owed Exits sent now
    void applySettings(PhysicsBody& pb);
    void applyChangedSettings(PhysicsBody& pb);
    void applyMass(PhysicsBody& pb);
    void afterFixturesChanged(PhysicsBody& pb);

    // ---- the step
    void step(float dt);
    struct Overlap2 {
        float depth = 0;  // units
        Vec2 normal;      // from the shape into the other
    };
    Overlap2 deepestOverlap(b2Fixture* f, const std::string& tag, bool movingOnly) const;
    void keepClear();
    static constexpr int kKeepClearPasses = 3;
    static constexpr float kKeepClearSlop = 0.01f;      // units of overlap with fixed ground let be
    static constexpr float kKeepClearLiftStep = 0.05f;  // units a squeezed body is tried higher
    static constexpr int kKeepClearLiftSteps = 24;
    void syncBodies();
    void gatherChanged(GameObject& o);
    void markMoved(PhysicsBody& pb);
    void addBody(std::unique_ptr<PhysicsBody> owned, b2BodyDef& def);
    void noteSynced(PhysicsBody& pb);
    void addZoneProxies(Collider& c);
    void removeZoneProxies(Collider& c);
    void refreshZoneProxies(PhysicsBody& pb);
    bool listens(Collider& c, GameObject* bodyObject, bool zone);
    void forget(std::map<uint64_t, Overlap>::iterator it);
    void teleport(PhysicsBody& pb, bool keepPairsInPlace = false);
    void writeBack();
    void updateZonePairs();
    void deliver();

    // ---- events
    void pairBegan(b2Fixture* fa, b2Fixture* fb, b2Contact* contact);
    void pairEnded(b2Fixture* fa, b2Fixture* fb, b2Contact* contact);
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void enterSide(Overlap& o, int s);
    void staySide(Overlap& o, int s);
    void exitSide(Overlap& o, int s);

    // ---- helpers
    uint64_t placementOf(const Collider& c) const;
    void wakeTouching(b2Body* body, const b2Fixture* only = nullptr);
    void wakeOverlapping(b2Body* body);
    void dropZonePairs(const b2Fixture* f);
    bool visible(const b2Fixture* f, const std::string& tag) const;
    void compact();

    Engine& engine;
    b2World world;
    uint32_t layerMask[32];
    uint64_t layerRules = 1;  // counts changes to layerMask
    // Changes whenever an object's layer or which layers meet changes.
    uint64_t layersNow() const { return layerRules + engine.layerVersion(); }
    std::vector<std::unique_ptr<PhysicsBody>> bodies;     // creation order; null slots compacted
    std::vector<Collider*> colliders;                     // creation order; null slots compacted
    std::vector<PhysicsBody*> rigid;                      // the bodies of Rigidbodies, in order
    std::vector<Collider*> childColliders;                // on a child of their body's object
    std::vector<PhysicsBody*> movedStatics;               // collider-only bodies moved or reshaped
    std::vector<PhysicsBody*> checking, toSync, merging;  // bodies syncBodies looks at
    std::vector<Collider*> colliderScratch;               // syncBodies' copy of a list it edits
    // The static body at the origin that merged colliders put their fixtures on, and its entry
    // (never moved, never in `bodies`).
    PhysicsBody sharedStatic;
    b2Body* sharedBody();
    bool mayMerge(const Collider& c) const;
    std::vector<std::unique_ptr<BlockRun>> runs;
    void mergeBlockRuns();
    void endRun(BlockRun& run);
    std::vector<GameObject*> changedObjects;
    // What each watched object holds in the world: the bodies of its Rigidbodies and its
    // colliders in the world, so that a changed object is looked at without its components.
    struct Watched {
        std::vector<PhysicsBody*> bodies;
        std::vector<Collider*> colliders;
    };
    std::unordered_map<const GameObject*, Watched> watched;
    void forgetWatched(const GameObject& o, const void* entry);
    bool holes = false;
    uint32_t nextColliderId = 1;
    std::map<uint64_t, Overlap> overlaps;  // by the two collider ids: a stable delivery order
    std::set<uint64_t> byLaterId;          // the same keys with the two ids swapped
    std::vector<std::pair<uint64_t, Overlap*>> loud;     // the overlaps someone hears, by key
    std::vector<std::pair<uint64_t, Overlap*>> joining;  // heard from this delivery on
    bool loudHoles = false;                              // forgotten entries (null) left in `loud`
    std::vector<uint64_t> dirty;                         // overlaps whose count went to or from 0
    std::vector<FixturePair> zonePairs, freshPairs, oldPairs;
    std::vector<std::pair<uintptr_t, uintptr_t>> freshKeys, oldKeys;  // for comparing pairs
    // Zones on static bodies, for moving solids to look up: Box2D's own tree holds every tile,
    // this one only what such a mover can report against. The zones (and solids) of kinematic
    // bodies move every step; movers find them in kinematicByLeft.
    b2DynamicTree zoneTree;
    uint64_t zoneTreeVersion = 1;  // counts changes to zoneTree
    // A moving zone finds the static shapes near it in Box2D's tree, and keeps them while
    // staticVersion stands (Box2D's tree holds every tile).
    uint64_t shapesVersion = 1;  // counts shapes and bodies made, freed, switched, retyped
    uint64_t staticVersion = 1;  // the same and static bodies moved
    uint64_t kinematicListVersion = 0;
    std::vector<b2Fixture*> kinematicList;
    const std::vector<b2Fixture*>& kinematicShapes();
    std::vector<std::pair<float, b2Fixture*>> kinematicByLeft;  // by left edge, this step
    uint64_t kinematicByLeftVersion = 0;
    float kinematicWidth = 0;      // the widest of them
    bool kinematicSorted = false;  // kinematicByLeft is of this step
    void sortKinematicShapes();
    std::vector<uint64_t> delivering;        // the dirty keys of the delivery under way
    std::vector<PhysicsBody*> movedSources;  // non-dynamic bodies that moved in this step
    long long deliveries = 0;
    bool stepping = false;
    PhysicsWorld::StepObserver* observer = nullptr;
};

}  // namespace nl
