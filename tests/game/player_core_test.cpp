/*
 * Drives the cat prefab through a live engine to check its jumps, slide, slam, damage, respawn and
 * coin pickup. The fixture loads a small scene, lets it settle, and keeps pointers to the cat's
 * two components. Tests then call those components directly and step the engine by fixed frames,
 * so a frame count stands for an exact time. Checks made straight after a call see its immediate
 * effect, while those after run() see what physics and timers made of it.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/store/save_store.hpp"
#include "game/flow/game_manager.hpp"
#include "game/objects/coin.hpp"
#include "game/player/player.hpp"
#include "game/player/player_movement.hpp"
#include "game/player/trap_stats.hpp"
#include "game/stats/player_canvas.hpp"
#include "support.hpp"

namespace nl {
namespace {

// The cat prefab on a long floor, with the game manager and the statistics it needs.
const char* kScene = R"({"objects": [
  {"name": "GameManager", "components": [{"type": "GameManager"}]},
  {"name": "PlayerCanvas", "components": [{"type": "PlayerCanvas"}]},
  {"name": "HUD"},
  {"name": "Respawn", "position": [0, 0]},
  {"prefab": "Player", "position": [0, 0]},
  {"name": "Floor", "tag": "Platform", "position": [0, -0.5],
   "components": [{"type": "BoxCollider", "fields": {"size": [40, 1]}}]},
  {"name": "Coins", "position": [3, 0.5], "children": [
    {"prefab": "CoinGold", "name": "Gold", "position": [0, 0]}]}
]})";

class PlayerTest : public ::testing::Test {
  protected:
    // The three frames let the scene start and the cat settle before a test acts. A failed ASSERT
    // here makes GoogleTest skip the test body, so tests use these pointers unchecked.
    void SetUp() override {
        PhysicsWorld::of(engine);
        ASSERT_TRUE(engine.loadSceneFromText("1", kScene, "player test"));
        run(3);
        player = engine.find("Player")->getComponent<Player>();
        moves = engine.find("Player")->getComponent<PlayerMovement>();
        ASSERT_TRUE(player && moves && player->playerCanvas);
    }
    void TearDown() override { engine.clear(); }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.frame(1.0f / 60.0f);
    }
    // Declared before the engine, so it is built first and destroyed last, covering the engine's
    // whole lifetime.
    test::QuietLog quiet;
    Engine engine;
    Player* player = nullptr;
    PlayerMovement* moves = nullptr;
};

TEST_F(PlayerTest, FlagSettersChangeExactlyTheirFlags) {
    struct Case {
        const char* what;
        // Plain functions rather than member-function pointers: GCC 12's alignment check
        // misreads calls through those.
        void (*op)(Player&);
        bool grounded, jumping, falling, doubleJumped, hit, sliding;
    } cases[] = {
        {"SetGrounded", [](Player& p) { p.SetGrounded(); }, true, false, false, false, false, true},
        {"SetFalling keeps the slide", [](Player& p) { p.SetFalling(); }, false, false, true, true,
         true, true},
        {"ResetSlide", [](Player& p) { p.ResetSlide(); }, false, true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each row, as the previous op changed them. No frame runs before the
        // checks, so only op can alter a flag.
        player->isGrounded = false;
        player->isJumping = true;
        player->isFalling = false;
        player->hasDoubleJumped = true;
        player->isHit = true;
        player->isSliding = true;
        c.op(*player);
        EXPECT_EQ(player->isGrounded, c.grounded);
        EXPECT_EQ(player->isJumping, c.jumping);
        EXPECT_EQ(player->isFalling, c.falling);
        EXPECT_EQ(player->hasDoubleJumped, c.doubleJumped);
        EXPECT_EQ(player->isHit, c.hit);
        EXPECT_EQ(player->isSliding, c.sliding);
    }
}

TEST_F(PlayerTest, JumpThenOneAirJumpThenNothingUntilLanding) {
    moves->Jump();
    EXPECT_TRUE(player->isJumping);
    EXPECT_FALSE(player->isGrounded);
    // 20 frames are a third of a second, with the cat still on its way up.
    run(20);
    const float rising = player->rb2d->velocity().y;
    EXPECT_GT(rising, 0.5f);
    moves->Jump();  // the air jump starts from rest with 1/1.15 of the force
    EXPECT_TRUE(player->hasDoubleJumped);
    // The old upward speed is gone at once, but the new push shows only after the next frames,
    // hence the check above 4 two frames later.
    EXPECT_EQ(player->rb2d->velocity(), Vec2(0, 0));
    run(2);
    const float afterAirJump = player->rb2d->velocity().y;
    EXPECT_GT(afterAirJump, 4.0f);
    moves->Jump();  // no third jump
    run(1);
    // A third push would raise the speed again; with none, gravity lowers it.
    EXPECT_LT(player->rb2d->velocity().y, afterAirJump);
    run(150);
    EXPECT_TRUE(player->isGrounded);
    EXPECT_FALSE(player->hasDoubleJumped);
    EXPECT_NEAR(engine.find("Player")->position().y, 0.0f, 0.05f);
}

TEST_F(PlayerTest, SlideEndsAfterThreeQuartersOfASecondAndSlamPushesDown) {
    moves->Special();
    EXPECT_TRUE(player->isSliding);
    EXPECT_FALSE(player->circleCollider->enabled());
    // 44 frames fall just short of 0.75 s and the two more below reach 0.767 s, so the end of the
    // slide is caught between them.
    run(44);  // 0.733 s
    EXPECT_TRUE(player->isSliding);
    EXPECT_GT(player->rb2d->velocity().x, 3.0f);
    run(2);
    EXPECT_FALSE(player->isSliding);
    EXPECT_TRUE(player->circleCollider->enabled());
    EXPECT_EQ(player->rb2d->velocity().x, 0.0f);

    moves->Jump();
    run(10);
    // The same call slid on the ground above. A plain jump still rises after 20 frames, so a fast
    // fall at frame 12 can only come from the slam.
    moves->Special();  // in the air: a slam
    EXPECT_TRUE(player->isFalling);
    run(2);
    EXPECT_LT(player->rb2d->velocity().y, -5.0f);
}

TEST_F(PlayerTest, TrapContactsByTheirDamage) {
    struct Case {
        const char* what;
        float damage;
        bool dead;
        float healthAfter, damageTaken;
    } cases[] = {
        {"survived hit", 2, false, 3, 2},
        {"exactly the health kills", 5, true, 0, 5},
        {"0 is lethal", 0, true, 0, 5},
        {"below 0 is lethal", -1, true, 0, 5},
    };
    GameObject* trapObject = engine.createObject("Spikes");
    trapObject->setTag("Trap");
    auto* trap = trapObject->addComponent<TrapStats>();
    // The contact is made by hand and passed straight to the handler, so no physics step is
    // involved.
    Collision touch;
    touch.other = trapObject;
    PlayerCanvas& stats = *player->playerCanvas;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row leaves the cat invulnerable and perhaps dead, which would spoil the next one
        // without this reset.
        stats.health = 5;
        stats.lives = 9;
        player->isDead = false;
        player->isInvulnerable = false;
        player->damageTaken = 0;
        trap->damage = c.damage;
        player->onContactEnter(touch);
        EXPECT_EQ(player->isDead, c.dead);
        EXPECT_TRUE(player->isInvulnerable);
        EXPECT_FLOAT_EQ(stats.health, c.healthAfter);
        // A lethal touch records the health lost, not the trap's own number: damage -1 gives 5.
        EXPECT_FLOAT_EQ(player->damageTaken, c.damageTaken);
        EXPECT_EQ(stats.lives, c.dead ? 8 : 9);
        // A second touch inside the window does nothing.
        player->onContactEnter(touch);
        // Were the first row's second touch counted, this would be 4 instead of 2.
        EXPECT_FLOAT_EQ(player->damageTaken, c.damageTaken);
    }
}

TEST_F(PlayerTest, InvulnerabilityLastsHalfASecondAndDeathRespawnsOrEndsTheLevel) {
    PlayerCanvas& stats = *player->playerCanvas;
    player->TakeDamage(1);
    EXPECT_TRUE(player->isHit);
    run(30);  // 0.5 s: still inside (the timer has to run below 0)
    EXPECT_TRUE(player->isInvulnerable);
    run(2);
    EXPECT_FALSE(player->isInvulnerable);

    // With lives left the cat comes back at "Respawn" with full health.
    engine.find("Player")->setPosition({5, 0, 0});
    // Taking exactly the health that is left kills, whatever the earlier hit cost.
    player->TakeDamage(stats.health);
    EXPECT_TRUE(player->isDead);
    run(90);
    EXPECT_FALSE(player->isDead);
    EXPECT_FLOAT_EQ(stats.health, stats.maxHealth);
    // The cat died at x = 5, so being near 0 shows that it was moved.
    EXPECT_NEAR(engine.find("Player")->position().x, 0.0f, 0.01f);

    // The last life: the level is over and Respawn does nothing.
    stats.lives = 1;
    // Cleared by hand so that a window still open from before cannot affect the final hit.
    player->isInvulnerable = false;
    player->TakeDamage(stats.health);
    EXPECT_EQ(stats.lives, 0);
    EXPECT_TRUE(engine.service<GameManager>()->isLevelOver);
    player->Respawn();
    EXPECT_TRUE(player->isDead);
}

TEST_F(PlayerTest, ACoinCountsOnceWhenSeveralCollidersTouchIt) {
    GameObject* cat = engine.find("Player");
    // The coin is at x = 3, so reaching 4 means passing it. The cap of 200 frames makes a stuck
    // cat fail the test instead of hanging it.
    for (int i = 0; i < 200 && cat->position().x < 4; ++i) {
        moves->MoveRight();
        run(1);
    }
    // One gold coin adds 3; counting it for two colliders would give 6.
    EXPECT_EQ(engine.service<GameManager>()->tempCoinCounter, 3);
    EXPECT_FALSE(engine.findIncludingHidden("Coins/Gold/Picture")->activeSelf());
}

}  // namespace
}  // namespace nl
