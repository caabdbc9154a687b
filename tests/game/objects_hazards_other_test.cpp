#include "engine/render/render.hpp"
#include "game/level/score_tracker.hpp"
#include "game/objects/dripping_pipe.hpp"
#include "game/objects/electric_fence.hpp"
#include "game/objects/explosive_barrel.hpp"
#include "game/objects/falling_spikes.hpp"
#include "game/objects/flying_ball.hpp"
#include "game/player/trap_stats.hpp"
#include "objects_hazards_support.hpp"

namespace nl {
namespace {

using HazardsTest = test::LevelFixture;

TEST_F(HazardsTest, TheFenceSparksInEveryThirdClockSecondButNotInTheLastOne) {
    load(R"({"prefab": "ElectricFence", "name": "Fence", "position": [20, 0.75]})");
    auto* clock = engine.find("HUD")->getComponent<ScoreTracker>();
    GameObject* sparks = engine.findIncludingHidden("Fence/Electricity");
    struct Step {
        float clock;
        bool sparking;
        int sounds;  // heard so far; the first in second 0, as the level began
    } road[] =
        {
            {5.9f, false, 1},  {6.0f, true, 2},   {6.5f, true, 2},
            {7.0f, false, 2},  {8.9f, false, 2},  {9.0f, true, 3},
            {59.5f, false, 3}, {60.0f, false, 3},  // a multiple of 3, but the level's last second
        };
    EXPECT_TRUE(sparks->activeSelf());
    for (const Step& s : road) {
        SCOPED_TRACE(s.clock);
        clock->time = s.clock;
        run(1);
        EXPECT_EQ(sparks->activeSelf(), s.sparking);
        EXPECT_EQ(plays("sfxElectricity"), s.sounds);
    }
    // Past its limit the clock stays at maxTime + 1: dark for good.
    run(30);
    EXPECT_FLOAT_EQ(clock->time, 61);
    EXPECT_FALSE(sparks->activeSelf());
}

TEST_F(HazardsTest, ACaughtDropWaitsOneHundredAndOneFramesEvenWhilePaused) {
    load(R"({"prefab": "DrippingPipe", "name": "Pipe", "position": [20, 4]})");
    GameObject* drop = engine.findIncludingHidden("Pipe/Drip");
    auto* drip = drop->getComponent<DrippingPipe>();
    auto* body = drop->getComponent<Rigidbody>();
    using State = DrippingPipe::State;
    ASSERT_EQ(drip->state(), State::Falling);
    int frames = 0;
    while (drip->state() == State::Falling && frames++ < 200) run(1);
    ASSERT_LT(frames, 200);
    // Caught: back under the pipe, still, and the countdown counted once in this frame.
    EXPECT_EQ(drop->localPosition(), drip->resetPosition);
    EXPECT_EQ(body->gravityScale, 0);
    EXPECT_EQ(drip->state(), State::Waiting);

    engine.time().timeScale = 0;  // the pause is counted per frame, not by game time
    run(99);  // 100 steps counted: 2 - 100 x 0.02 is still a hair above 0 in floats
    EXPECT_GE(drip->resetTimer, 0);
    EXPECT_EQ(drip->state(), State::Waiting);
    run(1);  // the 101st
    EXPECT_LT(drip->resetTimer, 0);
    EXPECT_EQ(drip->state(), State::Waiting);
    run(1);  // re-armed
    EXPECT_EQ(drip->state(), State::Due);
    EXPECT_FLOAT_EQ(drip->resetTimer, 2);
    run(1);  // released
    EXPECT_EQ(drip->state(), State::Falling);
    EXPECT_EQ(body->gravityScale, 1);
    EXPECT_EQ(body->velocity(), Vec2(0, -0.25f));
    run(10);  // but it hangs there while the game is paused
    EXPECT_EQ(drop->localPosition(), drip->resetPosition);
}

TEST_F(HazardsTest, ABarrelExplodesOnceForTheCatAndNotForAnythingElse) {
    load(R"({"prefab": "ExplosiveBarrel", "name": "Barrel", "position": [5, 0]},
            {"name": "Crate", "position": [5, 3],
             "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "fields": {"size": [0.5, 0.5]}}]})");
    auto* barrel = engine.find("Barrel")->getComponent<ExplosiveBarrel>();
    GameObject* blast = engine.findIncludingHidden("Barrel/Explosion");
    run(60);  // the crate lands on the barrel
    EXPECT_NEAR(engine.find("Crate")->position().y, 1.35f, 0.05f);
    EXPECT_EQ(barrel->state, ExplosiveBarrel::State::Intact);
    EXPECT_FALSE(blast->activeSelf());

    // Both of the cat's colliders touch the barrel in the same step.
    placeCat({4.4f, 0});
    run(1);
    EXPECT_EQ(barrel->state, ExplosiveBarrel::State::Exploded);
    EXPECT_TRUE(blast->activeSelf());
    EXPECT_FALSE(engine.findIncludingHidden("Barrel/Barrel")->activeSelf());
    EXPECT_FALSE(engine.find("Barrel")->getComponent<Collider>()->enabled());
    EXPECT_TRUE(engine.find("Barrel")->getComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(plays("sfxExplosion"), 1);
    run(3);  // the blast's area hurts the cat once, by its TrapStats
    EXPECT_FLOAT_EQ(health(), 3);
    run(100);
    EXPECT_TRUE(engine.find("Barrel"));
    run(25);  // gone 2 s after the blast
    EXPECT_FALSE(engine.find("Barrel"));
    EXPECT_EQ(plays("sfxExplosion"), 1);
}

TEST_F(HazardsTest, ABallIsPutBackAndThrownAgainEveryResetTimeOfGameTime) {
    load(R"({"prefab": "FlyingBall", "name": "Ball", "position": [20, 1],
             "components": [{"type": "FlyingBall", "fields": {"resetTime": 3}}]})");
    GameObject* ball = engine.find("Ball");
    auto* thrower = ball->getComponent<FlyingBall>();
    ASSERT_TRUE(thrower->isFlying);
    run(60);
    EXPECT_GT(ball->position().y, 2);  // thrown up
    // Paused: the countdown and the ball stand still.
    engine.time().timeScale = 0;
    const float left = thrower->currentResetTime;
    const Vec3 at = ball->position();
    run(200);
    EXPECT_FLOAT_EQ(thrower->currentResetTime, left);
    EXPECT_EQ(ball->position(), at);
    engine.time().timeScale = 1;
    int frames = 0;
    while (thrower->currentResetTime > 0 && frames++ < 400) run(1);
    EXPECT_NEAR(frames + 62, 180, 2);  // 3 s of game time since the throw
    run(1);                            // put back at its start and thrown again in the same frame
    EXPECT_EQ(ball->position(), Vec3(20, 1, 0));
    EXPECT_TRUE(thrower->isFlying);
    EXPECT_FLOAT_EQ(thrower->currentResetTime, 3);
    run(30);
    EXPECT_GT(ball->position().y, 2);
}

// Every hazard's hurting part takes its TrapStats damage from the cat, and nothing while the cat
// is inside the window after a hit.
TEST_F(HazardsTest, EachHazardHurtsByItsTrapStatsAndNotWhileTheCatIsInvulnerable) {
    load(R"({"prefab": "Spikes", "name": "Spikes", "position": [100, 0.25]},
            {"prefab": "MovingSaw", "name": "Saw", "position": [110, 0.7],
             "components": [{"type": "MovingTraps", "fields": {"moveSpeed": 0}}]},
            {"prefab": "ElectricFence", "name": "Fence", "position": [120, 0.75]},
            {"prefab": "FlyingBall", "name": "Ball", "position": [130, 0.5],
             "components": [{"type": "Rigidbody", "fields": {"gravityScale": 0}},
                            {"type": "FlyingBall", "fields": {"force": [0, 0], "resetTime": 1000}}]},
            {"prefab": "FallingSpikes", "name": "Ceiling", "position": [140, 1.1]})");
    engine.findIncludingHidden("Fence/Electricity")->setActive(true);
    // Held in place: the fence always on, the falling spikes hanging just above the cat's head.
    engine.find("Fence")->getComponent<ElectricFence>()->setEnabled(false);
    engine.find("Ceiling")->getComponent<FallingSpikes>()->setEnabled(false);
    struct Case {
        const char* what;
        const char* hurting;  // the part that carries TrapStats
        float x;              // where the cat stands to touch it
        float damage;
    } cases[] = {
        {"spike block", "Spikes", 99.6f, 2},
        {"moving trap", "Saw", 109.5f, 1.5f},
        {"fence sparks", "Fence/Electricity", 120, 1},
        {"thrown ball", "Ball", 130, 3},
        {"falling spikes", "Ceiling/FallingSpikes", 140, 0.5f},
    };
    for (bool invulnerable : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (invulnerable ? ", invulnerable" : ""));
            engine.findIncludingHidden(c.hurting)->getComponent<TrapStats>()->damage = c.damage;
            placeCat({c.x - 6, 0});
            run(40);
            player->playerCanvas->health = 5;
            placeCat({c.x, 0});
            player->isInvulnerable = invulnerable;
            run(3);
            EXPECT_FLOAT_EQ(health(), invulnerable ? 5 : 5 - c.damage);
            EXPECT_TRUE(player->isInvulnerable);
        }
    }
}

}  // namespace
}  // namespace nl
