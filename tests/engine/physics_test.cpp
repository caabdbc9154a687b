/*
 * Runs small JSON scenes through a whole engine, one fixed step per frame, and checks the hooks,
 * positions, queries and body settings that come out. Probe components in the scenes write the
 * hooks they hear into one static list, which heard() and count() read back by label; the list
 * outlives scenes and engines, so it is cleared before a scene whose events matter. The fixture
 * gives each test one engine and one world, and the tables load scene after scene into them. A
 * test loads, changes something the way game code would, runs frames and then asserts, because
 * many changes reach Box2D only at the next step. The determinism test builds engines of its own,
 * and the clock test at the end uses a bare Box2D world.
 */
#include "engine/physics/physics.hpp"

#include <cstring>
#include <functional>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "support.hpp"

namespace nl {

// Records every zone and contact hook it hears as "label hook other", into one shared list.
class PhysicsProbe : public Component {
  public:
    // Static, so that the events of all probes stand in the order they happened and those of a
    // destroyed probe can still be read.
    static inline std::vector<std::string> events;
    std::string label = "p";
    bool destroyOnEnter = false;  // destroys its own object inside its first Enter
    // This flag and the next make the object destroy itself from inside its own callback, the
    // moments when the engine is in the middle of calling it. Tests set them on the live
    // component.
    bool destroyInPhysicsStep = false;
    bool destroyInFrame = false;
    // Each hook overwrites these, Stay and Exit too, so they tell about the latest event and not
    // about the first touch.
    Vec2 lastNormal, lastPoint;
    std::string lastTag;

    // Reads the other object's name and tag at once and keeps copies, because that object may be
    // gone by the time the test looks. It relies on other being set for every hook, an Exit caused
    // by a destruction included.
    void note(const char* hook, const Collision& c) {
        events.push_back(label + " " + hook + " " + c.other->name());
        lastNormal = c.normal;
        lastPoint = c.point;
        lastTag = c.other->tag();
    }
    void onZoneEnter(const Collision& c) override {
        // Noted before the destruction, so the Enter is in the list even when it is the last thing
        // this object hears.
        note("zoneEnter", c);
        if (destroyOnEnter) engine().destroy(&object());
    }
    void onZoneStay(const Collision& c) override { note("zoneStay", c); }
    void onZoneExit(const Collision& c) override { note("zoneExit", c); }
    void onContactEnter(const Collision& c) override { note("contactEnter", c); }
    void onContactStay(const Collision& c) override { note("contactStay", c); }
    void onContactExit(const Collision& c) override { note("contactExit", c); }
    void onPhysicsStep() override {
        if (destroyInPhysicsStep) engine().destroy(&object());
    }
    void onFrame() override {
        if (destroyInFrame) engine().destroy(&object());
    }
};
// Only the label is registered as a field, so a scene's JSON can set it; the destroy flags have to
// be set from C++ after the load.
NL_COMPONENT(PhysicsProbe) { r.field("label", &PhysicsProbe::label); }

// Moves its object to the right by its speed, by transform, every frame (as scripted movers do).
class TransformMover : public Component {
  public:
    float speed = 1;
    // Writes the transform and leaves the velocity alone, so physics has to find out by itself
    // that the object moved. At speed 1 and a step of 0.02 s that is 0.02 a frame.
    void onFrame() override { object().translate({speed * time().deltaTime(), 0, 0}); }
};
NL_COMPONENT(TransformMover) { r.field("speed", &TransformMover::speed); }

// Puts its object where it already is every frame (as scripted movers at a stop do).
class InPlacePutter : public Component {
  public:
    // The value stays the same, yet the setter is called each frame. An overlap has to survive
    // such writes without an Exit and a new Enter.
    void onFrame() override { object().setPosition(object().position()); }
};
// Nothing to set, but the type still has to be registered for scenes to name it.
NL_COMPONENT(InPlacePutter) {}

// A kinematic zone that game code puts where it is every frame, over a wall.
constexpr const char* kZoneOnWall = R"({"objects": [
    {"name": "Wall", "components": [{"type": "BoxCollider", "fields": {"size": [2, 2]}}]},
    {"name": "Zone", "components": [
        {"type": "Rigidbody", "fields": {"bodyType": "Kinematic", "gravityScale": 0}},
        {"type": "BoxCollider", "fields": {"size": [1, 1], "isTrigger": true}},
        {"type": "InPlacePutter"},
        {"type": "PhysicsProbe", "fields": {"label": "zone"}}]}]})";

// Pushes its body sideways, back and forth, with continuous forces.
class Pusher : public Component {
  public:
    // Counts physics steps, and dividing by 25 makes blocks of them: steps 0 to 24 push with 12 to
    // the right, 25 to 49 with 12 to the left, then right again. The push depends on the step
    // number alone, which keeps the determinism run repeatable. The object must carry a Rigidbody,
    // as the pointer is used unchecked.
    int steps = 0;
    void onPhysicsStep() override {
        auto* rb = object().getComponent<Rigidbody>();
        rb->addForce({(steps++ / 25) % 2 ? -12.0f : 12.0f, 0});
    }
};
NL_COMPONENT(Pusher) {}

namespace {

// The hooks heard by one probe, with runs of the same event folded into one entry.
std::vector<std::string> heard(const std::string& label) {
    // Other labels are skipped before the folding, so events of another probe in between do not
    // split a run: Stay, Stay, Stay from one probe is a single entry even if a second probe wrote
    // between them. An Enter that comes back after an Exit is kept as a new entry. The space after
    // the label keeps "box" from matching a longer label that starts the same.
    std::vector<std::string> out;
    for (auto& e : PhysicsProbe::events) {
        if (e.rfind(label + " ", 0) != 0) continue;
        std::string rest = e.substr(label.size() + 1);
        if (out.empty() || out.back() != rest) out.push_back(rest);
    }
    return out;
}

// Compares whole entries, label included, and folds nothing. Use it where the number matters,
// since heard() cannot tell one Enter from two in a row.
int count(const std::string& event) {
    return static_cast<int>(
        std::count(PhysicsProbe::events.begin(), PhysicsProbe::events.end(), event));
}

using Strings = std::vector<std::string>;

// The platform's top is at 0.5 and the box is 1 high, so it falls from 3 and comes to rest with
// its centre at 1.
const char* kPlatformAndBox = R"({"objects": [
    {"name": "Platform", "tag": "Platform", "components": [
        {"type": "BoxCollider", "fields": {"size": [10, 1]}},
        {"type": "PhysicsProbe", "fields": {"label": "platform"}}]},
    {"name": "Box", "tag": "Crate", "position": [0, 3], "components": [
        {"type": "Rigidbody"}, {"type": "BoxCollider"},
        {"type": "PhysicsProbe", "fields": {"label": "box"}}]}]})";

class PhysicsTest : public ::testing::Test {
  protected:
    // The list is static while the fixture is new for each test, so without this a test would read
    // the events of the one before.
    void SetUp() override { PhysicsProbe::events.clear(); }
    void load(const std::string& json) {
        // ASSERT leaves only this helper, and the calling test runs on. The last log line is added
        // to the message because it tells why the scene was refused.
        ASSERT_TRUE(engine.loadSceneFromText("t", json, "t.json"))
            << (Log::lines().empty() ? "" : Log::lines().back());
    }
    // One fixed step per frame.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(Time::kFixedStep);
    }
    // Finds hidden objects too, so a test can switch them back on by path. A destroyed object
    // gives null.
    GameObject* obj(const std::string& path) { return engine.findIncludingHidden(path); }
    template <class T>
    T* get(const std::string& path) {
        // Needs a path that exists, as the object is used unchecked. After a destruction ask obj()
        // instead.
        return obj(path)->getComponent<T>();
    }

    // The order of these members counts: the log helper is made before the engine and outlives it,
    // and the world is a reference taken out of the engine, so it must come after it.
    test::QuietLog quiet;
    Engine engine;
    PhysicsWorld& world = PhysicsWorld::of(engine);
};

TEST_F(PhysicsTest, BoxLandsEntersOnceStaysWhileRestingAndExitsWhenLifted) {
    load(kPlatformAndBox);
    // Falling 2 units takes about 0.64 s, or 32 steps, which leaves some 68 steps at rest. The
    // count of more than 50 Stays below therefore means one in nearly every step of the rest, long
    // after the landing.
    frames(100);
    EXPECT_NEAR(obj("Box")->position().y, 1.0f, 0.03f);
    EXPECT_EQ(heard("box"), (Strings{"contactEnter Platform", "contactStay Platform"}));
    EXPECT_EQ(heard("platform"), (Strings{"contactEnter Box", "contactStay Box"}));
    EXPECT_EQ(count("box contactEnter Platform"), 1);
    EXPECT_GT(count("box contactStay Platform"), 50);
    // The box is told where the touch is and which way the platform lies.
    auto* box = get<PhysicsProbe>("Box");
    // The normal points from the hearing object to the other one, so the two sides get opposite
    // signs for the same touch.
    EXPECT_NEAR(box->lastNormal.y, -1.0f, 1e-4f);
    EXPECT_NEAR(box->lastPoint.y, 0.5f, 0.02f);
    EXPECT_EQ(box->lastTag, "Platform");
    EXPECT_NEAR(get<PhysicsProbe>("Platform")->lastNormal.y, 1.0f, 1e-4f);
    auto* boxCollider = get<BoxCollider>("Box");
    EXPECT_TRUE(boxCollider->isTouching(*get<BoxCollider>("Platform")));
    EXPECT_TRUE(boxCollider->isTouchingTag("Platform"));
    EXPECT_FALSE(boxCollider->isTouchingTag("Trap"));

    PhysicsProbe::events.clear();
    // Lifted by its transform and not by a velocity: the contact has to end within the single
    // frame that follows. The fall back from 5 takes about 45 steps, well within the 80.
    obj("Box")->setPosition({0, 5, 0});
    frames(1);
    EXPECT_FALSE(boxCollider->isTouchingTag("Platform"));
    EXPECT_EQ(heard("box"), (Strings{"contactExit Platform"}));
    EXPECT_EQ(heard("platform"), (Strings{"contactExit Box"}));
    frames(80);  // and it lands again
    EXPECT_EQ(count("box contactEnter Platform"), 1);
}

TEST_F(PhysicsTest, ZonesReportEnterStayExitWithTheOtherSideForDynamicAndKinematicMovers) {
    struct Case {
        const char* moverBody;
        bool moverIsZone;  // else the resting object is the zone
    } cases[] = {{"Dynamic", false}, {"Kinematic", false}, {"Kinematic", true}};
    // Box2D makes contacts only for pairs with at least one dynamic body. In the two kinematic
    // rows it would say nothing about a mover and a static collider, so these overlaps have to be
    // found another way and still sound the same to both sides.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moverBody) + (c.moverIsZone ? " zone" : " body"));
        PhysicsProbe::events.clear();
        // Exactly one of the two is the zone in each row, and yet both must hear the zone hooks.
        std::string moverTrigger = c.moverIsZone ? "true" : "false";
        std::string restTrigger = c.moverIsZone ? "false" : "true";
        load(R"({"objects": [
            {"name": "Exit", "tag": "Exit", "components": [
                {"type": "BoxCollider", "fields": {"size": [2, 2], "isTrigger": )" +
             restTrigger + R"(}},
                {"type": "PhysicsProbe", "fields": {"label": "rest"}}]},
            {"name": "Cat", "tag": "Player", "position": [-4, 0], "components": [
                {"type": "Rigidbody", "fields": {"bodyType": ")" +
             c.moverBody + R"(", "gravityScale": 0}},
                {"type": "BoxCollider", "fields": {"size": [0.5, 0.5], "isTrigger": )" +
             moverTrigger + R"(}},
                {"type": "PhysicsProbe", "fields": {"label": "mover"}}]}]})");
        // At 5 units a second the cat goes 0.1 a step, from -4 to about 6. The two boxes part when
        // its centre passes 1.25, so the run covers the whole way in and out.
        get<Rigidbody>("Cat")->setVelocity({5, 0});
        frames(100);
        EXPECT_GT(obj("Cat")->position().x, 3.0f);
        EXPECT_EQ(heard("rest"), (Strings{"zoneEnter Cat", "zoneStay Cat", "zoneExit Cat"}));
        EXPECT_EQ(heard("mover"), (Strings{"zoneEnter Exit", "zoneStay Exit", "zoneExit Exit"}));
        EXPECT_EQ(get<PhysicsProbe>("Exit")->lastTag, "Player");
        EXPECT_EQ(get<PhysicsProbe>("Cat")->lastTag, "Exit");
    }
}

// A zone on a slow kinematic mover keeps what lies near its way between look-ups; whatever
// changes there (a wall put, shown or freed in its way, a solid mover coming at it) is seen at
// the next step.
TEST_F(PhysicsTest, AMovingZoneSeesEveryChangeNearItsWay) {
    enum Change { Put, Shown, Freed, Comes, Turned };
    struct Case {
        const char* name;
        const char* wallBody;    // the wall's Rigidbody type, "" for none (a static collider)
        Change change;           // after 10 frames, the zone's centre near x = 0.08
        bool entered;            // the zone then hears the wall
        bool wallFirst = false;  // made before the zone: the pair is found from the wall's side
    } cases[] = {
        {"a wall put in its way", "", Put, true},
        {"a wall shown in its way", "", Shown, true},
        {"a wall freed before it gets there", "", Freed, false},
        {"a static body put in its way", "Static", Put, true},
        {"a solid mover coming at it", "Kinematic", Comes, true},
        {"a solid mover made first coming at it", "Kinematic", Comes, true, true},
        {"a static body turned kinematic and sent at it", "Static", Turned, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsProbe::events.clear();
        // An empty type leaves the Rigidbody out, which makes the wall a plain static collider.
        // The trailing comma belongs to this piece, so the JSON is valid with or without it.
        std::string body = *c.wallBody
                               ? std::string(R"({"type": "Rigidbody", "fields": {"bodyType": ")") +
                                     c.wallBody + R"(", "gravityScale": 0}},)"
                               : "";
        // Of two movers the one made first finds the pair.
        const std::string zoneJson = R"(
            {"name": "Zone", "components": [
                {"type": "Rigidbody", "fields": {"bodyType": "Kinematic", "gravityScale": 0}},
                {"type": "BoxCollider", "fields": {"size": [0.5, 0.5], "isTrigger": true}},
                {"type": "PhysicsProbe", "fields": {"label": "zone"}}]})";
        // The wall starts 50 away, far outside anything near the zone's way, so each change brings
        // it in as something new.
        const std::string wallJson = R"(
            {"name": "Wall", "position": [50, 0], "components": [)" +
                                     body + R"(
                {"type": "BoxCollider", "fields": {"size": [0.4, 2]}}]})";
        load(R"({"objects": [)" +
             (c.wallFirst ? wallJson + "," + zoneJson : zoneJson + "," + wallJson) + "]}");
        get<Rigidbody>("Zone")->setVelocity({0.5f, 0});
        frames(10);
        // Guards the rows: if the zone had heard the wall already, the Enter checked later would
        // prove nothing about the change.
        ASSERT_TRUE(heard("zone").empty());
        GameObject* wall = obj("Wall");
        switch (c.change) {
            case Put:
                // The centres are now less than 0.45 apart, the sum of the half widths 0.25 and
                // 0.2. The boxes overlap at once, and the next step has to say so although the
                // zone itself has hardly moved.
                wall->setPosition({0.5f, 0, 0});
                break;
            case Shown:
                // No step runs between the move and the hiding, so the wall is never seen here
                // while shown. The one step that follows sees it hidden; only switching it on may
                // bring the Enter.
                wall->setPosition({0.5f, 0, 0});
                wall->setActive(false);
                frames(1);
                wall->setActive(true);
                break;
            case Freed:
                // The step in between lets the zone come to know the wall in its way before the
                // wall is destroyed. The 200 frames further down then carry the zone past 1.5,
                // where a wall still remembered would be heard.
                wall->setPosition({1.5f, 0, 0});
                frames(1);
                engine.destroy(wall);
                break;
            case Turned:
                // The type is a plain field and reaches the body at the step below. The velocity
                // has to wait until after that step, because Box2D ignores a velocity given to a
                // static body.
                get<Rigidbody>("Wall")->bodyType = BodyType::Kinematic;
                [[fallthrough]];
            case Comes:
                wall->setPosition({3, 0, 0});
                frames(1);
                get<Rigidbody>("Wall")->setVelocity({-6, 0});
                break;
        }
        // The next step (for the mover, once it is there) hears the Enter.
        if ((c.change == Comes || c.change == Turned))
            while (heard("zone").empty() && obj("Wall")->position().x > 0) frames(1);
        else
            frames(1);
        EXPECT_EQ(heard("zone"), c.entered ? Strings{"zoneEnter Wall"} : Strings{});
        if ((c.change == Comes || c.change == Turned)) {
            // just as the two boxes meet (half widths 0.25 and 0.2; the wall comes 0.1 a step)
            EXPECT_NEAR(obj("Wall")->position().x - obj("Zone")->position().x, 0.45f, 0.11f);
        }
        frames(200);
        // The zone and the wall meet once, so a second Enter during the long run would mean the
        // pair had been lost and found again.
        EXPECT_EQ(count("zone zoneEnter Wall"), c.entered ? 1 : 0);
    }
}

// A zone on a mover that game code puts where it already is, frame after frame, keeps its
// overlap as one at rest does; a change of layer or of which layers meet is seen at once.
TEST_F(PhysicsTest, AZonePutWhereItIsKeepsItsOverlapUntilALayerChange) {
    // Each row changes one thing that decides whether the pair may meet, and None is the control:
    // with the same writes every frame and no change, the overlap must go on.
    enum Change { None, ZoneLayer, WallLayer, Rules };
    struct Case {
        const char* name;
        Change change;
        bool exits;
    } cases[] = {{"nothing", None, false},
                 {"the zone's layer", ZoneLayer, true},
                 {"the wall's layer", WallLayer, true},
                 {"which layers meet", Rules, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsProbe::events.clear();
        // The rules belong to the world, which stays while scenes are loaded into it, so the Rules
        // row would leave its change behind. Both pairs are set afresh for each row: layer 0 meets
        // itself, layers 0 and 5 do not meet, and moving either object to 5 ends the overlap.
        world.setLayerCollision(0, 0, true);
        world.setLayerCollision(0, 5, false);
        load(kZoneOnWall);
        frames(5);
        ASSERT_EQ(heard("zone"), (Strings{"zoneEnter Wall", "zoneStay Wall"}));
        switch (c.change) {
            case None:
                break;
            case ZoneLayer:
                obj("Zone")->setLayer(5);
                break;
            case WallLayer:
                obj("Wall")->setLayer(5);  // (the wall stands; the zone put in place sees it)
                break;
            case Rules:
                world.setLayerCollision(0, 0, false);
                break;
        }
        frames(1);
        // Only the last entry counts here: the very next step must bring either the Exit or one
        // more Stay. The five frames after it show that the Exit is not repeated.
        EXPECT_EQ(heard("zone").back(), c.exits ? "zoneExit Wall" : "zoneStay Wall");
        frames(5);
        EXPECT_EQ(count("zone zoneExit Wall"), c.exits ? 1 : 0);
    }
    world.setLayerCollision(0, 0, true);
    world.setLayerCollision(0, 5, true);
}

// A mover switched off and on again where it stands finds its overlaps again.
TEST_F(PhysicsTest, AZoneSwitchedOffAndOnInPlaceEntersAgain) {
    // Three switches that take the zone out of the simulation at different levels: a plain field
    // on the body, the component, and the whole object.
    enum Way { Simulated, Disabled, Hidden };
    struct Case {
        const char* name;
        Way way;
        Strings heard;
    } cases[] = {
        {"simulated",
         Simulated,
         {"zoneEnter Wall", "zoneStay Wall", "zoneExit Wall", "zoneEnter Wall", "zoneStay Wall"}},
        {"the Rigidbody disabled",
         Disabled,
         {"zoneEnter Wall", "zoneStay Wall", "zoneExit Wall", "zoneEnter Wall", "zoneStay Wall"}},
        // (a hidden object hears nothing, its Exit neither)
        {"its object hidden",
         Hidden,
         {"zoneEnter Wall", "zoneStay Wall", "zoneEnter Wall", "zoneStay Wall"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsProbe::events.clear();
        load(kZoneOnWall);
        auto* rb = get<Rigidbody>("Zone");
        // Off and on go through the same switch, and the object does not move in between. The new
        // Enter therefore has to come from the switching itself and not from a change of place.
        auto sw = [&](bool on) {
            switch (c.way) {
                case Simulated:
                    rb->simulated = on;
                    break;
                case Disabled:
                    rb->setEnabled(on);
                    break;
                case Hidden:
                    obj("Zone")->setActive(on);
                    break;
            }
        };
        // Three frames for each phase are enough for an Enter and at least one Stay. In the off
        // phase a single Exit is expected, with no Stay after it.
        frames(3);
        sw(false);
        frames(3);
        sw(true);
        frames(3);
        EXPECT_EQ(heard("zone"), c.heard);
    }
}

TEST_F(PhysicsTest, SwitchingACircleOffMidOverlapEndsItWithAnExit) {
    struct Case {
        bool hideObject;  // else the collider is disabled
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hideObject ? "hidden object" : "disabled collider");
        PhysicsProbe::events.clear();
        load(R"({"objects": [
            {"name": "Platform", "components": [
                {"type": "BoxCollider", "fields": {"size": [10, 1]}},
                {"type": "PhysicsProbe", "fields": {"label": "platform"}}]},
            {"name": "Ball", "position": [0, 1], "components": [
                {"type": "Rigidbody"}, {"type": "CircleCollider", "fields": {"radius": 0.5}},
                {"type": "PhysicsProbe", "fields": {"label": "ball"}}]}]})");
        frames(150);
        // Box2D does not update the contacts of sleeping bodies on its own. The ball has to be
        // asleep here, or the test would pass without showing that switching off ends a contact
        // nobody is updating.
        ASSERT_FALSE(get<Rigidbody>("Ball")->isAwake())
            << "the resting ball should be asleep by now";
        EXPECT_EQ(heard("ball"), (Strings{"contactEnter Platform", "contactStay Platform"}));

        PhysicsProbe::events.clear();
        if (c.hideObject)
            obj("Ball")->setActive(false);
        else
            get<CircleCollider>("Ball")->setEnabled(false);
        // Asked before any frame has run: queries must stop finding the shape at once, while the
        // Exit hooks wait for the next step.
        EXPECT_FALSE(world.overlapPoint({0, 1}));
        frames(1);
        EXPECT_EQ(heard("platform"), (Strings{"contactExit Ball"}));
        // The platform hears the Exit both ways. The ball hears it only if its object is still
        // shown.
        EXPECT_EQ(heard("ball"), c.hideObject ? Strings{} : Strings{"contactExit Platform"});
        frames(50);
        EXPECT_EQ(heard("platform"), (Strings{"contactExit Ball"}));
        if (!c.hideObject) {
            // Disabling the collider leaves the body in the simulation. Without a shape it falls
            // about 5 units in the 51 steps, far below the platform.
            EXPECT_LT(obj("Ball")->position().y, -1.0f) << "the ball falls through";
        }
    }
}

TEST_F(PhysicsTest, ABodyMovedByItsTransformCollidesFromItsNewPlace) {
    // The box starts 0.02 above its resting height, so it lands softly and does not begin inside
    // the block.
    load(R"({"objects": [
        {"name": "A", "components": [{"type": "BoxCollider", "fields": {"size": [4, 1]}}]},
        {"name": "B", "position": [10, 0], "components": [{"type": "BoxCollider", "fields": {"size": [4, 1]}}]},
        {"name": "Box", "position": [0, 1.02], "components": [
            {"type": "Rigidbody"}, {"type": "BoxCollider"},
            {"type": "PhysicsProbe", "fields": {"label": "box"}}]}]})");
    frames(60);
    EXPECT_EQ(heard("box"), (Strings{"contactEnter A", "contactStay A"}));
    // Jumps to the other block at height 2 and has to fall 1 unit, which takes about 23 of the 60
    // steps. The old contact must end with an Exit before the new one is entered, and x must stay
    // at 10, with no push left over from the old place.
    obj("Box")->setPosition({10, 2, 0});
    frames(60);
    EXPECT_EQ(heard("box"), (Strings{"contactEnter A", "contactStay A", "contactExit A",
                                     "contactEnter B", "contactStay B"}));
    EXPECT_NEAR(obj("Box")->position().x, 10.0f, 1e-3f);
    EXPECT_NEAR(obj("Box")->position().y, 1.0f, 0.03f);
}

TEST_F(PhysicsTest, AContinuousForceOfWeightHoldsABodyStillForOneStep) {
    load(R"({"objects": [{"name": "Body", "position": [0, 5], "components": [
        {"type": "Rigidbody", "fields": {"mass": 2}}, {"type": "BoxCollider"}]}]})");
    auto* rb = get<Rigidbody>("Body");
    // Mass 2 times 9.81 is exactly the body's weight, so the two cancel and the comparisons with 0
    // and 5 can be exact. If the force were kept for the next step, the speed of -9.81 * 0.02
    // checked there would not appear.
    rb->addForce({0, 2.0f * 9.81f});
    frames(1);
    EXPECT_EQ(rb->velocity().y, 0.0f);
    EXPECT_EQ(obj("Body")->position().y, 5.0f);
    frames(1);  // the force acted over one step only
    EXPECT_NEAR(rb->velocity().y, -9.81f * Time::kFixedStep, 1e-5f);
    EXPECT_LT(obj("Body")->position().y, 5.0f);
}

TEST_F(PhysicsTest, ABodyWithoutSolidShapesStillHasWeight) {
    // Box2D alone would leave these weightless: they would hang in the air and ignore forces.
    load(R"({"objects": [
        {"name": "Zone", "components": [{"type": "Rigidbody", "fields": {"mass": 0}},
            {"type": "CircleCollider", "fields": {"isTrigger": true}}]},
        {"name": "Bare", "position": [3, 0], "components": [{"type": "Rigidbody", "fields": {"mass": 2}}]}]})");
    // One push of 10 on mass 2 gives 5 units/s² for a single step, a speed of 0.1. With no drag it
    // is still 0.1 ten steps later. The body has no collider at all, so its mass can come only
    // from the field.
    get<Rigidbody>("Bare")->addForce({10, 0});
    frames(10);
    // Even with a mass of 0 in the scene and only a trigger for a shape, the body falls like any
    // other: 10 steps of 0.02 s give about -1.96.
    EXPECT_NEAR(get<Rigidbody>("Zone")->velocity().y, -9.81f * 10 * Time::kFixedStep, 1e-3f);
    EXPECT_NEAR(get<Rigidbody>("Bare")->velocity().x, 10.0f / 2 * Time::kFixedStep, 1e-5f);
    EXPECT_LT(obj("Bare")->position().y, 0.0f);
}

TEST_F(PhysicsTest, NothingHappensWhileTheTimeScaleIsZero) {
    load(kPlatformAndBox);
    frames(100);
    Vec3 resting = obj("Box")->position();
    PhysicsProbe::events.clear();
    engine.time().timeScale = 0;
    frames(50);
    // Changed while time stands still. The contact's end must not be told now, nor be forgotten:
    // it arrives in the first step after the time scale is back at 1.
    get<BoxCollider>("Box")->setEnabled(false);
    frames(50);
    EXPECT_TRUE(PhysicsProbe::events.empty());
    EXPECT_EQ(obj("Box")->position(), resting);
    engine.time().timeScale = 1;
    frames(1);
    EXPECT_EQ(heard("box"), (Strings{"contactExit Platform"}));
}

TEST_F(PhysicsTest, ADestroyedObjectHearsNothingMoreAndTheOtherSideHearsOneExit) {
    // The three places where an object can destroy itself: inside the hook that reports the
    // overlap, in the physics callback and in the frame callback.
    enum When { InOwnEnter, InPhysicsStep, InFrame };
    struct Case {
        const char* victim;  // "Coin" (the zone) or "Cat" (the body)
        When when;
    } cases[] = {{"Coin", InOwnEnter},
                 {"Coin", InPhysicsStep},
                 {"Coin", InFrame},
                 {"Cat", InFrame},
                 {"Cat", InPhysicsStep}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.victim) + " when " + std::to_string(c.when));
        PhysicsProbe::events.clear();
        load(R"({"objects": [
            {"name": "Coin", "tag": "Coin", "components": [
                {"type": "CircleCollider", "fields": {"radius": 0.5, "isTrigger": true}},
                {"type": "PhysicsProbe", "fields": {"label": "Coin"}}]},
            {"name": "Cat", "tag": "Player", "position": [-2, 0], "components": [
                {"type": "Rigidbody", "fields": {"gravityScale": 0}},
                {"type": "BoxCollider", "fields": {"size": [0.5, 0.5]}},
                {"type": "PhysicsProbe", "fields": {"label": "Cat"}}]}]})");
        // The side that lives on. It must hear exactly one Exit, whichever of the two goes.
        std::string survivor = std::string(c.victim) == "Coin" ? "Cat" : "Coin";
        auto* victim = get<PhysicsProbe>(c.victim);
        get<Rigidbody>("Cat")->setVelocity({2, 0});
        // Set before the frames run, as the Enter comes during them. The cat goes 0.04 a step from
        // -2 and meets the coin at about -0.75, so after 60 steps it is at 0.4.
        if (c.when == InOwnEnter) victim->destroyOnEnter = true;
        frames(60);  // the cat is well inside the coin
        // In the InOwnEnter row the victim no longer exists at this point, so its pointer may be
        // used only in the rows that test for the later moments.
        if (c.when == InPhysicsStep) victim->destroyInPhysicsStep = true;
        if (c.when == InFrame) victim->destroyInFrame = true;
        // The list keeps the dead probe's entries, so equal sizes before and after show that it
        // heard nothing new.
        size_t before = heard(c.victim).size();
        frames(3);
        EXPECT_EQ(obj(c.victim), nullptr);
        EXPECT_EQ(heard(c.victim).size(), before) << "nothing after its destruction";
        // A victim that goes inside its own Enter leaves no step for a Stay; the later rows have
        // had many steps of overlap before the end.
        EXPECT_EQ(heard(survivor), c.when == InOwnEnter
                                       ? (Strings{"zoneEnter " + std::string(c.victim),
                                                  "zoneExit " + std::string(c.victim)})
                                       : (Strings{"zoneEnter " + std::string(c.victim),
                                                  "zoneStay " + std::string(c.victim),
                                                  "zoneExit " + std::string(c.victim)}));
        frames(60);
        EXPECT_EQ(count(survivor + " zoneExit " + c.victim), 1);
        // Asked by the victim's tag, because the survivor may still cover this point.
        EXPECT_FALSE(
            world.overlapPoint({0, 0}, c.victim == std::string("Coin") ? "Coin" : "Player"));
    }
}

TEST_F(PhysicsTest, ASmallFastBodyNeverPassesThroughAThinPlatform) {
    struct Case {
        const char* platformBody;  // "" for a collider without a body
        Vec2 velocity;
        // Box2D sweeps a dynamic body against static and kinematic ones by itself, but against
        // another dynamic body only if it is a bullet. That is why the Dynamic row alone sets it.
        bool bullet;
    } cases[] = {{"", {0, -30}, false},
                 {"Kinematic", {0, -30}, false},
                 {"", {30, 0}, false},
                 {"Dynamic", {0, -30}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platformBody) + " " + std::to_string(c.velocity.x));
        // The shot goes either down or to the right, and the platform lies flat or stands upright
        // to face it. At 30 units a second it covers 0.6 a step, more than the shot (0.3) and the
        // platform (0.1) together, so checking the end positions alone could miss the hit.
        bool down = c.velocity.y < 0;
        std::string body = *c.platformBody
                               ? R"({"type": "Rigidbody", "fields": {"bodyType": ")" +
                                     std::string(c.platformBody) +
                                     R"(", "gravityScale": 0, "mass": 50, "fixedRotation": true}},)"
                               : "";
        std::string size = down ? "[6, 0.1]" : "[0.1, 6]";
        load(R"({"objects": [
            {"name": "Thin", "components": [)" +
             body + R"({"type": "BoxCollider", "fields": {"size": )" + size + R"(}}]},
            {"name": "Shot", "position": )" +
             std::string(down ? "[0, 3]" : "[-3, 0]") + R"(, "components": [
                {"type": "Rigidbody", "fields": {"gravityScale": 0, "bullet": )" +
             (c.bullet ? "true" : "false") + R"(}},
                {"type": "BoxCollider", "fields": {"size": [0.3, 0.3]}}]}]})");
        get<Rigidbody>("Shot")->setVelocity(c.velocity);
        for (int i = 0; i < 40; ++i) {
            frames(1);
            // Measured from the platform, since the dynamic one can be pushed along. The shot has
            // to stay on its own side in every frame, not just at the end.
            Vec3 p = obj("Shot")->position() - obj("Thin")->position();
            ASSERT_GT(down ? p.y : -p.x, 0.0f) << "passed through at frame " << i;
        }
    }
}

// Builds a new engine for each call, so nothing from the first run can leak into the second. The
// scene mixes a ramp, boxes, bouncing balls and a body pushed by forces, to bring as many kinds of
// contact as possible into one result.
std::vector<float> runPileOnce() {
    Engine engine;
    PhysicsWorld::of(engine);
    std::string objects =
        R"({"name": "Ground", "components": [{"type": "BoxCollider", "fields": {"size": [40, 1]}}]},
        {"name": "Ramp", "position": [-3, 2], "rotation": -20, "components": [
            {"type": "BoxCollider", "fields": {"size": [6, 0.4]}}]},
        {"name": "Pushed", "position": [0, 1.5], "components": [
            {"type": "Rigidbody"}, {"type": "CircleCollider", "fields": {"radius": 0.4}}, {"type": "Pusher"}]})";
    // Odd numbers are balls and even ones boxes. They start 0.45 apart in x, from -5 to 5.35, and
    // on five heights from 4 to 8, so they fall onto each other and not in a neat row.
    for (int i = 0; i < 24; ++i) {
        std::string shape =
            i % 2 ? R"({"type": "CircleCollider", "fields": {"radius": 0.3, "bounciness": 0.4}})"
                  : R"({"type": "BoxCollider", "fields": {"size": [0.6, 0.5]}})";
        objects += R"(, {"name": "B)" + std::to_string(i) + R"(", "position": [)" +
                   std::to_string(-5 + 0.45 * i) + ", " + std::to_string(4 + i % 5) +
                   R"(], "components": [{"type": "Rigidbody"}, )" + shape + "]}";
    }
    EXPECT_TRUE(engine.loadSceneFromText("pile", R"({"objects": [)" + objects + "]}", "pile.json"));
    for (int i = 0; i < 300; ++i) engine.frame(Time::kFixedStep);
    std::vector<float> out;
    // The values are compared place by place, so the order in which the objects are visited has to
    // be the same in both runs as well.
    engine.forEachLive([&](GameObject& o) {
        out.push_back(o.position().x);
        out.push_back(o.position().y);
        out.push_back(o.rotation());
    });
    return out;
}

TEST(PhysicsDeterminism, TheSameSceneAndInputGiveBitIdenticalPositions) {
    test::QuietLog quiet;
    std::vector<float> first = runPileOnce(), second = runPileOnce();
    // Has to stop the test on a difference: the comparison below reads as many bytes from both
    // lists as the first one holds.
    ASSERT_EQ(first.size(), second.size());
    // Compares bits and not values, so even a difference in the last place, or 0 against -0,
    // fails.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST_F(PhysicsTest, AChildOnAMovingKinematicParentIsCarried) {
    struct Case {
        bool byTransform;  // else by velocity
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byTransform ? "moved by transform" : "moved by velocity");
        // The script moves the platform by its transform; in the other row this piece is empty and
        // the platform gets a velocity after the load.
        std::string mover =
            c.byTransform ? R"(, {"type": "TransformMover", "fields": {"speed": 1}})" : "";
        load(R"({"objects": [{"name": "Platform", "tag": "MovingPlatform", "components": [
                {"type": "Rigidbody", "fields": {"bodyType": "Kinematic"}},
                {"type": "BoxCollider", "fields": {"size": [4, 0.5]}})" +
             mover + R"(],
            "children": [{"name": "Cat", "position": [0, 0.52], "components": [
                {"type": "Rigidbody", "fields": {"fixedRotation": true}},
                {"type": "BoxCollider", "fields": {"size": [0.5, 0.5]}}]}]}]})");
        if (!c.byTransform) get<Rigidbody>("Platform")->setVelocity({1, 0});
        frames(100);
        Vec3 platform = obj("Platform")->position(), cat = obj("Platform/Cat")->position();
        EXPECT_NEAR(platform.x, 2.0f, 0.03f);
        // The platform goes 1 unit a second for 100 steps of 0.02 s, so 2. A cat moved both as a
        // child and by the platform's drag would end far beyond that. The row by velocity allows a
        // wider margin for the cat.
        EXPECT_NEAR(cat.x, 2.0f, c.byTransform ? 0.03f : 0.25f) << "carried once, not twice";
        EXPECT_NEAR(cat.y, 0.5f, 0.03f);
    }
}

TEST_F(PhysicsTest, QueriesSeeShownEnabledCollidersByTag) {
    load(R"({"objects": [
        {"name": "Coin", "tag": "Coin", "components": [
            {"type": "CircleCollider", "fields": {"radius": 0.5, "isTrigger": true}}]},
        {"name": "Wall", "tag": "Platform", "position": [5, 0], "components": [
            {"type": "BoxCollider", "fields": {"size": [1, 4]}}]},
        {"name": "Hidden", "tag": "Platform", "active": false, "position": [0, 3], "components": [
            {"type": "BoxCollider"}]}]})");
    EXPECT_TRUE(world.overlapPoint({0, 0}));
    EXPECT_TRUE(world.overlapPoint({0.2f, 0.2f}, "Coin"));
    EXPECT_FALSE(world.overlapPoint({0, 0}, "Platform"));
    EXPECT_FALSE(world.overlapPoint({0, 3}));
    EXPECT_EQ(world.overlapBox({5, 0}, {3, 1}), (std::vector<GameObject*>{obj("Wall")}));
    EXPECT_TRUE(world.overlapBox({5, 0}, {3, 1}, "Coin").empty());
    // The circle reaches from 0.4 to 4.6 along x. The coin ends at 0.5 and the wall starts at 4.5,
    // so it just touches both, and a trigger counts as well as a solid shape.
    EXPECT_EQ(world.overlapCircle({2.5f, 0}, 2.1f).size(), 2u);

    // The ray passes through the coin, a trigger, and stops at the wall's left face at 5 - 0.5 =
    // 4.5. Only the last argument, true in the call below, lets triggers stop it; naming the tag
    // Coin is not enough.
    auto hit = world.raycast({-5, 0}, {20, 0});
    EXPECT_EQ(hit.object, obj("Wall"));
    EXPECT_NEAR(hit.point.x, 4.5f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    EXPECT_EQ(world.raycast({-5, 0}, {20, 0}, "", true).object, obj("Coin"));
    EXPECT_EQ(world.raycast({-5, 0}, {20, 0}, "Coin").object, nullptr);
    // A ray without length hits nothing. Box2D's own ray cast asserts that a ray has a length, so
    // this case needs an answer of its own.
    EXPECT_EQ(world.raycast({1, 1}, {1, 1}).object, nullptr);

    // No frame runs between these changes and the questions: disabling a collider or showing an
    // object counts for queries at once.
    get<BoxCollider>("Wall")->setEnabled(false);
    EXPECT_TRUE(world.overlapBox({5, 0}, {3, 1}).empty());
    obj("Hidden")->setActive(true);
    EXPECT_TRUE(world.overlapPoint({0, 3}, "Platform"));
}

TEST_F(PhysicsTest, ShapesFollowScaleAndATurnRebuildsThemWithoutEvents) {
    load(R"({"objects": [
        {"name": "Platform", "tag": "Platform", "components": [{"type": "BoxCollider", "fields": {"size": [10, 1]}}]},
        {"name": "Cat", "position": [0, 1.2], "scale": [2, 2], "components": [
            {"type": "Rigidbody", "fields": {"fixedRotation": true}},
            {"type": "BoxCollider", "fields": {"size": [0.5, 0.5]}},
            {"type": "PhysicsProbe", "fields": {"label": "cat"}}],
         "children": [{"name": "Foot", "tag": "Foot", "position": [0.2, -0.25], "components": [
            {"type": "BoxCollider", "fields": {"size": [0.1, 0.1], "isTrigger": true}},
            {"type": "PhysicsProbe", "fields": {"label": "foot"}}]}]}]})");
    frames(60);
    EXPECT_NEAR(obj("Cat")->position().y, 1.0f, 0.03f) << "a 0.5 box at scale 2 is 1 across";
    EXPECT_EQ(heard("foot"), (Strings{"zoneEnter Platform", "zoneStay Platform"}));
    // The body's object hears what its child's collider touches.
    EXPECT_EQ(count("cat zoneEnter Platform"), 1);
    EXPECT_EQ(count("cat contactEnter Platform"), 1);
    // The foot's place is scaled with the cat: 0.2 * 2 = 0.4 across and 1 - 0.25 * 2 = 0.5 up. Its
    // box is 0.2 wide at this scale, so it covers heights 0.4 to 0.6.
    EXPECT_TRUE(world.overlapPoint({0.4f, 0.55f}, "Foot"));

    // A negative scale mirrors the child, so the foot lands at -0.4. The shapes have to be built
    // anew for this, but both still touch the platform, so no Exit and no second Enter may be
    // heard.
    obj("Cat")->setLocalScale({-2, 2});  // the cat turns round
    frames(5);
    EXPECT_TRUE(world.overlapPoint({-0.4f, 0.55f}, "Foot"));
    EXPECT_FALSE(world.overlapPoint({0.4f, 0.55f}, "Foot"));
    EXPECT_EQ(heard("foot"), (Strings{"zoneEnter Platform", "zoneStay Platform"}));
    EXPECT_EQ(count("cat contactEnter Platform"), 1);
    EXPECT_EQ(count("cat contactExit Platform"), 0);
}

TEST_F(PhysicsTest, ConcavePolygonsAreSplitAndBadShapesSaySo) {
    load(R"({"objects": [
        {"name": "Step", "components": [{"type": "PolygonCollider", "fields": {
            "points": [[-4, 0], [4, 0], [4, 1], [0, 1], [0, 3], [-4, 3]]}}]},
        {"name": "Low", "position": [2, 4], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
        {"name": "High", "position": [-2, 6], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
        {"name": "Bad", "components": [{"type": "PolygonCollider", "fields": {"points": [[0, 0], [1, 1], [2, 2]]}}]}]})");
    // Box2D polygons are convex, so this step shape needs at least two pieces.
    EXPECT_GE(get<PolygonCollider>("Step")->m_fixtures.size(), 2u);
    frames(100);
    // Low rests on the lower tread at height 1 and High on the upper one at 3, each half a box
    // above it. Had the notch been filled in to make the shape convex, Low would come to rest
    // higher.
    EXPECT_NEAR(obj("Low")->position().y, 1.5f, 0.03f);
    EXPECT_NEAR(obj("High")->position().y, 3.5f, 0.03f);
    // Three points on one line enclose no area. The scene still loads, and the log names the
    // collider and its object.
    EXPECT_TRUE(Log::contains("PolygonCollider on \"Bad\""));
}

TEST_F(PhysicsTest, SceneGravityAndBodyTypeChanges) {
    load(R"({"settings": {"gravity": [0, -20]}, "objects": [
        {"name": "Drop", "position": [0, 5], "components": [
            {"type": "Rigidbody", "fields": {"bodyType": "Kinematic"}}, {"type": "BoxCollider"}]},
        {"name": "Float", "position": [5, 5], "components": [
            {"type": "Rigidbody", "fields": {"gravityScale": 0}}, {"type": "BoxCollider"}]}]})");
    EXPECT_EQ(world.gravity().y, -20.0f);
    frames(10);
    // A kinematic body takes no gravity, so the height is compared exactly.
    EXPECT_EQ(obj("Drop")->position().y, 5.0f);
    get<Rigidbody>("Drop")->setKinematic(false);  // a falling platform lets go
    get<Rigidbody>("Float")->gravityScale = 1;    // a direct field write counts from the next step
    frames(10);
    // Ten steps at -20 give -4, so the change to dynamic must count from the first of them and not
    // one step later.
    EXPECT_NEAR(get<Rigidbody>("Drop")->velocity().y, -20.0f * 10 * Time::kFixedStep, 1e-3f);
    EXPECT_LT(obj("Float")->position().y, 5.0f);
}

// Game code writes a Rigidbody's settings as plain fields; each one reaches the body at the
// next step, whichever it is.
TEST_F(PhysicsTest, EverySettingWrittenDirectlyReachesTheBodyAtTheNextStep) {
    // Each row writes through the component and reads the result from the Box2D body, so it tests
    // the way between the two and not just the field.
    struct Case {
        const char* name;
        std::function<void(Rigidbody&)> write;
        std::function<bool(const b2Body&)> applied;
    } cases[] = {
        {"bodyType", [](Rigidbody& r) { r.bodyType = BodyType::Kinematic; },
         [](const b2Body& b) { return b.GetType() == b2_kinematicBody; }},
        {"mass", [](Rigidbody& r) { r.mass = 3; },
         [](const b2Body& b) { return b.GetMass() == 3.0f; }},
        {"gravityScale", [](Rigidbody& r) { r.gravityScale = 0.5f; },
         [](const b2Body& b) { return b.GetGravityScale() == 0.5f; }},
        {"linearDrag", [](Rigidbody& r) { r.linearDrag = 2; },
         [](const b2Body& b) { return b.GetLinearDamping() == 2.0f; }},
        {"angularDrag", [](Rigidbody& r) { r.angularDrag = 4; },
         [](const b2Body& b) { return b.GetAngularDamping() == 4.0f; }},
        {"fixedRotation", [](Rigidbody& r) { r.fixedRotation = true; },
         [](const b2Body& b) { return b.IsFixedRotation(); }},
        {"bullet", [](Rigidbody& r) { r.bullet = true; },
         [](const b2Body& b) { return b.IsBullet(); }},
        {"simulated", [](Rigidbody& r) { r.simulated = false; },
         [](const b2Body& b) { return !b.IsEnabled(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(R"({"objects": [{"name": "Crate", "position": [0, 5], "components": [
            {"type": "Rigidbody"}, {"type": "BoxCollider"}]}]})");
        // Two frames first, so that the body is up to date with its settings and the write that
        // follows is a change to a running body.
        frames(2);
        auto* rb = get<Rigidbody>("Crate");
        // Each value written must differ from what the body has before, or the row would pass with
        // nothing carried over.
        ASSERT_FALSE(c.applied(*rb->m_body));
        c.write(*rb);
        frames(1);
        EXPECT_TRUE(c.applied(*rb->m_body));
    }
}

TEST_F(PhysicsTest, AnObjectMadeInsideAZoneHearsItsEnterOnceItHasBegun) {
    load(R"({"objects": [
        {"name": "Zone", "components": [
            {"type": "BoxCollider", "fields": {"size": [4, 4], "isTrigger": true}},
            {"type": "PhysicsProbe", "fields": {"label": "zone"}}]},
        {"name": "Template", "active": false, "components": [
            {"type": "Rigidbody", "fields": {"gravityScale": 0}}, {"type": "BoxCollider"},
            {"type": "PhysicsProbe", "fields": {"label": "spawn"}}]}]})");
    frames(2);
    // The template is hidden, so the copy has to be shown before it takes part. Its name is set
    // before the first step, because the zone's probe records the name at the Enter.
    GameObject* copy = engine.instantiate(*obj("Template"));
    copy->setName("Spawn");
    copy->setActive(true);
    frames(1);  // its first step comes before its onBegin
    EXPECT_EQ(heard("zone"), (Strings{"zoneEnter Spawn"}));
    // The zone has begun and hears the newcomer right away. The newcomer's own Enter is held back
    // and not lost: the next frames deliver it, and its Stay follows.
    EXPECT_EQ(heard("spawn"), Strings{});
    frames(3);
    EXPECT_EQ(heard("spawn"), (Strings{"zoneEnter Zone", "zoneStay Zone"}));
    EXPECT_EQ(heard("zone"), (Strings{"zoneEnter Spawn", "zoneStay Spawn"}));
}

// Bodies are looked at only when their object (or one above it) changed: every way game code
// has of moving a collider must still reach it, in a scene with one body per block and in one
// whose static blocks share a body.
TEST_F(PhysicsTest, ACollidersPlaceFollowsEveryMoveOfItsObjectOrAParent) {
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "blocks share a body" : "a body per block");
        load(std::string(R"({"settings": {"mergeStatic": )") + (merge ? "true" : "false") +
             R"(}, "objects": [
            {"name": "Holder", "children": [{"name": "Mid", "children": [
                {"name": "Wall", "components": [{"type": "BoxCollider"}]}]}]},
            {"name": "Lift", "components": [
                {"type": "Rigidbody", "fields": {"bodyType": "Kinematic"}}],
             "children": [{"name": "Step", "position": [0, -10], "components": [
                {"type": "BoxCollider"}]}]},
            {"name": "Other", "position": [50, 0]},
            {"name": "Still", "position": [-20, 0], "components": [{"type": "BoxCollider"}]}]})");
        frames(1);
        // The moves build on each other, so their order is part of the test. Each row checks both
        // the new point and an old one, as a collider left behind would answer at the old place.
        struct Move {
            const char* what;
            std::function<void()> move;
            Vec2 now, before;  // a point the collider covers now, and one it covered before
        } moves[] = {
            {"the grandparent moved",
             [&] {
                 obj("Holder")->setPosition({5, 0, 0});
             },
             {5, 0},
             {0, 0}},
            {"the parent turned",
             [&] { obj("Holder/Mid")->setLocalRotation(90); },
             {5, 0},
             {4.4f, 0}},
            {"the parent scaled",
             [&] {
                 // The wall shrinks to 0.25 across and now covers 4.875 to 5.125, so 5.4, inside
                 // it a moment ago, must be free.
                 obj("Holder/Mid")->setLocalScale({0.25f, 0.25f});
             },
             {5, 0},
             {5.4f, 0}},
            {"the object moved",
             [&] {
                 obj("Holder/Mid/Wall")->setLocalPosition({0, 5, 0});
             },
             {3.75f, 0},
             {5, 0}},  // turned and scaled with its parent: 5 up is 1.25 left
            {"re-parented",
             [&] { obj("Holder/Mid/Wall")->setParent(obj("Other"), false); },
             {50, 5},
             {3.75f, 0}},
            {"the body's object moved",
             [&] {
                 // The step has no body of its own and hangs on the lift's. Moving the lift must
                 // carry it, while the next row moves the step alone within that body.
                 obj("Lift")->setPosition({30, 0, 0});
             },
             {30, -10},
             {0, -10}},
            {"a child of the body moved",
             [&] {
                 obj("Lift/Step")->setLocalPosition({0, -20, 0});
             },
             {30, -20},
             {30, -10}},
        };
        for (const Move& m : moves) {
            SCOPED_TRACE(m.what);
            m.move();
            frames(1);
            EXPECT_TRUE(world.overlapPoint(m.now));
            EXPECT_FALSE(world.overlapPoint(m.before));
        }
        EXPECT_TRUE(world.overlapPoint({-20, 0})) << "the block nobody moved stays";
    }
}

// Merged static blocks: each keeps its own events, tags and queries; one that is moved or
// destroyed leaves the shared body.
TEST_F(PhysicsTest, BlocksSharingABodyKeepTheirOwnEventsAndLeaveItWhenMoved) {
    load(R"({"settings": {"mergeStatic": true}, "objects": [
        {"name": "A", "tag": "Platform", "components": [
            {"type": "BoxCollider", "fields": {"size": [4, 1]}},
            {"type": "PhysicsProbe", "fields": {"label": "a"}}]},
        {"name": "B", "tag": "Ramp", "position": [10, 0], "components": [
            {"type": "BoxCollider", "fields": {"size": [4, 1]}}]},
        {"name": "Zone", "position": [10, 3], "components": [
            {"type": "BoxCollider", "fields": {"isTrigger": true}}]},
        {"name": "Box", "position": [0, 1.02], "components": [
            {"type": "Rigidbody"}, {"type": "BoxCollider"},
            {"type": "PhysicsProbe", "fields": {"label": "box"}}]}]})");
    // Plain static blocks share one body, while the trigger keeps its own.
    EXPECT_EQ(get<Collider>("A")->m_ownBody, get<Collider>("B")->m_ownBody);
    EXPECT_NE(get<Collider>("Zone")->m_ownBody, get<Collider>("A")->m_ownBody)
        << "zones keep theirs";
    frames(30);
    EXPECT_EQ(heard("box"), (Strings{"contactEnter A", "contactStay A"}));
    EXPECT_EQ(heard("a"), (Strings{"contactEnter Box", "contactStay Box"}));
    // The query still gives the single block with its own tag, though the body behind it belongs
    // to several.
    EXPECT_EQ(world.overlapBox({10, 0}, {1, 1}, "Ramp"), std::vector<GameObject*>{obj("B")});
    // The block under the box moves away: the box falls onto B, moved under it.
    obj("B")->setPosition({0, -3, 0});
    // Both moves happen before the next step, so the box loses A and finds B 3 units lower. It
    // falls for about 39 of the 90 steps and rests at -3 + 0.5 + 0.5 = -2.
    obj("A")->setPosition({-20, 0, 0});
    frames(90);
    // Each moved block has left the shared body, and they did not go to a common new one.
    EXPECT_NE(get<Collider>("A")->m_ownBody, get<Collider>("B")->m_ownBody);
    EXPECT_EQ(heard("box"), (Strings{"contactEnter A", "contactStay A", "contactExit A",
                                     "contactEnter B", "contactStay B"}));
    EXPECT_NEAR(obj("Box")->position().y, -2.0f, 0.03f);
    EXPECT_TRUE(world.overlapPoint({-20, 0}));
    EXPECT_FALSE(world.overlapPoint({10, 0}));
    engine.destroy(obj("B"));
    frames(60);
    // Destroying B ends the touch like moving it would, and the box falls on from -2.
    EXPECT_EQ(heard("box").back(), "contactExit B");
    EXPECT_LT(obj("Box")->position().y, -5.0f);
}

// Blocks side by side on the shared body are one box while they stand still: a crate slides
// over the seam without a bump, and moving or destroying one gives every block its own place
// back.
TEST_F(PhysicsTest, TouchingBlocksBecomeOneBoxUntilOneOfThemChanges) {
    std::string blocks;
    // Centres 2 apart and blocks 2 wide: the edges meet exactly at 1, 3 and 5. The wall at 8
    // touches the last one too, so its different tag is all that keeps it out.
    for (int i = 0; i < 4; ++i)
        blocks += R"({"name": "G)" + std::to_string(i) + R"(", "tag": "Platform", "position": [)" +
                  std::to_string(2 * i) + R"(, 0], "components": [
            {"type": "BoxCollider", "fields": {"size": [2, 1]}}, {"type": "SpriteRenderer"}]},)";
    load(R"({"settings": {"mergeStatic": true}, "objects": [)" + blocks + R"(
        {"name": "Wall", "tag": "Ramp", "position": [8, 0], "components": [
            {"type": "BoxCollider", "fields": {"size": [2, 1]}}]},
        {"name": "Box", "position": [0.5, 1.02], "components": [
            {"type": "Rigidbody", "fields": {"fixedRotation": true}}, {"type": "BoxCollider"},
            {"type": "PhysicsProbe", "fields": {"label": "box"}}]}]})");
    // The first block of the run holds the one shape for all four; the others have none while the
    // run lasts. Code that looks at a block's fixtures has to expect an empty list here.
    EXPECT_EQ(get<Collider>("G0")->m_fixtures.size(), 1u);
    for (const char* name : {"G1", "G2", "G3"})
        EXPECT_TRUE(get<Collider>(name)->m_fixtures.empty()) << name << " is part of G0's run";
    EXPECT_EQ(get<Collider>("Wall")->m_fixtures.size(), 1u) << "another tag: not in the run";
    frames(10);
    get<Rigidbody>("Box")->setVelocity({3, 0});
    frames(40);
    EXPECT_EQ(heard("box"), (Strings{"contactEnter G0", "contactStay G0"}))
        << "one surface: no seams to cross";
    EXPECT_GT(obj("Box")->position().x, 1.3f) << "past the seam of G0 and G1";
    // While the run lasts, a question at x = 5, where G2 and G3 meet, is answered with G0, the
    // holder of the shape.
    EXPECT_EQ(world.overlapBox({5, 0}, {0.5f, 0.5f}, "Platform"),
              std::vector<GameObject*>{obj("G0")});
    // G2 leaves: the run ends, the others are where they were and G2 where it went.
    obj("G2")->setPosition({0, -20, 0});
    frames(1);
    // When one block leaves, all four get a shape of their own again, the one that left included.
    for (const char* name : {"G0", "G1", "G2", "G3"})
        EXPECT_EQ(get<Collider>(name)->m_fixtures.size(), 1u) << name;
    EXPECT_TRUE(world.overlapPoint({2, 0}));
    // The long box must really be gone: where G2 stood there is now a gap between G1 and G3.
    EXPECT_FALSE(world.overlapPoint({4, 0}));
    EXPECT_TRUE(world.overlapPoint({0, -20}));
    // G3 answers under its own name again, no longer as G0.
    EXPECT_EQ(world.overlapBox({6, 0}, {0.5f, 0.5f}, "Platform"),
              std::vector<GameObject*>{obj("G3")});
    engine.destroy(obj("G1"));
    frames(1);
    // After the run has ended, destroying a block takes away only its own place, and G0 stays
    // where it was.
    EXPECT_FALSE(world.overlapPoint({2, 0}));
    EXPECT_TRUE(world.overlapPoint({0, 0}));
}

}  // namespace

// Box2D's own profile clock is a system call per island and sub-step on the desktop; the
// program replaces it with one that reads no clock. If a link change brought the library's
// clock back, every crowded step would pay it again without a word. A step of a few hundred
// falling boxes takes well over the clock's microsecond, so its profile would read above 0.
TEST(Box2dClock, AStepReadsNoClock) {
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    // Twenty columns of twenty boxes, 0.9 apart though each is 1 wide. They overlap from the
    // start, so the solver has contacts to work on in the first step already.
    for (int i = 0; i < 400; ++i) {
        def.position.Set(static_cast<float>(i % 20) * 0.9f, static_cast<float>(i / 20) * 0.9f);
        // Box2D copies the shape into the fixture, so one box can serve for all 400 bodies.
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
    for (int i = 0; i < 5; ++i) world.Step(1.0f / 60.0f, 8, 3);
    // The profile holds the times of the last step. Exactly 0 is expected, since the difference of
    // two readings that never change is 0.
    EXPECT_EQ(world.GetProfile().step, 0.0f);
    EXPECT_EQ(world.GetProfile().solve, 0.0f);
}

}  // namespace nl
