#include <algorithm>
#include <cmath>
#include <random>

#include "engine/input/input.hpp"
#include "engine/render/render.hpp"
#include "game/objects/conveyor_belt.hpp"
#include "game/objects/launch_pad.hpp"
#include "game/objects/rotate.hpp"
#include "game/objects/spikes.hpp"
#include "game/player/player_movement.hpp"
#include "objects_hazards_support.hpp"

namespace nl {
namespace {

using PlatformsTest = test::LevelFixture;

TEST_F(PlatformsTest, AMovingPlatformShuttlesAndItsMaskFollowsIt) {
    load(R"({"prefab": "MovingPlatform", "name": "Lift", "position": [20, 2]},
            {"prefab": "PlatformMask", "name": "Cover", "position": [20, 2],
             "components": [{"type": "MovingMasks", "fields": {"movingPlatform": "Lift"}}]})");
    GameObject* lift = engine.find("Lift");
    GameObject* cover = engine.find("Cover");
    float furthest = 0, nearest = 100;
    int turns = 0;
    float last = lift->localPosition().x, direction = 1;
    for (int i = 0; i < 600; ++i) {  // 10 s: 3 units at 1.5 per second is 2 s each way
        run(1);
        const float x = lift->localPosition().x;
        furthest = std::max(furthest, x);
        nearest = std::min(nearest, x);
        if (x != last && (x - last) * direction < 0) {
            ++turns;
            direction = -direction;
        }
        last = x;
        // The mask takes the platform's place of the last frame or of this one.
        EXPECT_LE(std::fabs(cover->localPosition().x - x), 1.5f / 60 + 1e-4f);
        EXPECT_EQ(cover->localPosition().y, 2);
    }
    EXPECT_FLOAT_EQ(furthest, 23);
    EXPECT_FLOAT_EQ(nearest, 20);
    EXPECT_EQ(turns, 4);
}

TEST_F(PlatformsTest, AFallingPlatformGivesWayUnderTheCatOnly) {
    load(R"({"prefab": "FallingPlatform", "name": "Ledge", "position": [20, 2]},
            {"name": "Crate", "position": [20, 3],
             "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "fields": {"size": [0.5, 0.5]}}]})");
    GameObject* ledge = engine.find("Ledge");
    auto* body = ledge->getComponent<Rigidbody>();
    run(60);
    EXPECT_NEAR(engine.find("Crate")->position().y, 2.5f, 0.05f);  // resting on it
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FLOAT_EQ(ledge->position().y, 2);

    placeCat({20.7f, 2.3f});  // drops onto its right end
    for (int i = 0; i < 30 && body->isKinematic(); ++i) run(1);
    EXPECT_FALSE(body->isKinematic());
    run(20);
    EXPECT_LT(ledge->position().y, 1.5f);
    run(120);  // and nothing puts it back
    EXPECT_FALSE(body->isKinematic());
    EXPECT_LT(ledge->position().y, 1);
}

TEST_F(PlatformsTest, AMirroredBeltCarriesTheCatTowardsMinusXByPositionOnly) {
    load(R"({"prefab": "ConveyorBelt", "name": "Belt", "position": [20, 0], "scale": [-1, 1]})");
    auto* belt = engine.findIncludingHidden("Belt/Belt")->getComponent<ConveyorBelt>();
    EXPECT_FLOAT_EQ(belt->moveSpeed, -1.6f);
    placeCat({20.4f, 0.5f});
    run(20);
    ASSERT_TRUE(belt->m_onConveyor);
    const float from = cat->position().x;
    run(30);  // half a second: 25 physics steps of 0.02 s
    EXPECT_NEAR(cat->position().x - from, -1.6f * 0.5f, 0.033f);
    EXPECT_NEAR(player->rb2d->velocity().x, 0, 1e-3f);  // the belt never gave it speed
    placeCat({30, 0});
    run(5);
    EXPECT_FALSE(belt->m_onConveyor);
    const float rest = cat->position().x;
    run(30);
    EXPECT_NEAR(cat->position().x, rest, 1e-3f);
}

TEST_F(PlatformsTest, ALaunchPadShootsUpHoldsReturnsSlowlyAndIgnoresTheCatTillItIsBack) {
    load(R"({"prefab": "LaunchPad", "name": "Pad", "position": [20, 0.5],
             "components": [{"type": "LaunchPad", "fields": {"m_moveSpeed": 50, "m_moveDistance": 2,
                                                             "m_maxRetractTimer": 1.5}}]})");
    GameObject* padObject = engine.find("Pad");
    auto* pad = padObject->getComponent<LaunchPad>();
    auto* animator = padObject->getComponent<Animator>();
    Collision catOnPad;
    catOnPad.other = cat;
    pad->onZoneEnter(catOnPad);
    ASSERT_TRUE(pad->m_activate);
    const double launched = engine.time().time;
    run(30);  // half a second: it has reached its target and stopped dead
    EXPECT_TRUE(pad->m_active);
    EXPECT_TRUE(animator->GetBool("isTriggered"));
    EXPECT_EQ(plays("sfxLaunch"), 1);
    const float top = padObject->position().y;
    EXPECT_GE(top, 2.5f);
    EXPECT_LT(top, 2.8f);
    EXPECT_EQ(padObject->getComponent<Rigidbody>()->velocity(), Vec2(0, 0));
    while (!pad->m_reset && padObject->position().y == top && engine.time().time < 5) run(1);
    EXPECT_NEAR(engine.time().time - launched, 1.5, 0.04);  // held 1.5 s of physics time
    run(30);                                                // coming back at 0.01 per physics step
    EXPECT_NEAR(top - padObject->position().y, 0.01f * 25, 0.021f);
    pad->onZoneStay(catOnPad);  // not ready yet
    EXPECT_FALSE(pad->m_activate);
    for (int i = 0; i < 600 && pad->m_active; ++i) run(1);
    EXPECT_FALSE(pad->m_active);
    EXPECT_FALSE(animator->GetBool("isTriggered"));
    EXPECT_TRUE(approxEqual(padObject->position(), {20, 0.5f, 0}));
    pad->onZoneStay(catOnPad);
    EXPECT_TRUE(pad->m_activate);
}

// A pad that lets the cat fly leaves it off the ground, as a hit's throw does: a jump pressed as
// it rises is no ground jump, and on the way down it has its one air jump, no more.
TEST_F(PlatformsTest, ALaunchLeavesTheCatOffTheGroundSoItsJumpInTheAirIsTheAirJump) {
    const struct {
        const char* name;
        const char* fields;
    } cases[] = {
        {"up", R"("m_moveSpeed": 50, "m_moveDistance": 2, "m_maxRetractTimer": 1.5)"},
        {"right", R"("m_moveUp": false, "m_moveRight": true, "m_moveSpeed": 30,
                     "m_moveDistance": 1.2, "m_throwLift": 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(R"({"prefab": "LaunchPad", "name": "Pad", "position": [10, 0.5],
                 "components": [{"type": "LaunchPad", "fields": {)" +
             std::string(c.fields) + "}}]}");
        auto* pad = engine.find("Pad")->getComponent<LaunchPad>();
        Rigidbody* padBody = engine.find("Pad")->getComponent<Rigidbody>();
        placeCat({10, 0.42f});
        bool moved = false;
        int frames = 0;
        // Until the pad has stopped dead (up) or let the cat go (sideways).
        for (; frames < 120; ++frames) {
            run(1);
            if (padBody->velocity() != Vec2(0, 0)) moved = true;
            if (moved && (pad->m_thrown || padBody->velocity() == Vec2(0, 0))) break;
        }
        ASSERT_LT(frames, 120) << "the pad never launched";
        for (int i = 0; i < 30 && player->FeetOnGround(); ++i) run(1);
        ASSERT_FALSE(player->FeetOnGround()) << "the cat is not flying";
        ASSERT_GT(player->rb2d->velocity().y, 0.5f);
        EXPECT_FALSE(player->isGrounded);
        auto pressJump = [&] {
            engine.input().keyEvent(Key::Space, true);
            run(1);
            engine.input().keyEvent(Key::Space, false);
            run(1);
        };
        pressJump();
        EXPECT_FALSE(player->isJumping) << "a ground jump in mid air";
        for (int i = 0; i < 240 && !player->isFalling; ++i) run(1);
        pressJump();
        EXPECT_TRUE(player->hasDoubleJumped) << "no air jump on the way down";
        for (int i = 0; i < 240 && !player->FeetOnGround(); ++i) {
            ASSERT_FALSE(player->isGrounded) << "grounded in the air";
            run(1);
        }
        TearDown();
    }
}

// The cat rides only what is under its feet, and a platform moved by its transform never
// leaves it sunk in it: one rising under the cat carries it; one that runs into its side pushes
// it along, and one it jumps into from below stops its head; neither carries it. Every frame the
// cat's shapes stay out of the platform's.
TEST_F(PlatformsTest, TheCatRidesOnlyWhatIsUnderItsFeetAndIsNeverPressedIntoAPlatform) {
    const struct {
        const char* how;
        const char* platform;  // position and motion of a moving platform
        bool jump;             // the cat jumps at the start
        bool rides;
    } cases[] = {
        {"rising under the cat", R"("position": [5, -0.5], "components": [{"type": "MovingPlatform",
            "fields": {"moveSpeed": 1.5, "moveHorizontal": 0, "moveVertical": 1.5}}])",
         false, true},
        {"rising aslant under the cat", R"("position": [4.5, -0.5], "components": [{"type":
            "MovingPlatform", "fields": {"moveSpeed": 1.5, "moveHorizontal": 1, "moveVertical": 1.2}}])",
         false, true},
        {"running into the cat's side", R"("position": [2.5, 0.3], "components": [{"type":
            "MovingPlatform", "fields": {"moveSpeed": 1.5, "moveHorizontal": 3}}])",
         false, false},
        {"rising into the cat's side", R"("position": [3.2, 0.075], "components": [{"type":
            "MovingPlatform", "fields": {"moveSpeed": 1.5, "moveHorizontal": 2.5, "moveVertical": 0.4}}])",
         false, false},
        {"over the cat as it jumps", R"("position": [5, 1.45], "components": [{"type":
            "MovingPlatform", "fields": {"moveSpeed": 0.5, "moveHorizontal": 1}}])",
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        load(std::string(R"({"prefab": "MovingPlatform", "name": "Mover", )") + c.platform + "}");
        GameObject* mover = engine.find("Mover");
        placeCat({5, 0.02f});
        run(1);
        if (c.jump) cat->getComponent<PlayerMovement>()->Jump();
        bool rode = false;
        float deepest = 0;
        for (int frame = 0; frame < 150; ++frame) {
            run(1);
            rode = rode || cat->parent() == mover;
            for (const Collider* shape : cat->getComponents<Collider>())
                if (!shape->isTrigger && shape->isActiveAndEnabled())
                    deepest = std::max(deepest, PhysicsWorld::of(engine).pressDepth(
                                                    *shape, "MovingPlatform", true));
            ASSERT_LE(deepest, 0.01f) << "frame " << frame << ": pressed into the platform at ("
                                      << cat->position().x << ", " << cat->position().y << ")";
        }
        EXPECT_EQ(rode, c.rides);
        TearDown();
    }
}

// A drop pad is a trapdoor: it falls away its distance under the cat, which comes down onto it
// unhurt, and when it creeps back up it brings a cat still standing on it back to the top.
TEST_F(PlatformsTest, ADropPadFallsItsDepthUnderTheCatAndCreepsBackUp) {
    load(R"({"prefab": "LaunchPad", "name": "Pad", "position": [10, 2.5],
             "components": [{"type": "LaunchPad", "fields": {"m_moveUp": false, "m_moveDown": true,
                                                             "m_invert": true, "m_moveSpeed": 30,
                                                             "m_moveDistance": 2,
                                                             "m_maxRetractTimer": 1.5}}]})");
    GameObject* padObject = engine.find("Pad");
    auto* pad = padObject->getComponent<LaunchPad>();
    placeCat({10, 2.42f});
    run(1);
    ASSERT_TRUE(pad->m_activate);
    run(45);  // three quarters of a second: down, stopped dead, the cat on it again
    EXPECT_NEAR(padObject->position().y, 0.5f, 0.1f);
    EXPECT_EQ(padObject->getComponent<Rigidbody>()->velocity(), Vec2(0, 0));
    EXPECT_NEAR(cat->position().y, 0.4f, 0.06f);
    EXPECT_TRUE(player->FeetOnGround());
    EXPECT_FALSE(player->isDead);
    EXPECT_EQ(health(), player->playerCanvas->maxHealth);
    for (int i = 0; i < 900 && pad->m_active; ++i) run(1);
    EXPECT_FALSE(pad->m_active);
    EXPECT_TRUE(approxEqual(padObject->position(), {10, 2.5f, 0}));
    EXPECT_NEAR(cat->position().y, 2.4f, 0.06f);
    EXPECT_NEAR(cat->position().x, 10.0f, 0.05f);
}

// A pad's way alone decides where it runs: left and down pads run towards minus whether or not
// the scene also sets m_invert, and an m_invert on an up or right pad cannot turn it round.
TEST_F(PlatformsTest, ALaunchPadRunsTheWayItIsSetWhateverItsInvertSays) {
    struct Case {
        const char* fields;
        LaunchPad::Way way;
        Vec2 offset;  // its target from its start
    } cases[] = {
        {R"("m_moveSpeed": 30)", LaunchPad::Way::Up, {0, 1.5f}},
        {R"("m_moveUp": false, "m_moveLeft": true, "m_invert": true)",
         LaunchPad::Way::Left,
         {-1.5f, 0}},
        {R"("m_moveUp": false, "m_moveLeft": true)", LaunchPad::Way::Left, {-1.5f, 0}},
        {R"("m_moveUp": false, "m_moveDown": true)", LaunchPad::Way::Down, {0, -1.5f}},
        {R"("m_moveUp": false, "m_moveRight": true, "m_invert": true)",
         LaunchPad::Way::Right,
         {1.5f, 0}},
        {R"("m_invert": true)", LaunchPad::Way::Up, {0, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        load(R"({"prefab": "LaunchPad", "name": "Pad", "position": [20, 0.5],
                 "components": [{"type": "LaunchPad", "fields": {"m_moveDistance": 1.5, )" +
             std::string(c.fields) + "}}]}");
        const LaunchPad* pad = engine.find("Pad")->getComponent<LaunchPad>();
        EXPECT_EQ(pad->way(), c.way);
        const bool vertical = c.offset.x == 0;
        const Vec3 target =
            vertical ? pad->m_targetPositionVertical : pad->m_targetPositionHorizontal;
        EXPECT_EQ(target.xy() - pad->m_startPosition.xy(), c.offset);
        EXPECT_EQ(pad->m_invert, c.offset.x < 0 || c.offset.y < 0);
    }
}

// A sideways pad at x 10 with the cat on it: it carries the cat 1.2 units and throws it on.
struct Throw {
    float landed = 0;            // how far from the pad's start the feet first touched ground again
    int framesAfterRelease = 0;  // frames the throw still owned the cat once the pad let go
    float speedAtRelease = 0;    // the cat's horizontal speed as the pad let go
};

class SidewaysPadTest : public PlatformsTest {
  protected:
    void loadPad(bool left, float lift) {
        const std::string dir =
            left ? R"("m_moveLeft": true, "m_invert": true)" : R"("m_moveRight": true)";
        load(R"({"prefab": "LaunchPad", "name": "Pad", "position": [10, 0.5],
                 "components": [{"type": "LaunchPad", "fields": {"m_moveUp": false, )" +
             dir + R"(, "m_moveSpeed": 30, "m_moveDistance": 1.2, "m_throwLift": )" +
             std::to_string(lift) + "}}]}");
        pad = engine.find("Pad")->getComponent<LaunchPad>();
        placeCat({10, 0.42f});
        run(1);
    }
    void hold(Key k, bool down) { engine.input().keyEvent(k, down); }
    // Runs until the thrown cat has landed (at most four seconds).
    Throw fly(float sign) {
        Throw t;
        bool released = false, left = false;
        for (int i = 0; i < 240 && t.landed == 0; ++i) {
            run(1);
            if (!released && pad->m_thrown) {
                released = true;
                t.speedAtRelease = player->rb2d->velocity().x;
            }
            if (released && player->IsThrown()) ++t.framesAfterRelease;
            if (released && !player->FeetOnGround()) left = true;
            if (left && player->FeetOnGround()) t.landed = (cat->position().x - 10) * sign;
        }
        return t;
    }
    LaunchPad* pad = nullptr;
};

TEST_F(SidewaysPadTest, ThrowsTheCatAcrossWhateverItsRunKeysSayAndLandingGivesThemBack) {
    constexpr int kHoldFrames = static_cast<int>(Player::kThrowHold * 60);
    struct Case {
        const char* name;
        bool left;
        float lift;
        Key held;                 // Key::E: none of the run keys
        float nearest, farthest;  // where it lands, from the pad's start along the throw
        bool landsWithinHold;
    } cases[] = {
        {"right, no keys", false, 4, Key::E, 7.5f, 9, false},
        {"right, holding right", false, 4, Key::D, 8, 9.5f, false},
        {"right, holding left against it", false, 4, Key::A, 6.5f, 8, false},
        {"left, no keys", true, 4, Key::E, 7.5f, 9, false},
        {"left, holding right against it", true, 4, Key::D, 6.5f, 8, false},
        {"right, a flat throw lands inside the hold", false, 0, Key::A, 2.5f, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadPad(c.left, c.lift);
        const float sign = c.left ? -1.0f : 1.0f;
        if (c.held != Key::E) hold(c.held, true);
        const Throw t = fly(sign);
        // Thrown on with the pad's speed (about 8.5 units/s from 30 units/s^2 over 1.2 units).
        EXPECT_NEAR(t.speedAtRelease * sign, 8.5f, 0.6f);
        EXPECT_GT(t.landed, c.nearest);
        EXPECT_LT(t.landed, c.farthest);
        // The keys come back after the hold, or on landing if that comes first.
        if (c.landsWithinHold)
            EXPECT_LT(t.framesAfterRelease, kHoldFrames - 2);
        else
            EXPECT_NEAR(t.framesAfterRelease, kHoldFrames, 1);
        EXPECT_FALSE(player->IsThrown());
        // Back on the ground the run keys walk the cat as ever.
        if (c.held != Key::E) hold(c.held, false);
        run(60);
        const float rest = cat->position().x;
        hold(c.left ? Key::A : Key::D, true);
        run(60);
        hold(c.left ? Key::A : Key::D, false);
        EXPECT_NEAR((cat->position().x - rest) * sign, 1.5f, 0.1f);
        TearDown();
    }
}

TEST_F(SidewaysPadTest, AHitOrARespawnMidThrowLeavesNoThrowBehind) {
    for (const bool respawn : {false, true}) {
        SCOPED_TRACE(respawn ? "respawn" : "hit");
        loadPad(false, 4);
        for (int i = 0; i < 120 && !pad->m_thrown; ++i) run(1);
        ASSERT_TRUE(pad->m_thrown);
        run(3);
        ASSERT_TRUE(player->IsThrown());
        if (respawn) {
            player->Die();
            run(2);
            player->Respawn();
        } else {
            player->TakeDamage(1);  // as a spike block's hit: a little health, and thrown back
            player->ThrowBack(*engine.find("Pad"), 0);
        }
        EXPECT_FALSE(player->IsThrown());
        // No throw is left to keep the keys out: once the cat may run again, it runs at once.
        for (int i = 0; i < 120 && (player->isStunned || !player->FeetOnGround()); ++i) run(1);
        run(10);
        const float from = cat->position().x;
        hold(Key::A, true);
        run(30);
        hold(Key::A, false);
        EXPECT_NEAR(from - cat->position().x, 0.75f, 0.1f);
        TearDown();
    }
}

// A seeded random player among pads both ways, spikes in the way of their throws and the floor's
// ends: a throw never outlives its carry and hold, and never survives a hit or a death.
TEST_F(PlatformsTest, RandomPlayAmongSidewaysPadsLeavesNoThrowBehind) {
    constexpr int kCarryAndHold = 20 + static_cast<int>(Player::kThrowHold * 60) + 2;
    for (unsigned seed = 1; seed <= 16; ++seed) {
        load(R"({"prefab": "LaunchPad", "name": "Right", "position": [4, 0.5],
                 "components": [{"type": "LaunchPad", "fields": {"m_moveUp": false,
                   "m_moveRight": true, "m_moveSpeed": 30, "m_moveDistance": 1.2}}]},
                {"prefab": "LaunchPad", "name": "Left", "position": [-4, 0.5],
                 "components": [{"type": "LaunchPad", "fields": {"m_moveUp": false,
                   "m_moveLeft": true, "m_invert": true, "m_moveSpeed": 30, "m_moveDistance": 1.2}}]},
                {"prefab": "Spikes", "name": "InTheWayRight", "position": [9, 1]},
                {"prefab": "Spikes", "name": "InTheWayLeft", "position": [-9, 1]},
                {"prefab": "Spikes", "name": "FarRight", "position": [16, 0.25]})");
        std::mt19937 rng(seed);
        const Key keys[] = {Key::D, Key::A, Key::Space, Key::S};
        int thrownFor = 0, throws = 0;
        for (int frame = 0; frame < 3600; ++frame) {
            if (rng() % 20 == 0) {
                const Key k = keys[rng() % 4];
                engine.input().keyEvent(k, !engine.input().held(k));
            }
            const bool was = player->IsThrown();
            run(1);
            thrownFor = player->IsThrown() ? thrownFor + 1 : 0;
            if (player->IsThrown() && !was) ++throws;
            ASSERT_LE(thrownFor, kCarryAndHold) << "seed " << seed << " frame " << frame;
            ASSERT_LE(player->throwTimer, Player::kThrowHold)
                << "seed " << seed << " frame " << frame;
            ASSERT_FALSE(player->isDead && player->IsThrown())
                << "seed " << seed << " frame " << frame;
            if (player->isDead && player->GetPlayerCanvas()->GetLives() == 0) break;
        }
        EXPECT_GT(throws, 0) << "seed " << seed;
        TearDown();
    }
}

// The levels' back pad bay: a wall 3 units high with a ledge as high over the run-up. No jump of
// a random player gets the cat up there; the pad at the wall's foot throws a cat that just holds
// right up onto the ledge. A stronger jump or a weaker throw breaks the levels built on this.
TEST_F(PlatformsTest, OnlyTheBackPadGetsTheCatOntoItsLedge) {
    const std::string bay = R"({"name": "Wall", "tag": "Platform", "position": [22, 1.5],
          "components": [{"type": "BoxCollider", "fields": {"size": [4, 3]}}]},
         {"name": "Ledge", "tag": "Platform", "position": [15, 2.75],
          "components": [{"type": "BoxCollider", "fields": {"size": [4, 0.5]}}]})";
    const auto up = [&] { return player->FeetOnGround() && cat->position().y > 2.5f; };
    for (unsigned seed = 1; seed <= 16; ++seed) {
        load(bay, 8);
        std::mt19937 rng(seed);
        const Key keys[] = {Key::D, Key::A, Key::Space, Key::S};
        for (int frame = 0; frame < 3600; ++frame) {
            if (rng() % 12 == 0) {
                const Key k = keys[rng() % 4];
                engine.input().keyEvent(k, !engine.input().held(k));
            }
            run(1);
            ASSERT_FALSE(up()) << "seed " << seed << " frame " << frame << " x "
                               << cat->position().x;
        }
        TearDown();
    }
    load(bay + R"(, {"prefab": "LaunchPad", "name": "Pad", "position": [19.5, 0.05],
                     "components": [{"type": "LaunchPad", "fields": {"m_moveUp": false,
                       "m_moveLeft": true, "m_invert": true, "m_moveSpeed": 27,
                       "m_moveDistance": 0.3, "m_throwLift": 11}}]})",
         8);
    engine.input().keyEvent(Key::D, true);
    for (int i = 0; i < 900 && !up(); ++i) run(1);
    EXPECT_TRUE(up());
    EXPECT_GT(cat->position().x, 13);
    EXPECT_LT(cat->position().x, 17);
}

TEST_F(PlatformsTest, ASwingHangingStillStaysStillAndAPushedOneKeepsSwinging) {
    load(R"({"prefab": "Swing", "name": "Still", "position": [20, 6]},
            {"prefab": "Swing", "name": "Going", "position": [30, 6], "rotation": 20})");
    GameObject* still = engine.find("Still");
    GameObject* going = engine.find("Going");
    float widest = 0;
    for (int i = 0; i < 600; ++i) {
        run(1);
        if (i >= 480) widest = std::max(widest, std::fabs(going->rotation()));
    }
    EXPECT_FLOAT_EQ(still->rotation(), 0);
    EXPECT_EQ(still->getComponent<Rigidbody>()->m_pendingForce, Vec2(0, 0));
    EXPECT_GT(widest, 18);                        // after 10 s the pushes have kept it going
    EXPECT_NEAR(going->position().x, 30, 0.02f);  // on its hinge
    EXPECT_NEAR(going->position().y, 6, 0.02f);

    // And a minute on it swings as wide as it was hung, never wider.
    float widestLater = 0;
    for (int i = 0; i < 3600; ++i) {
        run(1);
        const float r = std::fabs(std::remainder(going->rotation(), 360.0f));
        EXPECT_LE(r, 20.5f) << "frame " << i;
        if (r > 20.5f) break;
        if (i >= 3300) widestLater = std::max(widestLater, r);
    }
    EXPECT_GT(widestLater, 18.5f);
}

TEST_F(PlatformsTest, OnlyTheObjectsThatStepPerFrameMoveWhileTheGameIsPaused) {
    load(R"({"prefab": "MovingPlatform", "name": "Lift", "position": [20, 2]},
            {"prefab": "RotatingPlatform", "name": "Wheel", "position": [30, 3],
             "components": [{"type": "Rotate", "fields": {"m_rotateSpeed": 0.5}}]},
            {"prefab": "Swing", "name": "Swing", "position": [40, 6], "rotation": 20},
            {"prefab": "LaunchPad", "name": "Pad", "position": [50, 0.5],
             "components": [{"type": "LaunchPad", "fields": {"m_activate": true}}]},
            {"prefab": "MovingSaw", "name": "Saw", "position": [60, 3]},
            {"prefab": "HiddenSpikes", "name": "Hidden", "position": [70, -0.25],
             "components": [{"type": "Spikes", "fields": {"moveSpeed": 0.5}}]})");
    engine.find("Hidden")->getComponent<Spikes>()->ActivateHiddenSpikes();
    run(20);
    EXPECT_FLOAT_EQ(engine.find("Wheel")->rotation(), -0.5f * 22);  // degrees per frame, clockwise
    struct Pose {
        const char* name;
        bool keepsMoving;
        Vec3 position;
        float rotation;
    } poses[] = {{"Lift", false, {}, 0}, {"Wheel", true, {}, 0}, {"Swing", false, {}, 0},
                 {"Pad", false, {}, 0},  {"Saw", false, {}, 0},  {"Hidden", false, {}, 0}};
    for (Pose& p : poses) {
        p.position = engine.find(p.name)->position();
        p.rotation = engine.find(p.name)->rotation();
    }
    engine.time().timeScale = 0;
    run(30);
    for (const Pose& p : poses) {
        SCOPED_TRACE(p.name);
        GameObject* o = engine.find(p.name);
        EXPECT_EQ(o->position(), p.position);
        if (p.keepsMoving)
            EXPECT_FLOAT_EQ(o->rotation(), p.rotation - 0.5f * 30);
        else
            EXPECT_FLOAT_EQ(o->rotation(), p.rotation);
    }
}

}  // namespace
}  // namespace nl
