#include <string>

#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/controls/pointer_listener.hpp"
#include "level_run_support.hpp"

namespace nl {
namespace {

// Two thumbs on the game's own on-screen controls, routed by the UI as a phone's touches are.
class ControlsTest : public test::LevelRunTest {
  protected:
    void SetUp() override { load(); }
    Vec2 centreOf(const std::string& button) {
        return at("HUD/Controls/" + button)->getComponent<UiRect>()->screenRect().centre();
    }
    void press(int finger, Vec2 p) {
        engine.input().pointerEvent({PointerInput::Type::Press, finger, p});
    }
    void move(int finger, Vec2 p) {
        engine.input().pointerEvent({PointerInput::Type::Move, finger, p});
    }
    void release(int finger) {
        engine.input().pointerEvent({PointerInput::Type::Release, finger, {}});
    }
    bool running() { return cat->getComponent<Animator>()->GetBool("isRunning"); }
    float x() { return cat->position().x; }
    // One frame's run step at the cat's speed.
    float step() { return player->moveSpeed * kDt; }
};

TEST_F(ControlsTest, HoldingRightWhileTappingJumpRunsAndJumps) {
    ASSERT_EQ(ui.controlAt(centreOf("RightButton")), at("HUD/Controls/RightButton"));
    ASSERT_EQ(ui.controlAt(centreOf("JumpButton")), at("HUD/Controls/JumpButton"));
    const float start = x();
    press(1, centreOf("RightButton"));
    run(10);
    EXPECT_NEAR(x(), start + 10 * step(), 1e-4f);
    EXPECT_TRUE(running());
    EXPECT_TRUE(player->isFacingRight);

    // The other thumb taps jump while the first stays down.
    press(2, centreOf("JumpButton"));
    run(1);
    EXPECT_TRUE(player->isJumping);
    EXPECT_FALSE(player->isGrounded);
    release(2);
    run(15);
    EXPECT_GT(cat->position().y, 0.3f);
    EXPECT_NEAR(x(), start + 26 * step(), 1e-4f);
    EXPECT_FALSE(player->hasDoubleJumped);  // one tap, one jump
    EXPECT_TRUE(comp<PointerListener>("HUD/Controls/RightButton")->isInside);

    // A second tap while still running is the air jump. (A tap has to last into a frame: one
    // pressed and lifted between two frames is no press.)
    press(2, centreOf("JumpButton"));
    run(1);
    release(2);
    run(1);
    EXPECT_TRUE(player->hasDoubleJumped);
    EXPECT_NEAR(x(), start + 28 * step(), 1e-4f);
}

TEST_F(ControlsTest, TheRunEndsWhenTheFingerLeavesTheButton) {
    struct Case {
        const char* what;
        const char* to;  // where the finger slides; none: it is lifted
        int direction;   // the run after it: 0 stopped, -1 left
        bool runningAfter;
    } cases[] = {
        {"lifting the finger", nullptr, 0, false},
        {"sliding it off to nowhere", "", 0, false},
        {"sliding onto the jump button: no jump without a press", "JumpButton", 0, false},
        {"sliding onto the left button: runs left at once", "LeftButton", -1, true},
    };
    int finger = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++finger;
        press(finger, centreOf("RightButton"));
        run(5);
        ASSERT_TRUE(running());
        if (!c.to)
            release(finger);
        else
            move(finger, *c.to ? centreOf(c.to) : Vec2{640, 360});
        run(1);
        const float after = x();
        run(10);
        EXPECT_NEAR(x(), after + 10 * c.direction * step(), 1e-4f);
        EXPECT_EQ(running(), c.runningAfter);
        EXPECT_FALSE(player->isJumping);
        EXPECT_TRUE(player->isGrounded);
        EXPECT_FALSE(comp<PointerListener>("HUD/Controls/RightButton")->isInside);
        if (c.to) release(finger);
        run(2);
        EXPECT_FALSE(running());
    }
}

// In the shipped levels the touch controls lie under the result panel: its buttons take every
// tap on them, also where a control button sits below, while in play the controls answer.
TEST(ShippedControls, TheResultPanelCoversTheTouchControls) {
    for (const char* level : {"1", "2", "3"}) {
        SCOPED_TRACE(std::string("level ") + level);
        test::QuietLog quiet;
        Engine engine;
        UiSystem& ui = engine.addService<UiSystem>(engine);
        PhysicsWorld::of(engine);
        ASSERT_TRUE(engine.loadSceneNow(level));
        engine.frame(1.0f / 60);
        const char* controls[] = {"LeftButton", "RightButton", "SpecialButton", "JumpButton"};
        for (const char* c : controls) {
            GameObject* button = engine.find(std::string("TouchControls/Controls/") + c);
            ASSERT_TRUE(button) << c;
            EXPECT_EQ(ui.controlAt(button->getComponent<UiRect>()->screenRect().centre()), button)
                << c;
        }
        engine.findIncludingHidden("HUD/LevelOverScreen")->setActive(true);
        for (const char* b : {"ReplayButton", "HomeButton", "NextLevelButton"}) {
            GameObject* button =
                engine.findIncludingHidden(std::string("HUD/LevelOverScreen/") + b);
            ASSERT_TRUE(button) << b;
            button->setActive(true);
            const Rect r = button->getComponent<UiRect>()->screenRect();
            for (Vec2 p : {Vec2{r.x + 1, r.y + 1}, Vec2{r.x + r.w - 1, r.y + r.h - 1}, r.centre()})
                EXPECT_EQ(ui.controlAt(p), button) << b << " at " << p.x << ", " << p.y;
        }
        engine.clear();
    }
}

}  // namespace
}  // namespace nl
