#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "game/objects/move_object.hpp"
#include "game/objects/move_player.hpp"
#include "support.hpp"

namespace nl {
namespace {

// 1/16 s is exact in binary, so step counts below are exact too.
constexpr float kDt = 1.0f / 16.0f;

class MoversTest : public ::testing::Test {
  protected:
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.frame(kDt);
    }
    test::QuietLog quiet;
    Engine engine;
};

struct MoveCase {
    const char* what;
    float amountX, amountY, speed;
    int landingFrame;  // the frame whose step puts the object on its target
    Vec3 end;
};

TEST_F(MoversTest, MoveObjectLandsExactlyAndReportsDoneOneFrameLater) {
    const MoveCase cases[] = {
        {"up 125 at 100 (the coin text)", 0, 125, 100, 20, {1, 127, 0}},
        {"left 3 at 2", -3, 0, 2, 24, {-2, 2, 0}},
        {"down 1 at 0.75, not a whole number of steps", 0, -1, 0.75f, 22, {1, 1, 0}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = engine.createObject("Mover");
        o->setLocalPosition({1, 2, 0});
        auto* m = o->addComponent<MoveObject>();
        m->SetSpeed(c.speed);
        m->SetDistanceX(c.amountX);
        m->SetDistanceY(c.amountY);
        m->Move();
        run(c.landingFrame - 1);
        EXPECT_NE(o->localPosition(), c.end);
        EXPECT_TRUE(m->isObjectMoving());
        run(1);
        EXPECT_EQ(o->localPosition(), c.end);
        EXPECT_TRUE(m->isObjectMoving());
        EXPECT_FALSE(m->isDoneMoving());
        run(1);
        EXPECT_FALSE(m->isObjectMoving());
        EXPECT_TRUE(m->isDoneMoving());
        EXPECT_FALSE(m->startMoving);
        engine.destroy(o);
        run(1);
    }
}

// Aiming sets the speed and both distances at once: a distance left over from an earlier move
// never bends the next one, and only MoveBy (or Move) starts it.
TEST_F(MoversTest, AnAimedMoveForgetsTheLastMovesDistances) {
    GameObject* o = engine.createObject("Mover");
    o->setLocalPosition({1, 2, 0});
    auto* m = o->addComponent<MoveObject>();
    m->MoveBy(16, {-1, 0});
    run(3);
    ASSERT_EQ(o->localPosition(), Vec3(0, 2, 0));
    ASSERT_TRUE(m->isDoneMoving());

    m->Aim(16, {0, 2});
    run(2);
    EXPECT_EQ(o->localPosition(), Vec3(0, 2, 0)) << "aimed, not started";
    m->MoveBy(32, {0, 2});
    run(4);
    EXPECT_EQ(o->localPosition(), Vec3(0, 4, 0)) << "straight up, at the new speed";
    EXPECT_TRUE(m->isDoneMoving());
}

// A diagonal mover (a lift that rides up and across) keeps to the straight line and lands on
// both axes in the same frame, so the platform turning back at its ends sees one finished move.
TEST_F(MoversTest, MoveObjectGoesDiagonallyAlongTheLine) {
    GameObject* o = engine.createObject("Mover");
    o->setLocalPosition({1, 2, 0});
    auto* m = o->addComponent<MoveObject>();
    m->SetSpeed(5);
    m->SetDistanceX(3);
    m->SetDistanceY(4);
    m->Move();
    int frames = 0;
    while (!m->isDoneMoving() && frames < 40) {
        run(1);
        ++frames;
        const Vec3 p = o->localPosition();
        EXPECT_NEAR((p.x - 1) * 4, (p.y - 2) * 3, 1e-4) << "frame " << frames;
    }
    EXPECT_EQ(o->localPosition(), Vec3(4, 6, 0));
    // 5 units at 5 per second in steps of 1/16 s: on the target at the 16th step (or the 17th
    // after rounding), done one frame later.
    EXPECT_GE(frames, 17);
    EXPECT_LE(frames, 18);
}

TEST_F(MoversTest, MoveObjectRequestsWaitAndTimeScaleZeroHolds) {
    GameObject* o = engine.createObject("Mover");
    auto* m = o->addComponent<MoveObject>();
    m->SetSpeed(1);
    m->Move();  // both amounts 0: nothing starts, the request waits
    run(3);
    EXPECT_FALSE(m->isObjectMoving());
    EXPECT_TRUE(m->startMoving);
    m->SetDistanceX(0.5f);
    run(1);
    EXPECT_TRUE(m->isObjectMoving());
    EXPECT_FLOAT_EQ(o->localPosition().x, kDt);

    engine.time().timeScale = 0;
    run(5);
    EXPECT_FLOAT_EQ(o->localPosition().x, kDt);
    EXPECT_TRUE(m->isObjectMoving());

    // A second Move during the run starts right after it from where it ended; a new amount
    // does not change the move already running.
    engine.time().timeScale = 1;
    m->SetDistanceX(-1);
    m->Move();
    run(7);  // the first move lands at 0.5 after 8 steps in all
    EXPECT_FLOAT_EQ(o->localPosition().x, 0.5f);
    run(1);  // the task ends after every onFrame, so the waiting request is seen next frame
    EXPECT_TRUE(m->isDoneMoving());
    EXPECT_FLOAT_EQ(o->localPosition().x, 0.5f);
    run(1);
    EXPECT_TRUE(m->isObjectMoving());
    EXPECT_FLOAT_EQ(o->localPosition().x, 0.5f - kDt);

    // A faster speed takes effect at the next step of the running move.
    m->SetSpeed(4);
    run(1);
    EXPECT_FLOAT_EQ(o->localPosition().x, 0.5f - kDt - 4 * kDt);
}

TEST_F(MoversTest, MoveObjectTurnsAboutZ) {
    GameObject* o = engine.createObject("Turner");
    auto* m = o->addComponent<MoveObject>();
    m->SetSpeed(45);  // degrees per second
    m->SetRotation(90);
    m->Rotate();
    run(32);  // 2 s
    EXPECT_FLOAT_EQ(o->rotation(), 90);
    EXPECT_TRUE(m->isObjectRotating());
    run(1);
    EXPECT_FALSE(m->isObjectRotating());
    EXPECT_TRUE(m->isDoneRotating());
}

TEST_F(MoversTest, MovePlayerWalksInWorldCoordinates) {
    GameObject* parent = engine.createObject("House");
    parent->setLocalPosition({10, 0, 0});
    GameObject* cat = engine.createObject("Cat", parent);
    auto* m = cat->addComponent<MovePlayer>();
    m->SetSpeed(2);
    m->SetDistanceX(-1);
    m->Move();
    run(9);  // 8 steps of 0.125 land, the 9th ends the walk
    EXPECT_EQ(cat->position(), Vec3(9, 0, 0));
    EXPECT_TRUE(m->isDoneMoving());
    EXPECT_EQ(m->moveAmountX, -1);  // a walk along X keeps its amount
}

TEST_F(MoversTest, MovePlayerStairsEndWhenEitherAxisArrives) {
    GameObject* cat = engine.createObject("Cat");
    auto* m = cat->addComponent<MovePlayer>();
    m->SetSpeed(2);
    m->SetDistanceXY(4, 2);
    m->Move();
    run(17);  // y arrives after 16 steps of 0.125; the next step ends the walk
    EXPECT_EQ(cat->position(), Vec3(2, 2, 0));
    EXPECT_FALSE(m->isObjectMoving());
    EXPECT_TRUE(m->isDoneMoving());
    EXPECT_EQ(m->moveAmountX, 0);
    EXPECT_EQ(m->moveAmountY, 0);
}

}  // namespace
}  // namespace nl
