#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "engine/input/input.hpp"
#include "game/objects/dripping_pipe.hpp"
#include "game/objects/falling_spikes.hpp"
#include "game/objects/moving_traps.hpp"
#include "game/objects/spike_press.hpp"
#include "game/objects/spikes.hpp"
#include "game/objects/trap_catcher.hpp"
#include "objects_hazards_support.hpp"

namespace nl {
namespace {

using SpikeTrapsTest = test::LevelFixture;

TEST_F(SpikeTrapsTest, SpikeBlockTurnsTheCatAndThrowsItAlongTheBlocksOwnAxes) {
    load(R"({"prefab": "Spikes", "name": "Block", "position": [20, 0.25]})");
    GameObject* block = engine.find("Block");
    struct Case {
        const char* what;
        float facing;    // the cat's facing before the touch
        float side;      // where the block stands: +0.4 right of the cat, -0.4 left
        float rotation;  // of the block, degrees
        float facingAfter;
        Vec2 throwAxes;  // the throw in the block's axes: back (-1) or on (+1), and up
    } cases[] = {
        {"from the left, facing the block", 1, 0.4f, 0, 1, {-1, 1}},
        {"from the left, facing away: turned right", -1, 0.4f, 0, 1, {-1, 1}},
        {"from the right: turned left, pushed right", 1, -0.4f, 0, -1, {1, 1}},
        {"a block turned a quarter: its own up and right", 1, 0.4f, 90, 1, {-1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        block->setPosition({20, 0.25f, 0});
        placeCat({0, 0});
        run(10);
        placeCat({0, 0});
        player->facing = {c.facing, 1, 0};
        cat->setLocalScale({c.facing, 1});
        player->isFacingRight = c.facing > 0;
        player->playerCanvas->health = 5;
        block->setRotation(c.rotation);
        block->setPosition({c.side, 0.25f, 0});
        for (int i = 0; i < 5 && !player->isStunned; ++i) run(1);
        ASSERT_TRUE(player->isStunned);
        EXPECT_FLOAT_EQ(player->facing.x, c.facingAfter);
        EXPECT_FLOAT_EQ(cat->localScale().x, c.facingAfter);
        EXPECT_EQ(player->isFacingRight, c.facingAfter > 0);
        // Thrown at a set speed, whatever the cat weighs: up by its knockback speed and back by
        // a fifth of it, in the block's own axes; and it is off the ground.
        const float a = c.rotation * kDegToRad;
        const Vec2 up{-std::sin(a), std::cos(a)}, right{std::cos(a), std::sin(a)};
        const float k = player->knockbackSpeed;
        const Vec2 want =
            up * (k * c.throwAxes.y) + right * (k * Player::kKnockbackSideShare * c.throwAxes.x);
        EXPECT_NEAR(player->rb2d->velocity().x, want.x, 0.3f);  // one step of gravity at most
        EXPECT_NEAR(player->rb2d->velocity().y, want.y, 0.3f);
        EXPECT_EQ(player->rb2d->m_pendingForce, Vec2(0, 0));
        EXPECT_FALSE(player->isGrounded);
        EXPECT_FLOAT_EQ(health(), 4);  // the block's TrapStats, taken by the cat itself
    }
}

TEST_F(SpikeTrapsTest, ADeadCatSwitchesTheSolidPartOffUntilALivingCatComesNear) {
    load(R"({"prefab": "Spikes", "name": "Block", "position": [20, 0.25]},
            {"prefab": "MovingSaw", "name": "Saw", "position": [30, 0.7],
             "components": [{"type": "MovingTraps", "fields": {"moveSpeed": 0}}]})");
    for (const char* name : {"Block", "Saw"}) {
        SCOPED_TRACE(name);
        GameObject* trap = engine.find(name);
        Collider* solid = trap->getComponent<Collider>();
        const Vec3 home = trap->position();
        placeCat({home.x - 3, 0});
        run(2);
        player->isDead = true;
        trap->setPosition({home.x - 2.6f, home.y, 0});  // onto the dead cat
        run(3);
        EXPECT_FALSE(solid->enabled());
        trap->setPosition(home);
        run(3);
        EXPECT_FALSE(solid->enabled());

        player->isDead = false;        // respawned
        placeCat({home.x - 1.0f, 0});  // inside the trap's zone, clear of its body
        run(3);
        EXPECT_TRUE(solid->enabled());
    }
}

TEST_F(SpikeTrapsTest, HiddenSpikesPopOutWaitSinkBackSlowlyAndFireAgainForACatStillThere) {
    load(R"({"prefab": "HiddenSpikes", "name": "Hidden", "position": [0.85, -0.25],
             "components": [{"type": "Spikes", "fields": {"moveVertical": 1}}]})");
    GameObject* spikes = engine.find("Hidden");
    auto* trap = spikes->getComponent<Spikes>();
    const float y0 = -0.25f;
    // The cat stands in the zone from the start, so the trap fired in the first frames.
    ASSERT_EQ(trap->state(), Spikes::State::Cycling);
    EXPECT_EQ(plays("sfxSpikesTrigger"), 1);
    run(15);  // 0.25 s at 4 units per second, plus the frame the mover takes to start
    EXPECT_FLOAT_EQ(spikes->localPosition().y, y0 + 1);
    run(55);  // about 1.2 s since the pop-out began: still out
    EXPECT_FLOAT_EQ(spikes->localPosition().y, y0 + 1);
    EXPECT_EQ(plays("sfxSpikesMoving"), 0);
    run(10);  // the 1.25 s are up: sinking at a sixth of the speed
    EXPECT_LT(spikes->localPosition().y, y0 + 1);
    EXPECT_EQ(plays("sfxSpikesMoving"), 1);
    const float before = spikes->localPosition().y;
    run(30);
    EXPECT_NEAR(before - spikes->localPosition().y, 30 * (4.0f / 6) / 60, 1e-4f);
    EXPECT_EQ(plays("sfxSpikesTrigger"), 1);  // no new trigger while the cycle runs
    for (int i = 0; i < 120 && plays("sfxSpikesTrigger") == 1; ++i) run(1);
    // Back home, re-armed, and fired again by the cat waiting in the zone.
    EXPECT_EQ(plays("sfxSpikesTrigger"), 2);
    EXPECT_EQ(plays("sfxSpikesMoving"), 1);
    EXPECT_GT(trap->resetTimer, 1.2f);  // a fresh 1.25 s, counting since the new trigger
    EXPECT_FLOAT_EQ(health(), 5);       // the spikes popped up beside the cat, not into it
}

// One step of a trap's cycle: from a state, on an event, to a state.
template <class Trap>
struct TrapStep {
    const char* what;
    typename Trap::State from;
    typename Trap::Event event;
    typename Trap::State to;
};

template <class Trap>
void expectSteps(const char* trap, std::initializer_list<TrapStep<Trap>> steps) {
    for (const TrapStep<Trap>& c : steps) {
        SCOPED_TRACE(std::string(trap) + ": " + c.what);
        EXPECT_EQ(Trap::Next(c.from, c.event), c.to);
    }
}

// Each trap's cycle, step by step: what a cat, the trap's own frames and the catcher move it to,
// and what they leave alone.
TEST(TrapCycleTest, EachTrapMovesOnOnlyAsItsCycleAllows) {
    {
        using S = Spikes::State;
        using E = Spikes::Event;
        expectSteps<Spikes>(
            "spikes",
            {
                {"a cat sets off armed spikes", S::Idle, E::Cat, S::Triggered},
                {"a cat is ignored once triggered", S::Triggered, E::Cat, S::Triggered},
                {"a cat is ignored while they are out", S::Cycling, E::Cat, S::Cycling},
                {"the frame acts on the trigger", S::Triggered, E::Act, S::Cycling},
                {"a frame finds nothing to act on when armed", S::Idle, E::Act, S::Idle},
                {"home again re-arms them", S::Cycling, E::Home, S::Idle},
                {"home before the trigger was acted on keeps it", S::Triggered, E::Home,
                 S::Triggered},
                {"a forced trigger fires armed spikes", S::Idle, E::Force, S::Triggered},
                {"a forced trigger fires them again while out", S::Cycling, E::Force, S::Triggered},
            });
    }
    {
        using S = FallingSpikes::State;
        using E = FallingSpikes::Event;
        expectSteps<FallingSpikes>(
            "falling spikes",
            {
                {"a cat below sets them off", S::Idle, E::Cat, S::Triggered},
                {"a cat is ignored once triggered", S::Triggered, E::Cat, S::Triggered},
                {"a cat is ignored while they fall", S::Released, E::Cat, S::Released},
                {"a cat is ignored while they are away", S::Away, E::Cat, S::Away},
                {"the release lets them fall", S::Triggered, E::Release, S::Released},
                {"a release asked of armed spikes leaves them armed", S::Idle, E::Release, S::Idle},
                {"leaving the start", S::Released, E::Left, S::Away},
                {"still at the start in the frame of the release", S::Released, E::Home,
                 S::Released},
                {"home again re-arms them", S::Away, E::Home, S::Idle},
                {"the catcher puts a cycle under way", S::Idle, E::Caught, S::Released},
                {"the catcher keeps a cycle that is away", S::Away, E::Caught, S::Away},
            });
    }
    {
        using S = DrippingPipe::State;
        using E = DrippingPipe::Event;
        expectSteps<DrippingPipe>(
            "pipe",
            {
                {"the first drop leaves the pipe", S::Idle, E::Release, S::Falling},
                {"a due drop falls again", S::Due, E::Release, S::Falling},
                {"the catcher puts a falling drop back to wait", S::Falling, E::Caught, S::Waiting},
                {"a drop caught again before it fell waits once more", S::Due, E::Caught,
                 S::Waiting},
                {"a drop not yet started is not caught", S::Idle, E::Caught, S::Idle},
                {"the pause over, the drop is due", S::Waiting, E::PauseOver, S::Due},
                {"a falling drop has no pause to end", S::Falling, E::PauseOver, S::Falling},
            });
    }
}

TEST_F(SpikeTrapsTest, FallingSpikesAreCaughtPutBackAboveAndSlideHomeBeforeReArming) {
    load(R"({"prefab": "FallingSpikes", "name": "Ceiling", "position": [0, 4]},
            {"prefab": "SpikeCatcher", "name": "Catcher", "position": [0, 0.2]})");
    auto* trap = engine.find("Ceiling")->getComponent<FallingSpikes>();
    GameObject* spikes = engine.find("Ceiling");
    using State = FallingSpikes::State;
    ASSERT_NE(trap->state(), State::Idle);  // the cat below set them off
    EXPECT_EQ(plays("sfxSpikesFalling"), 1);
    placeCat({6, 0});  // out of the way
    int frames = 0;
    while (spikes->position().y < 4.5f && frames++ < 120) run(1);
    // Caught: one unit above the start, still, and sliding down at moveSpeed 1.
    ASSERT_LT(frames, 120);
    EXPECT_EQ(plays("sfxSpikesMoving"), 1);
    EXPECT_EQ(spikes->getComponent<Rigidbody>()->gravityScale, 0);
    EXPECT_EQ(trap->state(), State::Away);
    run(30);
    EXPECT_NEAR(spikes->position().y, 4.5f, 0.03f);
    placeCat({0, 0});  // while they slide the cat cannot set them off
    run(5);
    EXPECT_EQ(plays("sfxSpikesFalling"), 1);
    placeCat({6, 0});
    run(40);
    EXPECT_FLOAT_EQ(spikes->position().y, 4);
    EXPECT_EQ(trap->state(), State::Idle);
    placeCat({0, 0});
    run(3);
    EXPECT_EQ(plays("sfxSpikesFalling"), 2);  // armed again
}

TEST_F(SpikeTrapsTest, ASpikeThatReachesTheCatcherAndTheCatInOneStepHurtsOnce) {
    // The catcher's top is level with the top of the cat's head: both are reached in one step.
    load(R"({"prefab": "FallingSpikes", "name": "Ceiling", "position": [0, 4]},
            {"prefab": "SpikeCatcher", "name": "Catcher", "position": [0, 0.43],
             "components": [{"type": "BoxCollider", "fields": {"size": [1, 0.86]}}]})");
    GameObject* spikes = engine.find("Ceiling");
    int frames = 0;
    while (spikes->position().y < 4.5f && frames++ < 120) run(1);
    ASSERT_LT(frames, 120);
    EXPECT_FLOAT_EQ(health(), 4);
    EXPECT_FLOAT_EQ(player->damageTaken, 0);  // a survived trigger hit does not count
    run(60);
    EXPECT_FLOAT_EQ(health(), 4);
}

TEST_F(SpikeTrapsTest, TheCatcherHandsBackOnlyItsOwnKindsOfTrap) {
    load(R"({"prefab": "FallingSpikes", "name": "Ceiling", "position": [10, 4]},
            {"prefab": "DrippingPipe", "name": "Pipe", "position": [14, 4]},
            {"prefab": "SpikeCatcher", "name": "Catcher", "position": [20, 0.2]},
            {"name": "Stray", "tag": "TriggerTrap", "position": [25, 3]},
            {"name": "Drip", "tag": "Trap", "position": [26, 3],
             "components": [{"type": "DrippingPipe"}]})");
    auto* catcher = engine.find("Catcher")->getComponent<TrapCatcher>();
    auto* spikes = engine.find("Ceiling")->getComponent<FallingSpikes>();
    auto* drip = engine.findIncludingHidden("Pipe/Drip")->getComponent<DrippingPipe>();
    auto* untaggedDrip = engine.findIncludingHidden("Drip")->getComponent<DrippingPipe>();
    struct Case {
        const char* what;
        const char* other;
        bool spikesReset, dripReset, strayDripReset;
    } cases[] = {
        {"falling spikes", "Ceiling/FallingSpikes", true, false, false},
        {"a drop", "Pipe/Drip", false, true, false},
        {"another trigger trap", "Stray", false, false, false},
        {"a drop not tagged as a trigger trap", "Drip", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spikes->SetCycleUnderWay(false);
        engine.find("Ceiling")->setPosition({10, 2, 0});
        drip->Fall();
        untaggedDrip->Fall();
        Collision hit;
        hit.other = engine.findIncludingHidden(c.other);
        catcher->onZoneEnter(hit);
        EXPECT_EQ(spikes->CycleUnderWay(), c.spikesReset);
        EXPECT_EQ(engine.find("Ceiling")->position().y, c.spikesReset ? 5.0f : 2.0f);
        EXPECT_EQ(drip->Out(), !c.dripReset);
        EXPECT_EQ(untaggedDrip->Out(), !c.strayDripReset);
    }
}

TEST_F(SpikeTrapsTest, PressJawsCloseFastOnTheCatAndOpenSlowlyEvenWhilePaused) {
    load(R"({"prefab": "SpikeJaws", "name": "Jaws", "position": [10, 0]})");
    auto* press = engine.find("Jaws")->getComponent<SpikePress>();
    GameObject* left = engine.find("Jaws/LeftJaw");
    GameObject* right = engine.find("Jaws/RightJaw");

    placeCat({10, 0});  // the cat walks in
    run(3);
    EXPECT_TRUE(press->m_insideTrap);
    placeCat({4, 0});  // and out again
    run(3);
    EXPECT_FALSE(press->m_insideTrap);
    run(120);
    ASSERT_FLOAT_EQ(left->position().x, 8.7f);

    press->m_insideTrap = true;  // held shut with the cat away, to time the jaws alone
    engine.time().timeScale = 0;
    run(4);
    EXPECT_NEAR(left->position().x, 8.7f + 4 * 0.075f, 1e-5f);
    EXPECT_NEAR(right->position().x, 11.3f - 4 * 0.075f, 1e-5f);
    run(40);  // they meet in the middle and stop there
    EXPECT_FLOAT_EQ(left->position().x, 10);
    EXPECT_FLOAT_EQ(right->position().x, 10);
    press->m_insideTrap = false;
    run(4);
    EXPECT_NEAR(left->position().x, 10 - 4 * 0.025f, 1e-5f);
    EXPECT_NEAR(right->position().x, 10 + 4 * 0.025f, 1e-5f);
    EXPECT_FLOAT_EQ(left->position().y, 1);
}

TEST_F(SpikeTrapsTest, TheSlammingMovingTrapDrawsBackAtAFifthOfItsSpeed) {
    load(R"({"prefab": "SpikeCrusher", "position": [10, 3]},
            {"prefab": "MovingSaw", "name": "Saw", "position": [20, 3]})");
    GameObject* press = engine.find("SpikePress");
    ASSERT_TRUE(press->getComponent<MovingTraps>()->spikePress);
    EXPECT_FALSE(engine.find("Saw")->getComponent<MovingTraps>()->spikePress);
    auto framesUntilY = [&](float y) {
        int n = 0;
        while (press->localPosition().y != y && n < 400) {
            run(1);
            ++n;
        }
        return n;
    };
    // Down 2 at 5 units per second (0.4 s, two frames of it already gone in loading), back up
    // at 1 unit per second, then down fast again; every turn waits a frame or two for the mover.
    EXPECT_NEAR(framesUntilY(1), 22, 2);
    EXPECT_NEAR(framesUntilY(3), 120, 3);
    EXPECT_NEAR(framesUntilY(1), 24, 3);
}

TEST_F(SpikeTrapsTest, APlainMovingTrapShuttlesBetweenItsStartAndItsEnd) {
    load(R"({"prefab": "MovingSaw", "name": "Saw", "position": [20, 3]})");
    GameObject* saw = engine.find("Saw");
    float furthest = 0, nearest = 100;
    for (int i = 0; i < 400; ++i) {
        run(1);
        furthest = std::max(furthest, saw->localPosition().x);
        nearest = std::min(nearest, saw->localPosition().x);
        if (i == 80) {
            EXPECT_GT(saw->localPosition().x, 22.5f);  // out at 2 units per second
        } else if (i == 170) {
            EXPECT_LT(saw->localPosition().x, 20.5f);  // and back
        }
    }
    EXPECT_FLOAT_EQ(furthest, 23);
    EXPECT_FLOAT_EQ(nearest, 20);
}

// A seeded random player around a moving saw, low enough to run into or high enough to jump
// into: every frame, the saw has thrown the cat at most once since it last turned, however the
// throw and the saw's way agree.
TEST_F(SpikeTrapsTest, RandomPlayAroundAMovingSawIsHitAtMostOnceAPass) {
    int passesWithAHit = 0, hurts = 0;
    for (int seed = 0; seed < 24; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed) * 7919u + 17u);
        const float sawY = seed % 2 ? 2.2f : 1.2f;
        load(R"({"prefab": "MovingSaw", "name": "Saw", "position": [3, )" + std::to_string(sawY) +
             R"(], "components": [{"type": "MovingTraps", "fields": {"moveSpeed": 1.5,
                                                                      "moveHorizontal": 3}}]})");
        auto* saw = engine.find("Saw")->getComponent<MovingTraps>();
        player->playerCanvas->health = 1e6f;  // hits count, the cat never dies of them
        auto roll = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        Key held = Key::Count;
        int stretch = 0, pass = 0, throwsThisPass = 0;
        float lastSetting = saw->moveHorizontal;
        bool wasStunned = false;
        float health = player->playerCanvas->health;
        for (int frame = 0; frame < 1500; ++frame) {
            if (--stretch <= 0) {
                if (held != Key::Count) engine.input().keyEvent(held, false);
                const int r = roll(5);
                held = r < 2 ? Key::D : r < 4 ? Key::A : Key::Count;
                // Back towards the saw from either end of its run.
                if (cat->position().x < -1) held = Key::D;
                if (cat->position().x > 8) held = Key::A;
                if (held != Key::Count) engine.input().keyEvent(held, true);
                stretch = 10 + roll(60);
            }
            if (roll(18) == 0) {
                engine.input().keyEvent(Key::Space, true);
                engine.input().keyEvent(Key::Space, false);
            }
            run(1);
            if (saw->moveHorizontal != lastSetting) {  // the saw turned: a new pass
                lastSetting = saw->moveHorizontal;
                ++pass;
                throwsThisPass = 0;
            }
            if (player->isStunned && !wasStunned && ++throwsThisPass == 1) ++passesWithAHit;
            wasStunned = player->isStunned;
            if (player->playerCanvas->health < health) ++hurts;
            health = player->playerCanvas->health;
            ASSERT_LE(throwsThisPass, 1) << "seed " << seed << " frame " << frame << ": pass "
                                         << pass << " hit the cat again at (" << cat->position().x
                                         << ", " << cat->position().y << ")";
        }
        if (held != Key::Count) engine.input().keyEvent(held, false);
        TearDown();
    }
    EXPECT_GT(passesWithAHit, 24) << "the random players hardly met the saw";
    EXPECT_GT(hurts, passesWithAHit / 2) << "the saw's hits should hurt";
}

}  // namespace
}  // namespace nl
