#include <cmath>
#include <string>

#include "game/player/foot_collision.hpp"
#include "level_run_support.hpp"

namespace nl {
namespace {

// A gentle ramp up to the right, the game's moving platform shuttling 3 units to the right
// and back at 1.5 units per second, high above the floor, and a seat far off whose speed a test
// sets.
constexpr const char* kGrounds = R"(
  {"name": "Ramp", "tag": "Ramp", "position": [6, 4], "rotation": 15,
   "components": [{"type": "BoxCollider", "fields": {"size": [6, 0.4]}}]},
  {"prefab": "MovingPlatform", "name": "Lift", "position": [-12, 3]},
  {"name": "Seat", "tag": "MovingPlatform", "position": [30, 8],
   "components": [{"type": "Rigidbody", "fields": {"bodyType": "Kinematic"}},
                  {"type": "BoxCollider", "fields": {"size": [2, 0.35]}}]})";

class FeetTest : public test::LevelRunTest {
  protected:
    void SetUp() override {
        load(kGrounds);
        left = comp<LeftFootCollision>("Player/Feet/LeftFoot");
        right = comp<RightFootCollision>("Player/Feet/RightFoot");
        ASSERT_TRUE(left && right);
        ASSERT_EQ(left->partner.get(), right);
        ASSERT_EQ(right->partner.get(), left);
    }
    // Puts the cat at rest somewhere, in the air.
    void placeCat(Vec2 at) {
        cat->setParent(nullptr);
        cat->setPosition(Vec3(at, 0));
        player->rb2d->setVelocity({0, 0});
        player->SetFalling();
    }

    LeftFootCollision* left = nullptr;
    RightFootCollision* right = nullptr;
};

// The feet's rules, one physics step of each case: the feet that touch get their Enter, then
// both get their Stay, with the cat's vertical speed as given.
TEST_F(FeetTest, FeetGroundTheCatByTheirRules) {
    struct Case {
        const char* what;
        const char* tag;
        bool leftTouches, rightTouches;
        float vy;
        bool hurt;
        bool grounded, hurtAfter, leftFlag, rightFlag;
    } cases[] = {
        {"both feet on a platform, moving", "Platform", true, true, -3, false, true, false, true,
         true},
        {"one foot over the edge, moving", "Platform", true, false, -3, false, false, false, true,
         false},
        {"one foot over the edge, at rest", "Platform", false, true, 0, false, true, false, false,
         true},
        {"one foot on a ramp, moving", "Ramp", false, true, -3, false, true, false, false, true},
        {"both feet on a moving platform, at rest on it", "MovingPlatform", true, true, 0, false,
         true, false, true, true},
        // A rising cat is leaving the ground, not landing: no ground under it gives the jump back.
        {"both feet on a platform, rising off it", "Platform", true, true, 1.5f, false, false,
         false, true, true},
        {"one foot on a ramp, rising past it", "Ramp", false, true, 1.5f, false, false, false,
         false, true},
        {"hurt, landing on the left foot: still hurt", "Platform", true, false, 0, true, false,
         true, false, false},
        {"hurt, landing on the right foot: hurt no more, its flag waits", "Platform", false, true,
         -3, true, false, false, false, false},
        {"not ground", "Trap", true, true, 0, false, false, false, false, false},
    };
    GameObject* ground = engine.createObject("Ground");
    Collision touch;
    touch.other = ground;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ground->setTag(c.tag);
        player->isGrounded = false;
        player->isJumping = false;
        player->isHit = c.hurt;
        left->isGrounded = right->isGrounded = false;
        player->rb2d->setVelocity({0, c.vy});
        if (c.leftTouches) left->onZoneEnter(touch);
        if (c.rightTouches) right->onZoneEnter(touch);
        if (c.leftTouches) left->onZoneStay(touch);
        if (c.rightTouches) right->onZoneStay(touch);
        EXPECT_EQ(player->isGrounded, c.grounded);
        EXPECT_EQ(player->isHit, c.hurtAfter);
        EXPECT_EQ(left->isGrounded, c.leftFlag);
        EXPECT_EQ(right->isGrounded, c.rightFlag);
        // Leaving never ungrounds the cat; it only clears the foot's own flag.
        if (c.leftTouches) left->onZoneExit(touch);
        if (c.rightTouches) right->onZoneExit(touch);
        EXPECT_EQ(player->isGrounded, c.grounded);
        EXPECT_FALSE(left->isGrounded);
        EXPECT_FALSE(right->isGrounded);
    }
}

// A seat that moves (a swing's, a pad's) grounds a cat with one foot on it when the cat rests on
// the seat, that is moves up or down with it, wherever the seat is going; a seat coming up into
// a cat at rest, or one the cat rises off, does not.
TEST_F(FeetTest, OneFootOnAMovingSeatGroundsTheCatAtRestOnTheSeat) {
    const struct {
        const char* what;
        float seatVy, spin;  // the seat's own speed up and its turn (degrees/s, anticlockwise)
        float catVy;
        bool grounded;
    } cases[] = {
        {"a still seat, the cat at rest", 0, 0, 0, true},
        {"a still seat, the cat sinking", 0, 0, -0.5f, false},
        {"a rising seat, the cat rising with it", 1.2f, 0, 1.2f, true},
        {"a sinking seat, the cat sinking with it", -0.8f, 0, -0.8f, true},
        {"a rising seat coming up into a cat at rest", 1.2f, 0, 0, false},
        {"a rising seat the cat rises off", 1.2f, 0, 1.6f, false},
        {"a sinking seat falling away from the cat", -0.8f, 0, -1.4f, false},
        // The cat 1 unit right of the seat's centre: a turn of 30 degrees/s lifts it 0.52 units/s.
        {"a turning seat, the cat rising with it there", 0, 30, 0.5236f, true},
        {"a turning seat, the cat at rest on its rising side", 0, 30, 0, false},
    };
    GameObject* seat = engine.find("Seat");
    ASSERT_TRUE(seat);
    Rigidbody* body = seat->getComponent<Rigidbody>();
    Collision touch;
    touch.other = seat;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        placeCat(seat->position().xy() + Vec2{1, 0.3f});
        body->setVelocity({0, c.seatVy});
        body->setAngularVelocity(c.spin);
        player->isGrounded = false;
        left->isGrounded = right->isGrounded = false;
        player->rb2d->setVelocity({0, c.catVy});
        right->onZoneEnter(touch);
        right->onZoneStay(touch);
        EXPECT_EQ(player->isGrounded, c.grounded);
        right->onZoneExit(touch);
    }
}

// The cat's body grips the ground: landed on a ramp it stands where it landed and does not
// creep down, stays grounded, and its jump from the slope is a jump from the ground; the air
// jump comes second, and the slope under its rising feet never gives it a third.
TEST_F(FeetTest, TheCatStandsOnARampAndJumpsFromItAsFromTheGround) {
    placeCat({6, 5.5f});
    player->hasDoubleJumped = true;  // it used its air jump on the way down
    for (int i = 0; i < 120 && !player->isGrounded; ++i) run(1);
    ASSERT_TRUE(player->isGrounded) << "the cat never landed on the ramp";
    run(30);
    const Vec3 landed = cat->position();
    run(120);
    EXPECT_NEAR(cat->position().x, landed.x, 0.01f);
    EXPECT_NEAR(cat->position().y, landed.y, 0.01f);
    EXPECT_TRUE(player->isGrounded);
    EXPECT_FALSE(player->isFalling);
    EXPECT_FALSE(player->hasDoubleJumped);
    EXPECT_FLOAT_EQ(cat->rotation(), 0);  // on its own the cat stands straight on a slope

    // A ground jump, then the air jump on the way down; presses after that do nothing until the
    // cat is down again: the slope under its rising feet never gives its jumps back.
    moves->Jump();
    EXPECT_TRUE(player->isJumping);
    EXPECT_FALSE(player->hasDoubleJumped);
    int airJumps = 0;
    bool down = false;
    for (int i = 0; i < 200 && !down; ++i) {
        run(1);
        if (player->isFalling && !player->hasDoubleJumped && airJumps == 0) {
            moves->Jump();
            ++airJumps;
            ASSERT_TRUE(player->hasDoubleJumped);
        } else if (airJumps) {
            if (player->rb2d->velocity().y > 0.1f) {
                EXPECT_FALSE(player->isGrounded) << "frame " << i;
                EXPECT_TRUE(player->hasDoubleJumped) << "frame " << i;
            }
            down = player->isGrounded;
            moves->Jump();
        }
    }
    EXPECT_EQ(airJumps, 1);
    EXPECT_TRUE(down);
}

TEST_F(FeetTest, TheCatRidesAMovingPlatformAndLeavesItByJumping) {
    GameObject* lift = engine.find("Lift");
    placeCat({lift->position().x, lift->position().y + 0.6f});
    for (int i = 0; i < 60 && cat->parent() != lift; ++i) run(1);
    ASSERT_EQ(cat->parent(), lift) << "the cat never landed on the platform";
    run(3);
    EXPECT_TRUE(player->isGrounded);
    EXPECT_TRUE(left->isGrounded);
    EXPECT_TRUE(right->isGrounded);

    // Carried: the platform moves the cat with it, the cat stays where it stands on it.
    const Vec3 standing = cat->localPosition();
    const float liftX = lift->position().x, catX = cat->position().x;
    run(30);
    EXPECT_GT(lift->position().x, liftX + 0.6f);
    EXPECT_NEAR(cat->position().x - catX, lift->position().x - liftX, 1e-3f);
    EXPECT_NEAR(cat->localPosition().x, standing.x, 1e-3f);
    EXPECT_TRUE(player->isGrounded);

    // Running on it moves the cat in the platform's coordinates.
    for (int i = 0; i < 30; ++i) {
        moves->MoveRight();
        run(1);
    }
    EXPECT_NEAR(cat->localPosition().x, standing.x + 30 * 1.5f * kDt, 1e-3f);
    EXPECT_EQ(cat->parent(), lift);

    moves->Jump();
    for (int i = 0; i < 30 && cat->parent(); ++i) run(1);
    EXPECT_EQ(cat->parent(), nullptr);
    EXPECT_FALSE(player->isGrounded);
}

}  // namespace
}  // namespace nl
