// The physics world: bodies for components, the fixed step, overlap events and queries.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>
#include <tuple>
#include <type_traits>

#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"
#include "engine/physics/physics_impl.hpp"

namespace nl {

NL_SYSTEM(PhysicsWorld, 100) { return &engine.addService<PhysicsWorld>(engine); }

namespace {
constexpr int32 kVelocityIterations = 8;
constexpr int32 kPositionIterations = 3;
constexpr float kZoneQueryMargin = 1.0f;  // units around a mover's box its nearby zones cover

b2BodyType toBox2d(BodyType t) {
    switch (t) {
        case BodyType::Dynamic:
            return b2_dynamicBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            break;
    }
    return b2_staticBody;
}

Collider* colliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

PhysicsBody* infoOf(const b2Body* b) {
    return reinterpret_cast<PhysicsBody*>(const_cast<b2Body*>(b)->GetUserData().pointer);
}

// The entry a fixture belongs to: its body's, or its collider's share of the merged body.
PhysicsBody* entryOf(const b2Fixture* f) {
    Collider* c = colliderOf(f);
    return c && c->m_attached ? c->m_attached : infoOf(f->GetBody());
}

uint64_t pairKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t{a} << 32 | b) : (uint64_t{b} << 32 | a);
}

uint64_t mix(uint64_t h, uint64_t v) {
    return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

uint64_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Changes whenever the object or any parent is moved, turned, scaled or re-parented.
uint64_t chainOf(const GameObject& o) {
    uint64_t h = o.transformVersion();
    for (const GameObject* p = o.parent(); p; p = p->parent())
        h = mix(mix(h, reinterpret_cast<uintptr_t>(p)), p->transformVersion());
    return h;
}

int depthOf(const GameObject& o) {
    int d = 0;
    for (const GameObject* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}

Rigidbody* nearestRigidbody(GameObject& o) {
    for (GameObject* p = &o; p; p = p->parent())
        if (auto* rb = p->getComponent<Rigidbody>()) return rb;
    return nullptr;
}

// Whether a component may hear physics events now (see physics.hpp).
bool ready(const Component* c) { return c->m_begun && c->m_created && c->isActiveAndEnabled(); }

template <class F>
struct QueryFn final : b2QueryCallback {
    explicit QueryFn(F f) : fn(std::move(f)) {}
    bool ReportFixture(b2Fixture* fixture) override { return fn(fixture); }
    F fn;
};
template <class F>
void query(const b2World& world, const b2AABB& box, F fn) {
    QueryFn<F> q(std::move(fn));
    world.QueryAABB(&q, box);
}

template <class F>
struct RayFn final : b2RayCastCallback {
    explicit RayFn(F f) : fn(std::move(f)) {}
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
        return fn(f, p, n, fraction);
    }
    F fn;
};

b2AABB boundsOf(const b2Fixture* f, const b2Transform& xf) {
    b2AABB box;
    f->GetShape()->ComputeAABB(&box, xf, 0);
    for (int32 i = 1; i < f->GetShape()->GetChildCount(); ++i) {
        b2AABB more;
        f->GetShape()->ComputeAABB(&more, xf, i);
        box.Combine(more);
    }
    return box;
}
}  // namespace

// ---------------------------------------------------------------- setup

PhysicsWorld::Impl::Impl(Engine& e) : engine(e), world(b2Vec2(0, -9.81f)) {
    std::fill(std::begin(layerMask), std::end(layerMask), 0xFFFFFFFFu);
    world.SetContactListener(this);
    world.SetContactFilter(this);
    Vec2 g = engine.sceneSettings().gravity;
    world.SetGravity({g.x, g.y});
}

PhysicsWorld::Impl::~Impl() {
    // Components that outlive the world (a world replaced in a test) forget it.
    for (auto& pb : bodies)
        if (pb && pb->rigidbody) {
            pb->rigidbody->m_body = nullptr;
            pb->rigidbody->m_info = nullptr;
            pb->object->unwatch();
        }
    for (Collider* c : colliders)
        if (c) {
            if (c->m_attached) c->object().unwatch();
            c->m_run = nullptr;
            c->m_fixtures.clear();
            c->m_zoneProxies.clear();
            c->m_zoneQueries.clear();
            c->m_attached = nullptr;
            c->m_ownBody = nullptr;
            c->m_id = 0;
        }
}

PhysicsWorld::PhysicsWorld(Engine& engine)
    : m_engine(engine), m_impl(std::make_unique<Impl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    if (auto* w = engine.service<PhysicsWorld>()) return *w;
    return engine.addService<PhysicsWorld>(engine);
}

void PhysicsWorld::setGravity(Vec2 g) { m_impl->world.SetGravity({g.x, g.y}); }

Vec2 PhysicsWorld::gravity() const {
    b2Vec2 g = m_impl->world.GetGravity();
    return {g.x, g.y};
}

void PhysicsWorld::sceneLoaded() {
    setGravity(m_engine.sceneSettings().gravity);
    if (m_engine.sceneSettings().mergeStatic) m_impl->mergeBlockRuns();
}

void PhysicsWorld::fixedStep(float dt) { m_impl->step(dt); }

void PhysicsWorld::setStepObserver(StepObserver* observer) { m_impl->observer = observer; }

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::line("setLayerCollision: layers run from 0 to 31; " + std::to_string(a) + " and " +
                  std::to_string(b) + " are left as they were.");
        return;
    }
    auto& m = m_impl->layerMask;
    if (collide) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
    ++m_impl->layerRules;
    for (Collider* c : m_impl->colliders)
        if (c)
            for (b2Fixture* f : c->m_fixtures) f->Refilter();
}

// ---------------------------------------------------------------- bodies

PhysicsBody* PhysicsWorld::Impl::ensureBody(Rigidbody& rb) {
    if (rb.m_info) return rb.m_info;
    auto owned = std::make_unique<PhysicsBody>();
    PhysicsBody* pb = owned.get();
    pb->object = &rb.object();
    pb->rigidbody = &rb;
    pb->type = rb.bodyType;
    pb->gravityScale = rb.gravityScale;
    pb->linearDrag = rb.linearDrag;
    pb->angularDrag = rb.angularDrag;
    pb->fixedRotation = rb.fixedRotation;
    pb->bullet = rb.bullet;
    pb->enabled = rb.simulated && rb.isActiveAndEnabled();

    b2BodyDef def;
    Vec3 p = pb->object->position();
    def.type = toBox2d(rb.bodyType);
    def.position = {p.x, p.y};
    def.angle = pb->object->rotation() * kDegToRad;
    def.gravityScale = rb.gravityScale;
    def.linearDamping = rb.linearDrag;
    def.angularDamping = rb.angularDrag;
    def.fixedRotation = rb.fixedRotation;
    def.bullet = rb.bullet;
    def.enabled = pb->enabled;
    addBody(std::move(owned), def);
    rigid.push_back(pb);
    rb.m_body = pb->body;
    rb.m_info = pb;
    rb.object().watch();
    watched[&rb.object()].bodies.push_back(pb);
    static_assert(std::is_same_v<decltype(rb.bodyType), BodyType> &&
                  std::is_same_v<decltype(rb.angularDrag), float> &&
                  std::is_same_v<decltype(rb.simulated), bool>);
    assert(reinterpret_cast<const char*>(&rb.simulated) + 1 ==
           reinterpret_cast<const char*>(&rb.bodyType) + PhysicsBody::kSettingsBytes);
    applyMass(*pb);

    // Colliders below that made do with another body (or their own) belong to this one now.
    std::vector<Collider*> below;
    rb.object().getComponentsInChildren(below, true);
    for (Collider* c : below)
        if (c->m_attached && c->m_attached != pb && nearestRigidbody(c->object()) == &rb) {
            detach(*c);
            attach(*c);
        }
    return pb;
}

void PhysicsWorld::Impl::removeRigidbody(Rigidbody& rb) {
    PhysicsBody* pb = rb.m_info;
    if (!pb) return;
    ++staticVersion, ++shapesVersion;
    std::vector<Collider*> attached = pb->colliders;
    for (Collider* c : attached) detach(*c);
    for (b2Fixture* f = pb->body->GetFixtureList(); f; f = f->GetNext()) dropZonePairs(f);
    wakeTouching(pb->body);
    world.DestroyBody(pb->body);
    rb.m_body = nullptr;
    rb.m_info = nullptr;
    rb.object().unwatch();
    forgetWatched(rb.object(), pb);
    std::erase(rigid, pb);
    bodies[pb->slot].reset();
    holes = true;
    // Colliders that stay (only the Rigidbody was removed) fall back to another body.
    for (Collider* c : attached)
        if (!c->m_destroyed && c->isActiveAndEnabled()) attach(*c);
}

void PhysicsWorld::Impl::setBodyEnabled(PhysicsBody& pb, bool enabled) {
    if (pb.enabled == enabled) return;
    pb.enabled = enabled;
    ++staticVersion, ++shapesVersion;
    if (!enabled) {
        wakeTouching(pb.body);
        for (b2Fixture* f = pb.body->GetFixtureList(); f; f = f->GetNext()) dropZonePairs(f);
        pb.body->SetEnabled(false);  // its contacts end here
        if (pb.rigidbody) {
            pb.rigidbody->m_pendingForce = {};
            pb.rigidbody->m_pendingTorque = 0;
        }
    } else {
        pb.body->SetEnabled(true);
        // The object may have moved while the body was out of the world.
        teleport(pb);
        noteSynced(pb);
    }
    for (Collider* c : pb.colliders) {
        removeZoneProxies(*c);
        addZoneProxies(*c);
    }
}

namespace {
// The same bytes, compared in three overlapping words: a call to memcmp for a block this small
// costs more than the comparison, for every body every step.
inline bool sameSettings(const void* a, const void* b) {
    constexpr size_t n = PhysicsBody::kSettingsBytes;
    static_assert(n > 16 && n <= 24);
    auto word = [](const void* p, size_t at) {
        uint64_t w;
        std::memcpy(&w, static_cast<const char*>(p) + at, sizeof w);
        return w;
    };
    return ((word(a, 0) ^ word(b, 0)) | (word(a, 8) ^ word(b, 8)) |
            (word(a, n - 8) ^ word(b, n - 8))) == 0;
}

// Nothing changed (every step, for nearly every body): the settings as they were last applied,
// byte for byte, and the same switch on or off.
inline bool settingsStand(const PhysicsBody& pb) {
    const Rigidbody& rb = *pb.rigidbody;
    return sameSettings(&rb.bodyType, pb.settings) &&
           (rb.simulated && !rb.m_destroyed && rb.enabled() && rb.object().activeInHierarchy()) ==
               pb.enabled;
}
}  // namespace

void PhysicsWorld::Impl::applySettings(PhysicsBody& pb) {
    if (settingsStand(pb)) return;
    Rigidbody& rb = *pb.rigidbody;
    const void* block = &rb.bodyType;
    applyChangedSettings(pb);
    std::memcpy(pb.settings, block, PhysicsBody::kSettingsBytes);
}

void PhysicsWorld::Impl::applyChangedSettings(PhysicsBody& pb) {
    Rigidbody& rb = *pb.rigidbody;
    b2Body* b = pb.body;
    if (rb.bodyType != pb.type) {
        pb.type = rb.bodyType;
        ++staticVersion, ++shapesVersion;
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) dropZonePairs(f);
        wakeTouching(b);
        b->SetType(toBox2d(rb.bodyType));
        applyMass(pb);
        markMoved(pb);
        refreshZoneProxies(pb);
    }
    if (rb.gravityScale != pb.gravityScale) b->SetGravityScale(pb.gravityScale = rb.gravityScale);
    if (rb.linearDrag != pb.linearDrag) b->SetLinearDamping(pb.linearDrag = rb.linearDrag);
    if (rb.angularDrag != pb.angularDrag) b->SetAngularDamping(pb.angularDrag = rb.angularDrag);
    if (rb.bullet != pb.bullet) b->SetBullet(pb.bullet = rb.bullet);
    if (rb.fixedRotation != pb.fixedRotation) {
        b->SetFixedRotation(pb.fixedRotation = rb.fixedRotation);
        applyMass(pb);
    }
    if (rb.mass != pb.mass) applyMass(pb);
    setBodyEnabled(pb, rb.simulated && rb.isActiveAndEnabled());
}

void PhysicsWorld::Impl::applyMass(PhysicsBody& pb) {
    if (!pb.rigidbody) return;
    Rigidbody& rb = *pb.rigidbody;
    pb.mass = rb.mass;
    if (pb.body->GetType() != b2_dynamicBody) return;
    pb.body->ResetMassData();  // from the densities
    b2MassData md;
    pb.body->GetMassData(&md);
    // Box2D 2.4 leaves a body without solid shapes (only zones, or none) weightless: it would
    // neither fall nor take forces. It weighs its set mass, or 1 kg, at its origin.
    float want = rb.mass > 0 ? rb.mass : (md.mass > 0 ? md.mass : 1.0f);
    if (md.mass == want) return;
    if (md.mass > 0) {
        // Same shape of mass, scaled to the set total; md.I is about the body origin.
        md.I *= want / md.mass;
    } else {
        md.center = b2Vec2_zero;
        md.I = 0;
    }
    md.mass = want;
    pb.body->SetMassData(&md);
}

void PhysicsWorld::Impl::afterFixturesChanged(PhysicsBody& pb) {
    applyMass(pb);
    if (pb.body->GetType() != b2_staticBody) pb.body->SetAwake(true);
    markMoved(pb);
}

// Makes the Box2D body for a new entry and files it, in step with its object from the start.
void PhysicsWorld::Impl::addBody(std::unique_ptr<PhysicsBody> owned, b2BodyDef& def) {
    PhysicsBody* pb = owned.get();
    def.userData.pointer = reinterpret_cast<uintptr_t>(pb);
    pb->body = world.CreateBody(&def);
    noteSynced(*pb);
    pb->lastPosition = pb->body->GetPosition();
    pb->lastAngle = pb->body->GetAngle();
    pb->slot = bodies.size();
    bodies.push_back(std::move(owned));
}

void PhysicsWorld::Impl::noteSynced(PhysicsBody& pb) {
    pb.syncedChain = chainOf(*pb.object);
    pb.syncedVersion = pb.object->transformVersion();
    pb.rooted = pb.object->parent() == nullptr;
}

void PhysicsWorld::Impl::addZoneProxies(Collider& c) {
    PhysicsBody* pb = c.m_attached;
    if (!pb || !c.isTrigger || !pb->enabled || pb->body->GetType() != b2_staticBody) return;
    if (!c.m_zoneProxies.empty()) return;
    for (b2Fixture* f : c.m_fixtures)
        c.m_zoneProxies.push_back(zoneTree.CreateProxy(boundsOf(f, pb->body->GetTransform()), f));
    ++zoneTreeVersion;
}

void PhysicsWorld::Impl::removeZoneProxies(Collider& c) {
    if (!c.m_zoneProxies.empty()) ++zoneTreeVersion;
    for (int32_t id : c.m_zoneProxies) zoneTree.DestroyProxy(id);
    c.m_zoneProxies.clear();
}

void PhysicsWorld::Impl::refreshZoneProxies(PhysicsBody& pb) {
    for (Collider* c : pb.colliders) {
        removeZoneProxies(*c);
        addZoneProxies(*c);
    }
}

// A non-dynamic body that moved or changed shape looks for its zone pairs after the next step.
void PhysicsWorld::Impl::markMoved(PhysicsBody& pb) {
    if (pb.moved || pb.body->GetType() == b2_dynamicBody) return;
    pb.moved = true;
    if (!pb.rigidbody) movedStatics.push_back(&pb);
}

// ---------------------------------------------------------------- colliders

void PhysicsWorld::Impl::addCollider(Collider& c) {
    if (c.m_id != 0) return;
    c.m_id = nextColliderId++;
    c.m_slot = colliders.size();
    colliders.push_back(&c);
    attach(c);
}

b2Body* PhysicsWorld::Impl::sharedBody() {
    if (!sharedStatic.body) {
        b2BodyDef def;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&sharedStatic);
        sharedStatic.body = world.CreateBody(&def);
        sharedStatic.slot = SIZE_MAX;
    }
    return sharedStatic.body;
}

// Solid colliders of bodiless objects share the static body when the scene asks for it, until
// one of them moves.
bool PhysicsWorld::Impl::mayMerge(const Collider& c) const {
    return engine.sceneSettings().mergeStatic && !c.isTrigger && !c.m_ownStatic;
}

void PhysicsWorld::Impl::attach(Collider& c) {
    if (c.m_attached || c.m_id == 0 || !c.isActiveAndEnabled()) return;
    PhysicsBody* pb;
    Rigidbody* rb = nearestRigidbody(c.object());
    if (rb) {
        pb = ensureBody(*rb);
    } else if (mayMerge(c)) {
        auto owned = std::make_unique<PhysicsBody>();
        pb = owned.get();
        pb->object = &c.object();
        pb->own = &c;
        pb->merged = true;
        pb->body = sharedBody();
        noteSynced(*pb);
        pb->slot = bodies.size();
        bodies.push_back(std::move(owned));
        c.m_ownBody = pb->body;
    } else {
        auto owned = std::make_unique<PhysicsBody>();
        pb = owned.get();
        pb->object = &c.object();
        pb->own = &c;
        b2BodyDef def;
        Vec3 p = pb->object->position();
        def.position = {p.x, p.y};
        def.angle = pb->object->rotation() * kDegToRad;
        addBody(std::move(owned), def);
        c.m_ownBody = pb->body;
    }
    c.m_attached = pb;
    ++staticVersion, ++shapesVersion;
    c.object().watch();
    watched[&c.object()].colliders.push_back(&c);
    pb->colliders.push_back(&c);
    if (&c.object() != pb->object) childColliders.push_back(&c);
    ShapeBuilder shapes =
        pb->merged ? ShapeBuilder(c, *pb->body) : ShapeBuilder(c, *pb->object, *pb->body);
    c.makeShapes(shapes);
    c.m_fixtures = std::move(shapes.fixtures());
    if (!shapes.problem().empty())
        Log::line(c.typeName() + " on \"" + c.object().path() + "\": " + shapes.problem() +
                  "; it collides with nothing until that is fixed.");
    c.m_placement = placementOf(c);
    c.m_listenStamp = 0;
    c.m_listenCheckedAt = -1;
    addZoneProxies(c);
    afterFixturesChanged(*pb);
}

// Level blocks side by side (unturned boxes on the merged body, nothing on their objects but
// the collider and its picture, the same tag, layer and surface, touching edge to edge in one
// row) become one box: fewer fixtures and contacts for the physics engine. Events and queries
// then name the run's first block.
void PhysicsWorld::Impl::mergeBlockRuns() {
    static const std::string& box = Registry::nameOf<BoxCollider>();
    struct Block {
        BoxCollider* c;
        float left, right, bottom, top;
    };
    std::vector<Block> blocks;
    ++staticVersion, ++shapesVersion;
    for (auto& owned : bodies) {
        PhysicsBody* pb = owned.get();
        if (!pb || !pb->merged || pb->own->m_typeName != &box || pb->own->m_run) continue;
        auto* c = static_cast<BoxCollider*>(pb->own);
        GameObject& o = c->object();
        if (c->m_fixtures.size() != 1 || c->edgeRadius != 0 || o.rotation() != 0) continue;
        Vec2 scale = o.lossyScale();
        if (!(scale.x > 0 && scale.y > 0)) continue;
        bool bare = true;
        for (auto& comp : o.components())
            if (comp.get() != c && comp->typeName() != "SpriteRenderer") bare = false;
        if (!bare) continue;
        const b2Shape* shape = c->m_fixtures[0]->GetShape();
        if (shape->GetType() != b2Shape::e_polygon) continue;
        const auto* poly = static_cast<const b2PolygonShape*>(shape);
        Block b{c, poly->m_vertices[0].x, poly->m_vertices[0].x, poly->m_vertices[0].y,
                poly->m_vertices[0].y};
        for (int32 v = 1; v < poly->m_count; ++v) {
            b.left = std::min(b.left, poly->m_vertices[v].x);
            b.right = std::max(b.right, poly->m_vertices[v].x);
            b.bottom = std::min(b.bottom, poly->m_vertices[v].y);
            b.top = std::max(b.top, poly->m_vertices[v].y);
        }
        if (poly->m_count != 4) continue;
        blocks.push_back(b);
    }
    auto key = [](const Block& b) {
        const GameObject& o = b.c->object();
        return std::make_tuple(b.bottom, b.top, o.tag(), o.layer(), b.c->friction, b.c->bounciness,
                               b.c->density, b.left);
    };
    std::sort(blocks.begin(), blocks.end(),
              [&](const Block& a, const Block& b) { return key(a) < key(b); });
    for (size_t i = 0; i < blocks.size();) {
        size_t j = i + 1;
        while (j < blocks.size() && blocks[j].bottom == blocks[i].bottom &&
               blocks[j].top == blocks[i].top &&
               blocks[j].c->object().tag() == blocks[i].c->object().tag() &&
               blocks[j].c->object().layer() == blocks[i].c->object().layer() &&
               blocks[j].c->friction == blocks[i].c->friction &&
               blocks[j].c->bounciness == blocks[i].c->bounciness &&
               blocks[j].c->density == blocks[i].c->density &&
               blocks[j].left == blocks[j - 1].right)
            ++j;
        if (j - i >= 2) {
            auto run = std::make_unique<BlockRun>();
            b2Body* body = sharedBody();
            for (size_t k = i; k < j; ++k) {
                Collider* c = blocks[k].c;
                body->DestroyFixture(c->m_fixtures[0]);
                c->m_fixtures.clear();
                c->m_run = run.get();
                run->members.push_back(c);
            }
            Collider* first = blocks[i].c;
            b2PolygonShape shape;
            float hx = (blocks[j - 1].right - blocks[i].left) * 0.5f;
            float hy = (blocks[i].top - blocks[i].bottom) * 0.5f;
            shape.SetAsBox(hx, hy, {blocks[i].left + hx, blocks[i].bottom + hy}, 0);
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.friction = first->friction;
            fd.restitution = first->bounciness;
            fd.density = first->density;
            fd.userData.pointer = reinterpret_cast<uintptr_t>(first);
            run->fixture = body->CreateFixture(&fd);
            first->m_fixtures = {run->fixture};
            runs.push_back(std::move(run));
        }
        i = j;
    }
}

// One block of a run changes: every block gets its own fixture back.
void PhysicsWorld::Impl::endRun(BlockRun& run) {
    ++staticVersion, ++shapesVersion;
    for (Collider* c : run.members) c->m_run = nullptr;
    b2Body* body = sharedBody();
    Collider* first = run.members.front();
    dropZonePairs(run.fixture);
    wakeTouching(body, run.fixture);
    body->DestroyFixture(run.fixture);
    first->m_fixtures.clear();
    for (Collider* c : run.members) {
        ShapeBuilder shapes(*c, *body);
        c->makeShapes(shapes);
        c->m_fixtures = std::move(shapes.fixtures());
    }
    std::erase_if(runs, [&](auto& r) { return r.get() == &run; });
}

void PhysicsWorld::Impl::detach(Collider& c) {
    if (c.m_run) endRun(*c.m_run);
    PhysicsBody* pb = c.m_attached;
    if (!pb) return;
    ++staticVersion, ++shapesVersion;
    removeZoneProxies(c);
    for (b2Fixture* f : c.m_fixtures) {
        dropZonePairs(f);
        wakeTouching(pb->body, f);
        pb->body->DestroyFixture(f);  // its contacts end here
    }
    c.m_fixtures.clear();
    c.m_zoneQueries.clear();
    std::erase(pb->colliders, &c);
    if (&c.object() != pb->object) std::erase(childColliders, &c);
    c.m_attached = nullptr;
    c.object().unwatch();
    forgetWatched(c.object(), &c);
    if (!pb->rigidbody) {
        if (pb->moved) std::erase(movedStatics, pb);
        if (!pb->merged) world.DestroyBody(pb->body);
        c.m_ownBody = nullptr;
        bodies[pb->slot].reset();
        holes = true;
    } else {
        afterFixturesChanged(*pb);
    }
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
    detach(c);
    // Its object is about to be freed: whoever still overlapped it hears the Exit now, while the
    // object is whole, in the order of the pairs' keys. Its pairs are those keyed by its id
    // first (one range of the map) and those keyed by its id last (one range of byLaterId).
    const uint64_t id = c.m_id;
    std::vector<uint64_t> keys;
    for (auto it = overlaps.lower_bound(id << 32); it != overlaps.end() && it->first >> 32 == id;
         ++it)
        keys.push_back(it->first);
    for (auto it = byLaterId.lower_bound(id << 32); it != byLaterId.end() && *it >> 32 == id; ++it)
        keys.push_back(*it << 32 | *it >> 32);
    std::sort(keys.begin(), keys.end());
    for (uint64_t key : keys) {
        auto it = overlaps.find(key);  // (a hook of an earlier Exit may have ended it)
        if (it == overlaps.end()) continue;
        Overlap& o = it->second;
        if (o.a != &c && o.b != &c) continue;
        o.count = 0;
        exitSide(o, 0);
        exitSide(o, 1);
        if (auto again = overlaps.find(key); again != overlaps.end()) forget(again);
    }
    colliders[c.m_slot] = nullptr;
    holes = true;
    c.m_id = 0;
}

uint64_t PhysicsWorld::Impl::placementOf(const Collider& c) const {
    const PhysicsBody* pb = c.m_attached;
    const GameObject& o = c.object();
    Vec2 s = pb->object->lossyScale();
    uint64_t h = mix(bitsOf(s.x), bitsOf(s.y));
    if (&o != pb->object) {
        const GameObject* p = &o;
        for (; p && p != pb->object; p = p->parent())
            h = mix(mix(h, reinterpret_cast<uintptr_t>(p)), p->transformVersion());
        if (!p) h = mix(h, 1);  // no longer below its body
    } else if (!pb->rigidbody) {
        h = mix(h, reinterpret_cast<uintptr_t>(o.parent()));  // may have moved under a body
    }
    return h;
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::Impl::compact() {
    if (!holes) return;
    holes = false;
    std::erase_if(bodies, [](auto& pb) { return !pb; });
    for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->slot = i;
    std::erase(colliders, nullptr);
    for (size_t i = 0; i < colliders.size(); ++i) colliders[i]->m_slot = i;
}

// How deep a solid shape, as drawn, sits in the solid shapes of other bodies (with the tag, ""
// any; only kinematic ones, the movers, when asked) as they stand now, and the way out of the
// deepest overlap.
// A polygon's thin skin (its radius) is the solver's and does not count.
PhysicsWorld::Impl::Overlap2 PhysicsWorld::Impl::deepestOverlap(b2Fixture* f,
                                                                const std::string& tag,
                                                                bool movingOnly) const {
    Overlap2 out;
    if (f->IsSensor()) return out;
    b2Body* own = f->GetBody();
    const b2Transform& xf = own->GetTransform();
    const b2Shape* a = f->GetShape();
    b2AABB box;
    a->ComputeAABB(&box, xf, 0);
    query(world, box, [&](b2Fixture* g) {
        b2Body* other = g->GetBody();
        if (g->IsSensor() || other == own || !visible(g, tag)) return true;
        if (movingOnly && other->GetType() != b2_kinematicBody) return true;
        const b2Shape* b = g->GetShape();
        const b2Transform& xg = other->GetTransform();
        const bool polyA = a->GetType() == b2Shape::e_polygon;
        const bool polyB = b->GetType() == b2Shape::e_polygon;
        const bool circleA = a->GetType() == b2Shape::e_circle;
        const bool circleB = b->GetType() == b2Shape::e_circle;
        auto poly = [](const b2Shape* x) { return static_cast<const b2PolygonShape*>(x); };
        auto circle = [](const b2Shape* x) { return static_cast<const b2CircleShape*>(x); };
        b2Manifold m;
        m.pointCount = 0;
        // The manifold's normal runs from its first shape to its second; a circle goes second.
        bool flipped = false;
        if (polyA && polyB) {
            b2CollidePolygons(&m, poly(a), xf, poly(b), xg);
        } else if (polyA && circleB) {
            b2CollidePolygonAndCircle(&m, poly(a), xf, circle(b), xg);
        } else if (circleA && polyB) {
            b2CollidePolygonAndCircle(&m, poly(b), xg, circle(a), xf);
            flipped = true;
        } else if (circleA && circleB) {
            b2CollideCircles(&m, circle(a), xf, circle(b), xg);
        } else {
            return true;
        }
        if (m.pointCount == 0) return true;
        const float ra = polyA ? 0.0f : a->m_radius;
        const float rb = polyB ? 0.0f : b->m_radius;
        b2WorldManifold wm;
        if (flipped)
            wm.Initialize(&m, xg, rb, xf, ra);
        else
            wm.Initialize(&m, xf, ra, xg, rb);
        for (int i = 0; i < m.pointCount; ++i) {
            if (-wm.separations[i] <= out.depth) continue;
            out.depth = -wm.separations[i];
            out.normal =
                flipped ? Vec2{-wm.normal.x, -wm.normal.y} : Vec2{wm.normal.x, wm.normal.y};
        }
        return true;
    });
    return out;
}

// A body that keeps clear of movers is moved out of any kinematic shape that came into it during
// the step (a mover its game code moved into it), so it never shows sunk in one; the solver
// alone would ease it out over several steps, as it still does against dynamic bodies (a swing's
// seat), which give way themselves. Squeezed between a mover and fixed ground, it is lifted out
// over the mover's top instead.
void PhysicsWorld::Impl::keepClear() {
    for (PhysicsBody* pb : rigid) {
        if (!pb->enabled || !pb->rigidbody || pb->rigidbody->keepClearOf.empty()) continue;
        b2Body* b = pb->body;
        if (b->GetType() != b2_dynamicBody) continue;
        const std::string& tag = pb->rigidbody->keepClearOf;
        auto deepest = [&](bool movingOnly) {
            Overlap2 worst;
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                Overlap2 o = deepestOverlap(f, movingOnly ? tag : std::string(), movingOnly);
                if (o.depth > worst.depth) worst = o;
            }
            return worst;
        };
        for (int pass = 0; pass < kKeepClearPasses; ++pass) {
            const Overlap2 worst = deepest(true);
            if (worst.depth <= 0) break;
            const b2Vec2 from = b->GetPosition();
            b->SetTransform(from - worst.depth * b2Vec2{worst.normal.x, worst.normal.y},
                            b->GetAngle());
            if (deepest(false).depth <= kKeepClearSlop) continue;
            // Pushed into fixed ground: up over the mover, a little at a time, to where it fits.
            bool fits = false;
            for (int k = 1; k <= kKeepClearLiftSteps && !fits; ++k) {
                b->SetTransform(from + b2Vec2{0, kKeepClearLiftStep * static_cast<float>(k)},
                                b->GetAngle());
                fits = deepest(false).depth <= kKeepClearSlop;
            }
            if (!fits) b->SetTransform(from, b->GetAngle());
            break;
        }
    }
}

void PhysicsWorld::Impl::step(float dt) {
    compact();
    syncBodies();
    if (observer) observer->beforeStep(world);
    stepping = true;
    world.Step(dt, kVelocityIterations, kPositionIterations);
    stepping = false;
    if (observer) observer->afterStep(world);
    keepClear();
    writeBack();
    deliver();
}

// Components destroyed since the last step leave the world (their objects are freed at the
// frame's end); bodies whose object game code moved (or turned, scaled, re-parented) follow it,
// rebuilding the shapes that changed; pending forces go on. Only the bodies below objects that
// changed since the last step are looked at, besides the Rigidbodies' settings and forces.
void PhysicsWorld::Impl::syncBodies() {
    checking.clear();
    engine.takeChangedObjects(changedObjects);
    for (GameObject* o : changedObjects) gatherChanged(*o);
    changedObjects.clear();
    if (!childColliders.empty()) {
        std::vector<Collider*>& list = colliderScratch;  // walked by copy: detach edits it
        list.assign(childColliders.begin(), childColliders.end());
        for (Collider* c : list) {
            bool check = c->m_check;
            c->m_check = false;
            if (!c->m_attached) continue;
            if (c->m_destroyed) {
                detach(*c);
            } else if (check && placementOf(*c) != c->m_placement) {
                detach(*c);
                attach(*c);
            }
        }
    }
    // The Rigidbodies and the changed collider-only bodies, in the order the bodies were made
    // (Box2D's results depend on the order of the calls).
    toSync.clear();
    for (PhysicsBody* pb : checking)
        if (!pb->rigidbody) toSync.push_back(pb);
    auto bySlot = [](const PhysicsBody* a, const PhysicsBody* b) { return a->slot < b->slot; };
    std::vector<PhysicsBody*>* list = &rigid;
    if (!toSync.empty()) {
        std::sort(toSync.begin(), toSync.end(), bySlot);
        toSync.erase(std::unique(toSync.begin(), toSync.end()), toSync.end());
        merging.resize(toSync.size() + rigid.size());
        std::merge(toSync.begin(), toSync.end(), rigid.begin(), rigid.end(), merging.begin(),
                   bySlot);
        toSync.swap(merging);
        list = &toSync;
    } else {
        // The list is walked by copy: a body removed below leaves `rigid` at once.
        toSync.assign(rigid.begin(), rigid.end());
        list = &toSync;
    }
    for (PhysicsBody* pb : *list) {
        bool check = pb->check;
        pb->check = false;
        Rigidbody* rb = pb->rigidbody;
        if (rb) {
            if (rb->m_destroyed) {
                removeRigidbody(*rb);
                continue;
            }
            if (!settingsStand(*pb)) applySettings(*pb);
            if (!pb->enabled) continue;
        }
        // A root whose own version stands still has not moved (re-parenting bumps it too).
        uint64_t chain =
            !check || (pb->rooted && pb->object->transformVersion() == pb->syncedVersion)
                ? pb->syncedChain
                : chainOf(*pb->object);
        if (!rb) {
            // A collider's own static body: it goes with its object, and is made again when
            // the object was re-scaled or re-parented (perhaps under a body).
            Collider* c = pb->own;
            if (pb->object->isDestroyed()) {  // (a collider removed alone was switched off)
                detach(*c);
                continue;
            }
            if (pb->merged) {
                // Moved: it leaves the shared body for one of its own at the new place.
                if (chain != pb->syncedChain) {
                    c->m_ownStatic = true;
                    detach(*c);
                    attach(*c);
                }
                continue;
            }
            if (chain != pb->syncedChain && placementOf(*c) != c->m_placement) {
                detach(*c);
                attach(*c);
                continue;
            }
        } else if (chain != pb->syncedChain) {
            std::vector<Collider*>& list = colliderScratch;  // (kept: no allocation a step)
            list.assign(pb->colliders.begin(), pb->colliders.end());
            for (Collider* c : list)
                if (&c->object() == pb->object && placementOf(*c) != c->m_placement) {
                    detach(*c);
                    attach(*c);
                }
        }
        if (chain != pb->syncedChain) {
            teleport(*pb, true);
            noteSynced(*pb);
        }
        if (rb) {
            if (rb->m_pendingForce.x != 0 || rb->m_pendingForce.y != 0)
                pb->body->ApplyForceToCenter({rb->m_pendingForce.x, rb->m_pendingForce.y}, true);
            if (rb->m_pendingTorque != 0) pb->body->ApplyTorque(rb->m_pendingTorque, true);
            if (observer && (rb->m_pendingForce.x != 0 || rb->m_pendingForce.y != 0 ||
                             rb->m_pendingTorque != 0))
                observer->force(*pb->body, rb->m_pendingForce, rb->m_pendingTorque);
            rb->m_pendingForce = {};
            rb->m_pendingTorque = 0;
        }
    }
}

// A body or collider leaves the world: its object no longer holds it.
void PhysicsWorld::Impl::forgetWatched(const GameObject& o, const void* entry) {
    auto it = watched.find(&o);
    if (it == watched.end()) return;
    std::erase(it->second.bodies, entry);
    std::erase(it->second.colliders, entry);
    if (it->second.bodies.empty() && it->second.colliders.empty()) watched.erase(it);
}

// The bodies and child colliders of the watched objects at and below o, marked for a look.
void PhysicsWorld::Impl::gatherChanged(GameObject& o) {
    if (!o.hasWatchedBelow()) return;
    if (o.isWatched())
        if (auto it = watched.find(&o); it != watched.end()) {
            for (PhysicsBody* pb : it->second.bodies) pb->check = true;
            for (Collider* col : it->second.colliders) {
                PhysicsBody* pb = col->m_attached;
                if (&col->object() != pb->object) {
                    col->m_check = true;
                } else if (!pb->check) {
                    pb->check = true;
                    checking.push_back(pb);
                }
            }
        }
    // Only into children with watched objects below (the cat's parts and skins have none).
    if (o.hasWatchedDescendants())
        for (auto& ch : o.children())
            if (ch->hasWatchedBelow()) gatherChanged(*ch);
}

// The object was moved by game code (or carried by a parent): the body jumps there.
// keepPairsInPlace: a static or kinematic body put where it already is keeps its zone pairs, as
// one at rest does (game code puts its movers somewhere every frame, often where they are).
void PhysicsWorld::Impl::teleport(PhysicsBody& pb, bool keepPairsInPlace) {
    b2Body* b = pb.body;
    Vec3 p = pb.object->position();
    wakeTouching(b);  // whatever leaned on it must notice it left
    const b2Vec2 to{p.x, p.y};
    const float angle = pb.object->rotation() * kDegToRad;
    // Game code often puts a mover where it already is. A static or kinematic body (its centre
    // of mass at its origin) put where it is stays bit for bit as it was, so Box2D's own
    // teleport, which re-files every fixture, is skipped; the wakes above and below still count.
    const bool inPlace =
        b->GetType() != b2_dynamicBody && b->GetPosition() == to && b->GetAngle() == angle;
    if (!inPlace) {
        if (b->GetType() == b2_staticBody) ++staticVersion;
        b->SetTransform(to, angle);
    }
    if (b->GetType() == b2_staticBody)
        wakeOverlapping(b);  // a static body never wakes what it lands on by itself
    else
        b->SetAwake(true);
    // Its pairs as they are would be found again, unless a layer (its own or another's) or
    // which layers meet changed since they were looked for.
    if (!(inPlace && keepPairsInPlace && pb.pairedLayers == layersNow())) markMoved(pb);
    pb.lastPosition = b->GetPosition();
    pb.lastAngle = b->GetAngle();
}

void PhysicsWorld::Impl::writeBack() {
    std::vector<std::pair<int, PhysicsBody*>> parented;
    auto write = [this](PhysicsBody& pb) {
        GameObject& o = *pb.object;
        // What we write is no move by game code; only bodies below the object (carried by it)
        // need to hear of it. Without any, the object is kept off the changed list.
        bool quiet = !o.m_changeNoted && !o.hasWatchedDescendants();
        if (quiet) o.m_changeNoted = true;
        b2Vec2 pos = pb.body->GetPosition();
        float angle = pb.body->GetAngle();
        float z = o.localPosition().z;
        if (GameObject* parent = o.parent()) {
            Vec2 l = parent->toLocal({pos.x, pos.y});
            o.setLocalPosition({l.x, l.y, z});
        } else {
            o.setLocalPosition({pos.x, pos.y, z});
        }
        if (angle != pb.lastAngle) o.setRotation(angle * kRadToDeg);
        pb.lastPosition = pos;
        pb.lastAngle = angle;
        noteSynced(pb);
        if (quiet) o.m_changeNoted = false;
    };
    movedSources.clear();
    for (PhysicsBody* pb : rigid) {
        if (!pb->enabled) continue;
        b2Body* b = pb->body;
        b2BodyType type = b->GetType();
        if (type == b2_staticBody) {
            if (pb->moved) movedSources.push_back(pb);
            continue;
        }
        const bool still = !b->IsAwake() ||
                           (b->GetPosition() == pb->lastPosition && b->GetAngle() == pb->lastAngle);
        // A kinematic body at rest (awake, but with no speed) keeps its zone pairs as they were.
        if (type == b2_kinematicBody && (pb->moved || !still)) {
            pb->moved = true;
            movedSources.push_back(pb);
        }
        if (still) continue;
        if (pb->object->parent())
            parented.emplace_back(depthOf(*pb->object), pb);
        else
            write(*pb);
    }
    // Parents before children, so a child's local place is taken against its parent's new one.
    // A child that is not written (asleep, static) follows its parent at the next step.
    std::stable_sort(parented.begin(), parented.end(),
                     [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [depth, pb] : parented) write(*pb);

    movedSources.insert(movedSources.end(), movedStatics.begin(), movedStatics.end());
    movedStatics.clear();
    updateZonePairs();
    for (PhysicsBody* pb : movedSources) pb->moved = false;
    movedSources.clear();
}

// The shapes of the enabled kinematic bodies (a level's movers: a few dozen), made again when
// a shape or body comes, goes, switches or changes type.
const std::vector<b2Fixture*>& PhysicsWorld::Impl::kinematicShapes() {
    if (kinematicListVersion == shapesVersion) return kinematicList;
    kinematicListVersion = shapesVersion;
    kinematicList.clear();
    for (PhysicsBody* pb : rigid)
        if (pb->enabled && pb->body->GetType() == b2_kinematicBody)
            for (b2Fixture* f = pb->body->GetFixtureList(); f; f = f->GetNext())
                kinematicList.push_back(f);
    return kinematicList;
}

// The kinematic shapes by the left edges of Box2D's boxes of them after this step. The order
// of the last step is nearly right (movers go a little a step), so it is mended in place.
void PhysicsWorld::Impl::sortKinematicShapes() {
    kinematicSorted = true;
    const std::vector<b2Fixture*>& list = kinematicShapes();
    if (kinematicByLeft.size() != list.size() || kinematicByLeftVersion != kinematicListVersion) {
        kinematicByLeftVersion = kinematicListVersion;
        kinematicByLeft.clear();
        for (b2Fixture* f : list) kinematicByLeft.emplace_back(0.0f, f);
    }
    kinematicWidth = 0;
    for (auto& [left, f] : kinematicByLeft) {
        const b2AABB& box = f->GetAABB(0);
        left = box.lowerBound.x;
        kinematicWidth = std::max(kinematicWidth, box.upperBound.x - box.lowerBound.x);
    }
    for (size_t i = 1; i < kinematicByLeft.size(); ++i)
        for (size_t j = i; j > 0 && kinematicByLeft[j].first < kinematicByLeft[j - 1].first; --j)
            std::swap(kinematicByLeft[j], kinematicByLeft[j - 1]);
}

// Box2D reports nothing between two bodies when neither is dynamic. Zones still see those
// overlaps (a kinematic mover through a static zone, a kinematic zone past a static wall): the
// bodies that moved look for them after each step.
void PhysicsWorld::Impl::updateZonePairs() {
    if (movedSources.empty()) return;
    for (PhysicsBody* s : movedSources)
        for (Collider* c : s->colliders)
            for (size_t i = 0; i < c->m_zoneProxies.size(); ++i)
                zoneTreeVersion += zoneTree.MoveProxy(
                    c->m_zoneProxies[i], boundsOf(c->m_fixtures[i], s->body->GetTransform()),
                    b2Vec2_zero);
    // The pairs of bodies that stood still stay as they are; those of the moved ones are looked
    // for again and compared with what they were.
    freshPairs.clear();
    oldPairs.clear();
    for (const FixturePair& p : zonePairs)
        (entryOf(p.a)->moved || entryOf(p.b)->moved ? oldPairs : freshPairs).push_back(p);
    const size_t kept = freshPairs.size();
    kinematicSorted = false;
    for (PhysicsBody* s : movedSources) {
        b2Body* sb = s->body;
        s->pairedLayers = layersNow();
        // The cached look-ups of a fixture of this body (one entry per fixture of its collider).
        // A fixture's kept look-ups hold while what they looked at is unchanged (its version)
        // and its box is still inside the span they were made for; otherwise the span moves to
        // around the box, with a margin, and comes back for the new look-up.
        auto spanToLookAgain = [](Collider::ZoneQuery& zq, uint64_t version,
                                  const b2AABB& box) -> std::optional<b2AABB> {
            b2AABB around;
            around.lowerBound = {zq.lower.x, zq.lower.y};
            around.upperBound = {zq.upper.x, zq.upper.y};
            if (zq.version == version && around.Contains(box)) return std::nullopt;
            zq.version = version;
            around.lowerBound = box.lowerBound - b2Vec2(kZoneQueryMargin, kZoneQueryMargin);
            around.upperBound = box.upperBound + b2Vec2(kZoneQueryMargin, kZoneQueryMargin);
            zq.lower = {around.lowerBound.x, around.lowerBound.y};
            zq.upper = {around.upperBound.x, around.upperBound.y};
            return around;
        };
        auto cacheOf = [](b2Fixture* f) -> Collider::ZoneQuery& {
            Collider* owner = colliderOf(f);
            size_t i = 0;
            while (i < owner->m_fixtures.size() && owner->m_fixtures[i] != f) ++i;
            if (owner->m_zoneQueries.size() != owner->m_fixtures.size())
                owner->m_zoneQueries.assign(owner->m_fixtures.size(), {});
            return owner->m_zoneQueries[i];
        };
        auto look = [&](b2Fixture* f) {
            b2AABB box;  // f's box now
            auto consider = [&](b2Fixture* g) {
                b2Body* gb = g->GetBody();
                if (gb == sb || gb->GetType() == b2_dynamicBody || !gb->IsEnabled()) return true;
                if (!f->IsSensor() && !g->IsSensor()) return true;
                if (sb->GetType() == b2_staticBody && gb->GetType() == b2_staticBody) return true;
                // Box2D's box of g (after the step it holds g where it is now) apart from f's
                // by more than the slop: the exact test could only say no.
                b2AABB near = g->GetAABB(0);
                near.lowerBound -= b2Vec2(b2_linearSlop, b2_linearSlop);
                near.upperBound += b2Vec2(b2_linearSlop, b2_linearSlop);
                if (!b2TestOverlap(near, box)) return true;
                PhysicsBody* gi = entryOf(g);
                if (gi->moved && gi->slot < s->slot) return true;  // found from the other side
                if (!ShouldCollide(f, g)) return true;
                if (!b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, sb->GetTransform(),
                                   gb->GetTransform()))
                    return true;
                freshPairs.push_back({f, g});
                return true;
            };
            // The kinematic shapes whose box may reach f's: sorted by their left edges, none
            // wider than kinematicWidth.
            auto nearKinematic = [&] {
                if (!kinematicSorted) sortKinematicShapes();
                const float from = box.lowerBound.x - kinematicWidth - b2_linearSlop;
                const float to = box.upperBound.x + b2_linearSlop;
                auto at = std::lower_bound(
                    kinematicByLeft.begin(), kinematicByLeft.end(), from,
                    [](const std::pair<float, b2Fixture*>& e, float x) { return e.first < x; });
                for (; at != kinematicByLeft.end() && at->first <= to; ++at) consider(at->second);
            };
            if (f->IsSensor()) {
                // A zone sees zones and solids of static and kinematic bodies: the kinematic
                // ones from the short list of them, the static ones from a list kept while the
                // zone stays inside a margin around where it was made and no static shape has
                // changed. Box2D's tree would give every tile on the way, every step.
                box = boundsOf(f, sb->GetTransform());
                nearKinematic();
                if (sb->GetType() == b2_staticBody) return;  // static with static: never
                Collider::ZoneQuery& zq = cacheOf(f);
                if (std::optional<b2AABB> around = spanToLookAgain(zq, staticVersion, box)) {
                    zq.solids.clear();
                    query(world, *around, [&](b2Fixture* g) {
                        if (g->GetBody()->GetType() == b2_staticBody) zq.solids.push_back(g);
                        return true;
                    });
                }
                for (b2Fixture* g : zq.solids) consider(g);
            } else {
                // A solid sees zones: the static ones near it kept while it stays inside a margin
                // around where they were looked up and they stand still, without walking the
                // tree every step; the kinematic ones from their list.
                Collider::ZoneQuery& zq = cacheOf(f);
                // Box2D's own box of the fixture for this step (it holds the fixture now) says
                // whether the zones looked up still cover it; the exact box is only needed when
                // there are zones near.
                bool proxied = sb->IsEnabled() && f->GetShape()->GetChildCount() == 1;
                box = proxied ? f->GetAABB(0) : boundsOf(f, sb->GetTransform());
                bool exact = !proxied;
                if (std::optional<b2AABB> around = spanToLookAgain(zq, zoneTreeVersion, box)) {
                    zq.near.clear();
                    struct Collect {
                        std::vector<int32_t>& ids;
                        bool QueryCallback(int32 id) {
                            ids.push_back(id);
                            return true;
                        }
                    } q{zq.near};
                    zoneTree.Query(&q, *around);
                }
                if (!zq.near.empty() && !exact) box = boundsOf(f, sb->GetTransform());
                for (int32_t id : zq.near)
                    if (b2TestOverlap(zoneTree.GetFatAABB(id), box))
                        consider(static_cast<b2Fixture*>(zoneTree.GetUserData(id)));
                nearKinematic();
            }
        };
        if (s->merged) {
            for (b2Fixture* f : s->own->m_fixtures) look(f);  // its share of the body only
        } else {
            for (b2Fixture* f = sb->GetFixtureList(); f; f = f->GetNext()) look(f);
        }
    }
    // Sorted keys of either order of a pair, for the comparison.
    auto keyOf = [](const FixturePair& p) {
        auto a = reinterpret_cast<uintptr_t>(p.a), b = reinterpret_cast<uintptr_t>(p.b);
        return std::pair<uintptr_t, uintptr_t>(std::min(a, b), std::max(a, b));
    };
    auto keysOf = [&](auto begin, auto end, std::vector<std::pair<uintptr_t, uintptr_t>>& out) {
        out.clear();
        for (auto it = begin; it != end; ++it) out.push_back(keyOf(*it));
        std::sort(out.begin(), out.end());
    };
    const auto found = freshPairs.begin() + static_cast<long>(kept);
    keysOf(found, freshPairs.end(), freshKeys);
    keysOf(oldPairs.begin(), oldPairs.end(), oldKeys);
    zonePairs = freshPairs;
    for (const FixturePair& p : oldPairs)
        if (!std::binary_search(freshKeys.begin(), freshKeys.end(), keyOf(p)))
            pairEnded(p.a, p.b, nullptr);
    for (auto it = found; it != freshPairs.end(); ++it)
        if (!std::binary_search(oldKeys.begin(), oldKeys.end(), keyOf(*it)))
            pairBegan(it->a, it->b, nullptr);
}

// One pass that keeps the other pairs in their order: a collider leaving a crowd of zones
// (stacked pads) must not shift the whole list once for each of its pairs.
void PhysicsWorld::Impl::dropZonePairs(const b2Fixture* f) {
    size_t kept = 0;
    for (size_t i = 0; i < zonePairs.size(); ++i) {
        FixturePair p = zonePairs[i];
        if (p.a == f || p.b == f)
            pairEnded(p.a, p.b, nullptr);
        else
            zonePairs[kept++] = p;
    }
    zonePairs.resize(kept);
}

void PhysicsWorld::Impl::wakeTouching(b2Body* body, const b2Fixture* only) {
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
        if (only && e->contact->GetFixtureA() != only && e->contact->GetFixtureB() != only)
            continue;
        e->other->SetAwake(true);
    }
}

void PhysicsWorld::Impl::wakeOverlapping(b2Body* body) {
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        query(world, boundsOf(f, body->GetTransform()), [](b2Fixture* g) {
            if (g->GetBody()->GetType() == b2_dynamicBody) g->GetBody()->SetAwake(true);
            return true;
        });
    }
}

// ---------------------------------------------------------------- events

void PhysicsWorld::Impl::pairBegan(b2Fixture* fa, b2Fixture* fb, b2Contact* contact) {
    Collider* ca = colliderOf(fa);
    Collider* cb = colliderOf(fb);
    if (!ca || !cb) return;
    if (ca->m_id > cb->m_id) std::swap(ca, cb);
    uint64_t key = pairKey(ca->m_id, cb->m_id);
    auto [at, made] = overlaps.try_emplace(key);
    if (made) byLaterId.insert(key << 32 | key >> 32);
    Overlap& o = at->second;
    if (o.count++ == 0) {
        o.a = ca;
        o.b = cb;
        o.zone = fa->IsSensor() || fb->IsSensor();
        for (int s = 0; s < 2; ++s) {
            Collider* c = s ? cb : ca;
            GameObject* bo = c->m_attached ? c->m_attached->object : nullptr;
            o.bodyObject[s] = bo != &c->object() ? bo : nullptr;
        }
        if (!o.zone && ca->m_attached && cb->m_attached) {
            b2Vec2 v = cb->m_attached->body->GetLinearVelocity() -
                       ca->m_attached->body->GetLinearVelocity();
            o.relativeVelocity = {v.x, v.y};
        }
        dirty.push_back(key);
    }
    if (contact && !o.zone && !o.contact) o.contact = contact;
}

void PhysicsWorld::Impl::pairEnded(b2Fixture* fa, b2Fixture* fb, b2Contact* contact) {
    Collider* ca = colliderOf(fa);
    Collider* cb = colliderOf(fb);
    if (!ca || !cb) return;
    auto it = overlaps.find(pairKey(ca->m_id, cb->m_id));
    if (it == overlaps.end() || it->second.count <= 0) return;
    Overlap& o = it->second;
    if (contact && o.contact == contact) o.contact = nullptr;
    if (--o.count == 0) dirty.push_back(it->first);
}

void PhysicsWorld::Impl::BeginContact(b2Contact* contact) {
    pairBegan(contact->GetFixtureA(), contact->GetFixtureB(), contact);
}

void PhysicsWorld::Impl::EndContact(b2Contact* contact) {
    pairEnded(contact->GetFixtureA(), contact->GetFixtureB(), contact);
}

bool PhysicsWorld::Impl::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    Collider* ca = colliderOf(a);
    Collider* cb = colliderOf(b);
    if (!ca || !cb) return true;
    int la = std::clamp(ca->object().layer(), 0, 31), lb = std::clamp(cb->object().layer(), 0, 31);
    return (layerMask[la] >> lb) & 1u;
}

namespace {
using EventHook = void (Component::*)(const Collision&);

struct Hooks {
    EventHook enter, stay, exit;
};
constexpr Hooks kZoneHooks{&Component::onZoneEnter, &Component::onZoneStay, &Component::onZoneExit};
constexpr Hooks kContactHooks{&Component::onContactEnter, &Component::onContactStay,
                              &Component::onContactExit};

// The hook bits of the components that hear an overlap of this kind, and of those that hear its
// Stay.
uint32_t listenerHooks(bool zone) { return zone ? kHookZone : kHookContact; }
uint32_t stayHooks(bool zone) { return zone ? kHookZoneStay : kHookContactStay; }

// Calls fn for each component that hears side s of an overlap: the collider's own object's
// components, then the body object's, each only when its type has a hook of `hooks` (our own
// physics components have none, so most pairs, tile against crate, cost nothing at all). The
// list is read by index: a hook may add components.
template <class F>
void forListeners(GameObject* own, GameObject* bodyObject, uint32_t hooks, F fn) {
    for (GameObject* o : {own, bodyObject}) {
        if (!o) continue;
        const auto& list = o->components();
        size_t n = list.size();
        for (size_t i = 0; i < n && i < list.size(); ++i)
            if (list[i]->m_hooks & hooks) fn(list[i].get());
    }
}
}  // namespace

// What side s is told: the other side, and for solid pairs how they touch.
static Collision collisionFor(PhysicsWorld::Impl::Overlap& o, int s, long long delivery) {
    Collision col;
    Collider* own = s ? o.b : o.a;
    Collider* other = s ? o.a : o.b;
    col.other = &other->object();
    col.otherCollider = other;
    col.collider = own;
    if (o.zone) return col;
    if (o.touchAt != delivery && o.count > 0) {
        o.touchAt = delivery;
        b2Contact* c = o.contact;
        if (!c && o.a->m_attached) {
            for (b2ContactEdge* e = o.a->m_attached->body->GetContactList(); e; e = e->next) {
                Collider* x = colliderOf(e->contact->GetFixtureA());
                Collider* y = colliderOf(e->contact->GetFixtureB());
                if (e->contact->IsTouching() &&
                    ((x == o.a && y == o.b) || (x == o.b && y == o.a))) {
                    c = o.contact = e->contact;
                    break;
                }
            }
        }
        if (c) {
            b2WorldManifold wm;
            c->GetWorldManifold(&wm);
            float sign = colliderOf(c->GetFixtureA()) == o.a ? 1.0f : -1.0f;
            o.normal = {wm.normal.x * sign, wm.normal.y * sign};
            if (c->GetManifold()->pointCount > 0) o.point = {wm.points[0].x, wm.points[0].y};
        }
    }
    col.normal = s ? -o.normal : o.normal;
    col.point = o.point;
    col.relativeVelocity = s ? -o.relativeVelocity : o.relativeVelocity;
    return col;
}

namespace {
// The Collision of one side, worked out when the first listener needs it.
struct Lazy {
    Lazy(PhysicsWorld::Impl::Overlap& o_, int s_, long long d) : o(o_), s(s_), delivery(d) {}
    PhysicsWorld::Impl::Overlap& o;
    int s;
    long long delivery;
    bool made = false;
    Collision col;
    const Collision& get() {
        if (!made) col = collisionFor(o, s, delivery);
        made = true;
        return col;
    }
};
}  // namespace

// Whether a component that hears overlaps of this kind sits on the collider's objects (looked
// at again when their component lists change).
bool PhysicsWorld::Impl::listens(Collider& c, GameObject* bodyObject, bool zone) {
    if (c.m_listenCheckedAt == deliveries) return c.m_listenHooks & listenerHooks(zone);
    c.m_listenCheckedAt = deliveries;
    uint64_t stamp = 1;
    for (GameObject* o : {&c.object(), bodyObject})
        if (o && !o->components().empty())
            stamp = mix(mix(stamp, o->components().size()),
                        reinterpret_cast<uintptr_t>(o->components().back().get()));
    if (stamp != c.m_listenStamp) {
        c.m_listenStamp = stamp;
        c.m_listenHooks = 0;
        forListeners(&c.object(), bodyObject, kHookZone | kHookContact,
                     [&](Component* l) { c.m_listenHooks |= l->m_hooks; });
    }
    return c.m_listenHooks & listenerHooks(zone);
}

void PhysicsWorld::Impl::enterSide(Overlap& o, int s) {
    Side& side = o.side[s];
    if (side.state != Side::None) return;
    GameObject* own = &(s ? o.b : o.a)->object();
    GameObject* bodyObject = o.bodyObject[s].get();
    if (!listens(*(s ? o.b : o.a), bodyObject, o.zone)) {
        side.state = Side::Quiet;
        return;
    }
    bool all = true;
    forListeners(own, bodyObject, listenerHooks(o.zone),
                 [&](Component* c) { all = all && ready(c); });
    Lazy col{o, s, deliveries};
    EventHook enter = (o.zone ? kZoneHooks : kContactHooks).enter;
    side.state = all ? Side::All : Side::Partial;
    side.enteredAt = deliveries;
    forListeners(own, bodyObject, listenerHooks(o.zone), [&](Component* c) {
        if (!ready(c)) return;
        if (!all) side.entered.emplace_back(Ref<Component>(c), deliveries);
        (c->*enter)(col.get());
    });
}

void PhysicsWorld::Impl::staySide(Overlap& o, int s) {
    Side& side = o.side[s];
    if (side.state == Side::Quiet || (side.state == Side::All && side.enteredAt == deliveries))
        return;
    GameObject* own = &(s ? o.b : o.a)->object();
    GameObject* bodyObject = o.bodyObject[s].get();
    const Hooks& hooks = o.zone ? kZoneHooks : kContactHooks;
    Lazy col{o, s, deliveries};
    if (side.state == Side::All) {
        forListeners(own, bodyObject, stayHooks(o.zone), [&](Component* c) {
            if (ready(c)) (c->*hooks.stay)(col.get());
        });
        return;
    }
    // Some listeners were not ready for the Enter: they get it now, the others their Stay.
    side.state = Side::Partial;
    forListeners(own, bodyObject, listenerHooks(o.zone), [&](Component* c) {
        if (!ready(c)) return;
        for (auto& [ref, at] : side.entered) {
            if (ref.get() != c) continue;
            if (at < deliveries) (c->*hooks.stay)(col.get());
            return;
        }
        side.entered.emplace_back(Ref<Component>(c), deliveries);
        (c->*hooks.enter)(col.get());
    });
}

void PhysicsWorld::Impl::exitSide(Overlap& o, int s) {
    Side& side = o.side[s];
    Side::State state = side.state;
    auto entered = std::move(side.entered);
    side.state = Side::None;
    side.entered.clear();
    if (state == Side::None || state == Side::Quiet) return;
    GameObject* own = &(s ? o.b : o.a)->object();
    GameObject* bodyObject = o.bodyObject[s].get();
    Lazy col{o, s, deliveries};
    EventHook exit = (o.zone ? kZoneHooks : kContactHooks).exit;
    if (state == Side::All) {
        forListeners(own, bodyObject, listenerHooks(o.zone), [&](Component* c) {
            if (ready(c)) (c->*exit)(col.get());
        });
        return;
    }
    for (auto& [ref, at] : entered)
        if (Component* c = ref.get(); c && ready(c)) (c->*exit)(col.get());
}

void PhysicsWorld::Impl::deliver() {
    ++deliveries;
    std::vector<uint64_t>& keys = delivering;
    keys.swap(dirty);
    dirty.clear();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // Enter and Exit first. Overlaps that someone hears join the Stay list after the loop, in
    // one merge: inserting each into the sorted list would cost its length every time.
    joining.clear();
    for (uint64_t key : keys) {
        auto it = overlaps.find(key);
        if (it == overlaps.end()) continue;
        Overlap& o = it->second;
        if (o.count > 0) {
            enterSide(o, 0);
            enterSide(o, 1);
            if (!o.loud && (o.side[0].state != Side::Quiet || o.side[1].state != Side::Quiet)) {
                o.loud = true;
                joining.emplace_back(key, &o);  // in key order, as the keys are
            }
        } else {
            exitSide(o, 0);
            exitSide(o, 1);
            if (o.count == 0) forget(it);
        }
    }
    auto gone = [](const std::pair<uint64_t, Overlap*>& e) { return e.second == nullptr; };
    if (loudHoles) {
        std::erase_if(loud, gone);
        loudHoles = false;
    }
    if (!joining.empty()) {
        std::erase_if(joining, gone);
        size_t middle = loud.size();
        loud.insert(loud.end(), joining.begin(), joining.end());
        std::inplace_merge(loud.begin(), loud.begin() + static_cast<long>(middle), loud.end());
        joining.clear();
    }
    // Then a Stay for every overlap that was there before this step and still is.
    for (size_t i = 0; i < loud.size(); ++i) {
        Overlap* o = loud[i].second;
        if (!o) continue;  // forgotten by a hook of this loop
        if (o->count > 0) staySide(*o, 0);
        if (o->count > 0) staySide(*o, 1);
    }
}

// The overlap leaves the Stay list as a hole (filled at the next delivery), so a hook that ends
// overlaps while the list is walked neither shifts it nor costs its length.
void PhysicsWorld::Impl::forget(std::map<uint64_t, Overlap>::iterator it) {
    if (it->second.loud) {
        const std::pair<uint64_t, Overlap*> probe{it->first, nullptr};
        for (auto* list : {&loud, &joining}) {
            auto at = std::lower_bound(list->begin(), list->end(), probe);
            for (; at != list->end() && at->first == it->first; ++at)
                if (at->second == &it->second) {
                    at->second = nullptr;
                    loudHoles = true;
                }
        }
    }
    byLaterId.erase(it->first << 32 | it->first >> 32);
    overlaps.erase(it);
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::Impl::visible(const b2Fixture* f, const std::string& tag) const {
    const Collider* c = colliderOf(f);
    return c && c->isActiveAndEnabled() && f->GetBody()->IsEnabled() &&
           (tag.empty() || c->object().compareTag(tag));
}

bool PhysicsWorld::overlapPoint(Vec2 point, const std::string& tag) const {
    b2Vec2 p{point.x, point.y};
    b2AABB box{p, p};
    bool found = false;
    query(m_impl->world, box, [&](b2Fixture* f) {
        if (m_impl->visible(f, tag) && f->TestPoint(p)) found = true;
        return !found;
    });
    return found;
}

namespace {
std::vector<GameObject*> overlapShape(const PhysicsWorld::Impl& impl, const b2Shape& shape,
                                      const b2Transform& xf, const std::string& tag) {
    std::vector<GameObject*> out;
    b2AABB box;
    shape.ComputeAABB(&box, xf, 0);
    query(impl.world, box, [&](b2Fixture* f) {
        if (!impl.visible(f, tag)) return true;
        if (!b2TestOverlap(&shape, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform()))
            return true;
        GameObject* o = &colliderOf(f)->object();
        if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
        return true;
    });
    return out;
}
}  // namespace

std::vector<GameObject*> PhysicsWorld::overlapBox(Vec2 centre, Vec2 size,
                                                  const std::string& tag) const {
    if (!(std::fabs(size.x) > 0 && std::fabs(size.y) > 0)) return {};
    b2PolygonShape box;
    box.SetAsBox(std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f);
    box.m_radius = 0;
    b2Transform xf({centre.x, centre.y}, b2Rot(0));
    return overlapShape(*m_impl, box, xf, tag);
}

std::vector<GameObject*> PhysicsWorld::overlapCircle(Vec2 centre, float radius,
                                                     const std::string& tag) const {
    if (!(radius > 0)) return {};
    b2CircleShape circle;
    circle.m_radius = radius;
    b2Transform xf({centre.x, centre.y}, b2Rot(0));
    return overlapShape(*m_impl, circle, xf, tag);
}

float PhysicsWorld::pressDepth(const Collider& collider, const std::string& tag,
                               bool moversOnly) const {
    float deepest = 0;
    for (b2Fixture* f : collider.m_fixtures)
        deepest = std::max(deepest, m_impl->deepestOverlap(f, tag, moversOnly).depth);
    return deepest;
}

PhysicsWorld::RayHit PhysicsWorld::raycast(Vec2 from, Vec2 to, const std::string& tag,
                                           bool includeTriggers) const {
    RayHit hit;
    b2Vec2 a{from.x, from.y}, b{to.x, to.y};
    if (b2DistanceSquared(a, b) <= b2_epsilon * b2_epsilon) return hit;
    RayFn fn([&](b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) -> float {
        if (!m_impl->visible(f, tag) || (!includeTriggers && f->IsSensor())) return -1.0f;
        hit.object = &colliderOf(f)->object();
        hit.point = {p.x, p.y};
        hit.normal = {n.x, n.y};
        hit.fraction = fraction;
        return fraction;  // keep looking for a closer one
    });
    m_impl->world.RayCast(&fn, a, b);
    return hit;
}

}  // namespace nl
