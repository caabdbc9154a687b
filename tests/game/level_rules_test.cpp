// The rules that decide a level, each on a shipped level scene: the exit, the skip offer, the
// pay of a lost level, lethal zones, the hit's flash and the heads, the chosen skin, the level
// keys, the slide reversal, respawn; and the cat's free play: a short knockback whatever its
// mass, a cat that stops and stands upright, a closed level and a camera that keeps it in view.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/systems.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/store/save_store.hpp"
#include "game/flow/game_manager.hpp"
#include "game/level/level_bounds.hpp"
#include "game/level/score_tracker.hpp"
#include "game/objects/door.hpp"
#include "game/objects/door_switch.hpp"
#include "game/player/player.hpp"
#include "game/player/player_movement.hpp"
#include "game/stats/player_canvas.hpp"
#include "support.hpp"

namespace nl {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class LevelRules : public ::testing::Test {
  protected:
    void SetUp() override { installSystems(engine, SystemEnv{true}); }
    void TearDown() override { engine.clear(); }

    void load(const std::string& level) {
        ASSERT_TRUE(engine.loadSceneNow(level));
        run(3);
        refresh();
    }
    void refresh() {
        cat = engine.find("Player");
        if (!cat)
            for (GameObject* r : engine.roots())
                if (GameObject* c = r->findChild("Player")) cat = c;
        ASSERT_TRUE(cat);
        player = cat->getComponent<Player>();
        moves = cat->getComponent<PlayerMovement>();
        ASSERT_TRUE(player && moves && player->playerCanvas);
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.frame(kDt);
    }
    // Puts the cat somewhere at rest, on its own.
    void put(Vec2 at) {
        cat->setParent(nullptr, true);
        cat->setPosition(Vec3(at, 0));
        player->rb2d->setVelocity({0, 0});
    }
    void key(Key k, bool down) { engine.input().keyEvent(k, down); }
    void tap(Key k) {
        key(k, true);
        run(1);
        key(k, false);
        run(1);
    }
    void loseAllLives() {
        player->playerCanvas->lives = 1;
        player->TakeDamage(player->playerCanvas->GetHealth());
        run(2);
    }
    GameManager& gm() { return *engine.service<GameManager>(); }
    ScoreTracker& tracker() { return *engine.find("HUD")->getComponent<ScoreTracker>(); }
    SaveStore& store() { return engine.store(); }
    bool headShown(const char* name) {
        GameObject* h = cat->findChild(name);
        return h && h->activeSelf();
    }

    test::QuietLog quiet;
    Engine engine;
    GameObject* cat = nullptr;
    Player* player = nullptr;
    PlayerMovement* moves = nullptr;
};

// The exit counts only while its door is open and only on entering: a cat standing in a closed
// exit stays in the level even after the door opens; once it steps out and in again the level
// is complete, the cat vanishes from every layer that is drawn and game time stops.
TEST_F(LevelRules, TheExitTakesTheCatOnlyThroughAnOpenDoorAndHidesIt) {
    load("18");
    GameObject* exit = engine.findWithTag("Exit");
    Door* door = exit->getComponent<Door>();
    ASSERT_TRUE(exit && door);
    ASSERT_FALSE(door->isActive) << "this level's door waits for its switch";
    const Vec2 at = exit->position().xy() + Vec2{0, -0.8f};
    put(at);
    run(10);
    EXPECT_FALSE(gm().isLevelComplete);
    // The switch opens it (the door follows its switch every frame).
    std::vector<DoorSwitch*> switches;
    for (GameObject* r : engine.roots()) r->getComponentsInChildren<DoorSwitch>(switches);
    ASSERT_EQ(switches.size(), 1u);
    switches[0]->isActive = true;
    run(10);
    ASSERT_TRUE(door->isActive);
    EXPECT_FALSE(gm().isLevelComplete) << "standing in the exit as it opens is no entry";
    put(at + Vec2{-3, 0});
    run(5);
    put(at);
    run(3);
    EXPECT_TRUE(gm().isLevelComplete);
    EXPECT_EQ(engine.time().timeScale, 0.0f);
    std::vector<SpriteRenderer*> parts;
    cat->getComponentsInChildren<SpriteRenderer>(parts);
    int shownParts = 0;
    for (SpriteRenderer* r : parts)
        if (r->object().activeInHierarchy()) {
            ++shownParts;
            EXPECT_EQ(r->sortingLayer, "Hidden") << r->object().name();
        }
    EXPECT_GE(shownParts, 10);
}

// A lost level offers a skip to a player who owns one, on the furthest open level, but never
// on a world's last level.
TEST_F(LevelRules, ALostLevelOffersASkipButNeverOnAWorldsLastLevel) {
    const struct {
        const char* level;
        const char* worldKey;
        int open;
        bool offered;
    } cases[] = {{"44", "World1PlayerLevel", 44, true},
                 {"45", "World1PlayerLevel", 45, false},
                 {"89", "World2PlayerLevel", 44, true},
                 {"90", "World2PlayerLevel", 45, false},
                 {"135", "World3PlayerLevel", 45, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        store().setInt("Skip", 2);
        store().setInt(c.worldKey, c.open);
        // The last case's lost lives are saved: this one starts from a player with lives.
        store().setInt("PlayerLives", 9);
        store().setInt("PlayerHealth", 5);
        load(c.level);
        loseAllLives();
        ASSERT_TRUE(gm().isLevelOver);
        ASSERT_TRUE(tracker().skipLevelButton);
        EXPECT_EQ(tracker().skipLevelButton->activeSelf(), c.offered);
        engine.clear();
        installSystems(engine, SystemEnv{true});
    }
}

// Coins taken on the way pay gold when the level is won and nothing when it is lost.
TEST_F(LevelRules, ALostLevelPaysNoGoldAndAWonOnePaysItsCoins) {
    for (bool win : {false, true}) {
        SCOPED_TRACE(win ? "won" : "lost");
        store().setInt("Coins", 100);
        load("4");
        gm().tempCoinCounter = 7;
        if (win) {
            put(engine.findWithTag("Exit")->position().xy() + Vec2{0, -0.8f});
            run(5);
            ASSERT_TRUE(gm().isLevelComplete);
            run(2);
            EXPECT_GE(store().getInt("Coins"), 107);
        } else {
            loseAllLives();
            ASSERT_TRUE(gm().isLevelOver);
            run(2);
            EXPECT_EQ(store().getInt("Coins"), 100);
        }
        engine.clear();
        installSystems(engine, SystemEnv{true});
    }
}

// A lethal zone kills a cat inside the window after a hit, where traps do no harm: the pit and
// the zones that close the level alike.
TEST_F(LevelRules, LethalZonesKillEvenAnInvulnerableCat) {
    load("4");
    auto* bounds = cat->getComponent<LevelBounds>();
    ASSERT_TRUE(bounds && bounds->m_closed);
    const struct {
        const char* what;
        Vec2 at;
    } zones[] = {{"the pit", {21.5f, -4.5f}},
                 {"past the start", {bounds->m_min.x - 1, 2}},
                 {"past the end", {bounds->m_max.x + 1, 2}},
                 {"under the level", {10, bounds->m_min.y - 1}}};
    for (const auto& z : zones) {
        SCOPED_TRACE(z.what);
        player->Respawn();
        player->playerCanvas->lives = 5;
        run(3);
        player->isInvulnerable = true;
        player->invulnerableTimer = 100;  // a long window
        put(z.at);
        run(3);
        EXPECT_TRUE(player->isDead);
    }
}

// The hit's flash: three red blinks over the half second after it, then the cat's own colours.
TEST_F(LevelRules, AHitFlashesTheCatRedThreeTimesThenShowsItPlain) {
    load("4");
    player->TakeDamage(1);
    auto* body = cat->findChild("Body")->getComponent<SpriteRenderer>();
    ASSERT_TRUE(body);
    std::string pattern;
    for (int i = 0; i < 40; ++i) {
        run(1);
        const char c = body->color == Color::white() ? 'n' : 't';
        if (pattern.empty() || pattern.back() != c) pattern += c;
    }
    EXPECT_EQ(pattern, "tntntn");
    EXPECT_FALSE(player->isInvulnerable);
}

// One head at a time, by the cat's state: dead or hurt, then in the air or sliding, then idle.
TEST_F(LevelRules, TheCatShowsOneHeadByItsState) {
    load("4");
    const struct {
        const char* what;
        bool dead, hit, jumping, sliding;
        const char* head;
    } cases[] = {{"standing", false, false, false, false, "Head"},
                 {"jumping", false, false, true, false, "HeadJump"},
                 {"sliding", false, false, false, true, "HeadJump"},
                 {"hurt in the air", false, true, true, false, "HeadDead"},
                 {"dead", true, false, false, false, "HeadDead"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->isDead = c.dead;
        player->isHit = c.hit;
        player->isJumping = c.jumping;
        player->isSliding = c.sliding;
        player->isFalling = player->hasDoubleJumped = false;
        player->HandleHeads();
        for (const char* h : {"Head", "HeadJump", "HeadDead"})
            EXPECT_EQ(headShown(h), std::string(h) == c.head) << h;
    }
}

// The character chosen in the shop is the one that plays the level.
TEST_F(LevelRules, TheChosenCharacterPlaysTheLevel) {
    store().setString("ActiveChar", "Tiger");
    load("4");
    for (const char* part : {"Head", "HeadDead", "Body", "Tail", "LeftLeg"}) {
        auto* r = cat->findChild(part)->getComponent<SpriteRenderer>();
        EXPECT_EQ(r->sprite, std::string("cat/Tiger/") + part);
    }
}

// L and R act once a level is complete (replay, next); before that they do nothing. M puts the
// test hat on all three heads at any time. Both run keys held: the cat stays, facing left.
TEST_F(LevelRules, TheLevelKeys) {
    load("4");
    const float x = cat->position().x;
    key(Key::D, true);
    key(Key::A, true);
    run(20);
    key(Key::D, false);
    key(Key::A, false);
    run(1);
    EXPECT_NEAR(cat->position().x, x, 1e-4f);
    EXPECT_FALSE(player->isFacingRight);
    EXPECT_LT(cat->localScale().x, 0);

    tap(Key::M);
    for (const char* h : {"Head", "HeadJump", "HeadDead"})
        EXPECT_EQ(cat->findChild(h)->childCount(), 1u) << h;

    engine.createObject("StillHere");
    tap(Key::L);
    tap(Key::R);
    EXPECT_TRUE(engine.find("StillHere")) << "L and R wait for the level's end";
    gm().isLevelComplete = true;
    tap(Key::R);
    run(1);
    EXPECT_EQ(engine.activeSceneName(), "5");
    refresh();
    gm().isLevelComplete = true;
    tap(Key::L);
    run(1);
    EXPECT_EQ(engine.activeSceneName(), "5");
    refresh();
    EXPECT_FALSE(gm().isLevelComplete) << "a replay starts the level afresh";
}

// Running against a slide turns it round once and takes its vertical speed; running with it
// changes nothing.
TEST_F(LevelRules, RunningAgainstASlideTurnsItRound) {
    load("4");
    put({2, 0.1f});
    run(20);
    moves->Special();
    run(3);
    ASSERT_TRUE(player->isSliding);
    const Vec2 before = player->rb2d->velocity();
    ASSERT_GT(before.x, 2);
    moves->MoveRight();
    EXPECT_EQ(player->rb2d->velocity(), before);
    player->rb2d->setVelocity({before.x, 0.7f});  // as if it slid off a ledge
    moves->MoveLeft();
    EXPECT_FLOAT_EQ(player->rb2d->velocity().x, -before.x);
    EXPECT_FLOAT_EQ(player->rb2d->velocity().y, 0);
    const Vec2 turned = player->rb2d->velocity();
    moves->MoveLeft();
    EXPECT_EQ(player->rb2d->velocity(), turned) << "once";
}

// A dead cat comes back at the respawn point after its death has shown, upright, on its own,
// facing as the point does, with full health.
TEST_F(LevelRules, ADeadCatRespawnsUprightAtTheRespawnPoint) {
    load("4");
    GameObject* respawn = engine.find("Respawn");
    respawn->setPosition({3, 0.5f, 0});
    respawn->setLocalScale({-1, 1});
    // It dies carried by a turning object (out of touch, so nothing but the respawn lets go).
    GameObject* wheel = engine.instantiatePrefab("RotatingPlatform");
    ASSERT_TRUE(wheel);
    wheel->setPosition({30, 8, 0});
    put({14, 0.1f});
    cat->setParent(wheel, true);
    run(30);
    ASSERT_NE(cat->rotation(), 0.0f);
    player->TakeDamage(player->playerCanvas->GetHealth());
    ASSERT_TRUE(player->isDead);
    run(90);
    EXPECT_FALSE(player->isDead);
    EXPECT_NEAR(cat->position().x, 3, 0.05f);
    EXPECT_EQ(cat->rotation(), 0);
    EXPECT_EQ(cat->parent(), nullptr);
    EXPECT_LT(cat->localScale().x, 0);
    EXPECT_FLOAT_EQ(player->playerCanvas->GetHealth(), player->playerCanvas->GetMaxHealth());
}

// A hit throws the cat a short way: about a body height up and, at half that speed, a few body
// widths back, however heavy it is; it lands and stops there instead of sliding on.
TEST_F(LevelRules, AKnockbackIsAShortHopBackWhateverTheCatWeighs) {
    for (float mass : {0.05f, 0.5f}) {
        SCOPED_TRACE(mass);
        load("4");
        player->rb2d->mass = mass;
        GameObject* spikes = nullptr;
        for (GameObject* o : engine.findAllWithTag("Trap"))
            if (!spikes || o->position().x < spikes->position().x) spikes = o;
        if (!spikes)
            for (GameObject* o : engine.findAllWithTag("TriggerTrap"))
                if (!spikes || o->position().x < spikes->position().x) spikes = o;
        ASSERT_TRUE(spikes);
        put({spikes->position().x - 2, 0.05f});
        run(10);
        const float startY = cat->position().y;
        float hitX = 0, top = startY;
        key(Key::D, true);
        for (int i = 0; i < 200 && !player->isStunned; ++i) run(1);
        key(Key::D, false);
        ASSERT_TRUE(player->isStunned) << "the cat never reached the spikes";
        hitX = cat->position().x;
        for (int i = 0; i < 120; ++i) {
            run(1);
            top = std::max(top, cat->position().y);
        }
        const float back = hitX - cat->position().x;
        EXPECT_GT(top - startY, 0.5f);
        EXPECT_LT(top - startY, 1.4f);  // the cat stands 0.86 tall
        EXPECT_GT(back, 1.2f);
        EXPECT_LT(back, 2.3f);  // and is 0.46 wide
        EXPECT_FALSE(player->isDead);
        const float restX = cat->position().x;
        run(60);
        EXPECT_NEAR(cat->position().x, restX, 0.02f) << "it stops where it lands";
        engine.clear();
        installSystems(engine, SystemEnv{true});
    }
}

// A hit throws the cat clear of the spikes that hit it, however it met them: running into
// their side or dropping onto them, it comes down out of their reach, not on them again. A player
// who keeps holding the run key towards them runs again once the stun is over, still in the air,
// and must land short of them all the same (level 4's first spikes).
TEST_F(LevelRules, AHitThrowsTheCatClearOfTheSpikesThatHitIt) {
    const struct {
        const char* how;
        float dx, y;  // where the cat starts, from the spikes' centre; the height above ground
        Key run;      // held until the cat is down again (Count: none)
    } cases[] = {
        {"run in from the left", -2.0f, 0.05f, Key::D},
        {"run in from the right", 2.0f, 0.05f, Key::A},
        {"drop onto the middle", 0.0f, 1.5f, Key::Count},
        {"drop onto the left end", -0.35f, 1.5f, Key::Count},
        {"drop onto the right end", 0.35f, 1.5f, Key::Count},
        {"drop onto the middle from higher", 0.05f, 2.6f, Key::Count},
        {"drop onto the near end, running on", -0.3f, 1.5f, Key::D},
        {"drop onto the near end from the right, running on", 0.3f, 1.5f, Key::A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        load("4");
        GameObject* spikes = nullptr;
        for (GameObject* o : engine.findAllWithTag("Trap"))
            if (!spikes || o->position().x < spikes->position().x) spikes = o;
        ASSERT_TRUE(spikes);
        const float sx = spikes->position().x;
        player->playerCanvas->Respawn();  // full health, whatever the cases before took
        put({sx + c.dx, c.y});
        if (c.run != Key::Count) key(c.run, true);
        for (int i = 0; i < 200 && !player->isInvulnerable; ++i) run(1);
        ASSERT_TRUE(player->isInvulnerable) << "the cat never met the spikes";
        const float health = player->playerCanvas->GetHealth();
        int frames = 0;
        for (; frames < 180 && !(player->isGrounded && !player->isHit); ++frames) run(1);
        ASSERT_LT(frames, 180) << "the thrown cat never came down";
        if (c.run != Key::Count) key(c.run, false);
        // Clear of their reach, the area that arms them (1.6 wide; the cat is 0.46 wide).
        EXPECT_GT(std::fabs(cat->position().x - sx), 0.8f + 0.23f)
            << "came down within the spikes' reach at x " << cat->position().x << ", spikes at "
            << sx;
        run(120);
        EXPECT_EQ(player->playerCanvas->GetHealth(), health) << "hit again by the same spikes";
        EXPECT_FALSE(player->isStunned);
        EXPECT_FALSE(player->isDead);
        engine.clear();
        installSystems(engine, SystemEnv{true});
    }
}

// Riding a turning platform tilts the cat with it; stepping off stands it up at once.
TEST_F(LevelRules, TheCatStandsUprightOnceItLeavesATurningPlatform) {
    load("4");
    GameObject* wheel = engine.instantiatePrefab("RotatingPlatform");
    ASSERT_TRUE(wheel);
    wheel->setPosition({8, 2, 0});
    put({8, 2.6f});
    for (int i = 0; i < 60 && cat->parent() != wheel; ++i) run(1);
    ASSERT_EQ(cat->parent(), wheel) << "the cat never landed on the wheel";
    run(20);
    EXPECT_NE(cat->rotation(), 0.0f) << "riding, it turns with the wheel";
    moves->Jump();
    for (int i = 0; i < 60 && cat->parent(); ++i) run(1);
    ASSERT_EQ(cat->parent(), nullptr);
    EXPECT_EQ(cat->rotation(), 0.0f);
    for (int i = 0; i < 120 && !player->isGrounded; ++i) run(1);
    EXPECT_EQ(cat->rotation(), 0.0f);
}

// The camera follows the cat up and down inside the level's bounds, so the cat stays in view.
TEST_F(LevelRules, TheCameraKeepsTheCatInViewUpAndDown) {
    load("4");
    Camera* camera = activeCamera(engine);
    ASSERT_TRUE(camera);
    auto* bounds = cat->getComponent<LevelBounds>();
    for (float y : {bounds->m_max.y - 1.2f, 0.1f, bounds->m_max.y - 1.2f}) {
        put({10, y});
        player->rb2d->gravityScale = 0;  // held there while the camera moves
        for (int i = 0; i < 3; ++i) {
            run(1);
            const Vec2 s = camera->worldToScreen(cat->position().xy() + Vec2{0, 0.43f});
            EXPECT_GE(s.y, 0);
            EXPECT_LE(s.y, Renderer::kLogicalHeight);
        }
        run(120);
        // Settled: the whole cat in view, feet to ears.
        const Vec2 feet = camera->worldToScreen(cat->position().xy());
        const Vec2 ears = camera->worldToScreen(cat->position().xy() + Vec2{0, 0.86f});
        EXPECT_LE(feet.y, Renderer::kLogicalHeight);
        EXPECT_GE(ears.y, 0);
        EXPECT_GE(camera->object().position().y - camera->viewSize().y / 2,
                  bounds->m_min.y - 1e-3f);
        EXPECT_LE(camera->object().position().y + camera->viewSize().y / 2,
                  bounds->m_max.y + 1e-3f);
    }
}

}  // namespace
}  // namespace nl
