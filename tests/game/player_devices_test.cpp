// The first level's hints and a level's pause as a player meets them with keys, a pad or a
// finger: every way of closing a hint, words that name the controls in hand and follow a change
// of device, the cat steered by the pad, and the keys and buttons that pause and resume.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/systems.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/game_manager.hpp"
#include "game/guide/hint_system_canvas.hpp"
#include "game/guide/level1_tut.hpp"
#include "game/player/player.hpp"
#include "support.hpp"

namespace nl {
namespace {

// Drives a whole engine from the test: input events go in through eng().input(), frames are run so
// that the game reacts to them, and the outcome is read back from the player, GameManager and the
// UI tree. The devices are tables of cases whose Act closures press, tap or connect something, so
// one test body serves every row. A round has to call load first, since it builds the engine and
// finds the cat that the other helpers use.
constexpr const char* kWindow = "HintSystem/Window";

class Devices : public ::testing::Test {
  public:  // the cases below act through it
    void SetUp() override { Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets"); }
    // The engine goes before the asset directory is cleared, so it is never left running without
    // its assets.
    void TearDown() override {
        done();
        Engine::setAssetDir("");
    }
    Engine& eng() { return *m_engine; }
    // Each case in an engine of its own, from the level's start.
    void load(const std::string& scene) {
        // A test calls this once per case. Without this line the assignment below would build the
        // new engine while the old one was still alive.
        done();
        m_engine = std::make_unique<Engine>();
        installSystems(eng(), SystemEnv{true});
        ASSERT_TRUE(eng().loadSceneNow(scene));
        run(30);
        cat = eng().find("Player");
        ASSERT_TRUE(cat);
        player = cat->getComponent<Player>();
    }
    // Steps are fixed at 1/60 s, so a frame count is a length of game time whatever the machine's
    // speed: run(30) is half a second.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) eng().frame(1.0f / 60);
    }
    // The window is looked up even when hidden, so a closed hint and a scene without a hint window
    // both give false.
    bool hintShown() {
        GameObject* w = eng().findIncludingHidden(kWindow);
        return w && w->activeSelf();
    }
    // Reads the message without null checks, so use it only in a scene that has the hint window.
    std::string words() {
        return eng()
            .findIncludingHidden(std::string(kWindow) + "/Message")
            ->getComponent<Text>()
            ->text;
    }
    Vec2 centreOf(const std::string& path) {
        return eng().findIncludingHidden(path)->getComponent<UiRect>()->screenRect().centre();
    }
    // Press and release fall in separate frames, so the game sees the finger down for one frame
    // before it lifts.
    void tap(Vec2 at, int finger = 1) {
        eng().input().pointerEvent({PointerInput::Type::Press, finger, at});
        run(1);
        eng().input().pointerEvent({PointerInput::Type::Release, finger, at});
        run(1);
    }
    // The cat into the second hint's trigger, standing.
    void reachSecondHint() {
        // Close the first hint before calling this, or the check at the end would pass on that
        // one. Only x changes; the cat keeps its height and so stays on its feet.
        GameObject* tut = eng().find("Tutorial");
        ASSERT_TRUE(tut);
        cat->setPosition({tut->position().x, cat->position().y, 0});
        run(20);
        ASSERT_TRUE(hintShown());
    }

    // The null check lets this run before the first load and again after a teardown.
    void done() {
        if (m_engine) m_engine->clear();
        m_engine.reset();
    }

    // Declared before the engine, so it is destroyed after it.
    test::QuietLog quiet;
    std::unique_ptr<Engine> m_engine;
    // Both point into the current engine and are good only until done(); load sets them afresh.
    GameObject* cat = nullptr;
    Player* player = nullptr;
};

using Act = std::function<void(Devices&, Engine&)>;
// Builds the action without performing it: the key is captured by value and pressed when a case
// calls the closure, which takes two frames.
Act key(Key k) {
    return [k](Devices& t, Engine& e) {
        e.input().keyEvent(k, true);
        t.run(1);
        e.input().keyEvent(k, false);
        t.run(1);
    };
}
Act pad(PadButton b) {
    return [b](Devices& t, Engine& e) {
        e.input().padButtonEvent(b, true);
        t.run(1);
        e.input().padButtonEvent(b, false);
        t.run(1);
    };
}

// Nine ways of closing, each tried on both hints, make 18 fresh engines.
TEST_F(Devices, AHintClosesByTheJumpKeyEnterEscapeThePadsAOrATapAnywhereOnIt) {
    struct Case {
        const char* what;
        Act close;
    } cases[] = {
        {"Space", key(Key::Space)},
        {"W", key(Key::W)},
        {"Up", key(Key::Up)},
        {"Enter", key(Key::Enter)},
        {"Escape", key(Key::Escape)},
        {"the pad's A", pad(PadButton::A)},
        {"a tap on its text", [](Devices& t, Engine&) { t.tap(t.centreOf(kWindow)); }},
        {"a tap on its X",
         [](Devices& t, Engine&) { t.tap(t.centreOf(std::string(kWindow) + "/CloseButton")); }},
        {"a click on its corner",
         [](Devices& t, Engine&) {
             // Read inside the lambda because no engine exists yet while the table is being built.
             const Rect r =
                 t.eng().findIncludingHidden(kWindow)->getComponent<UiRect>()->screenRect();
             // 12 units in from two edges: a window at (100, 50) sized 300x200 is hit at (112,
             // 238), far from both its text and its centre.
             t.tap({r.x + 12, r.y + r.h - 12}, 0);
         }},
    };
    for (const Case& c : cases)
        for (bool second : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (second ? " (second hint)" : " (first hint)"));
            load("1");
            ASSERT_TRUE(hintShown());
            ASSERT_TRUE(eng().service<GameManager>()->isPaused);
            if (second) {
                // The first hint is always closed with Enter here, so the row's own way is tried
                // on the second alone.
                key(Key::Enter)(*this, eng());
                reachSecondHint();
            }
            // Taken after the move to the second hint and before the closing press, so that any
            // rise comes from that press.
            const float y = cat->position().y;
            c.close(*this, eng());
            EXPECT_FALSE(hintShown());
            EXPECT_FALSE(eng().service<GameManager>()->isPaused);
            // The press that closed it is spent on it: no jump, no pause menu.
            run(10);
            EXPECT_FALSE(player->isJumping);
            EXPECT_NEAR(cat->position().y, y, 0.05f);
            EXPECT_FALSE(eng().find("HUD/Pause Menu"));
        }
}

TEST_F(Devices, TheHintsNameTheControlsInHandAndFollowAChangeOfDevice) {
    using H = Level1Tut::Hint;
    struct Case {
        const char* what;
        // It must be an input that does not close the hint, hence D, X, Y or a shoulder button and
        // no jump key or A.
        Act take;  // what the player picks up while the hint is open
        const char* move;
        const char* jumpSlide;
    } cases[] = {
        {"keys", key(Key::D), "Press A and D or the arrow keys to move left and right.",
         "Press S or Down to slide and Space, W or Up to jump!"},
        {"a finger",
         [](Devices& t, Engine&) {
             // This has to land off the window, as a tap on the window would close it.
             t.tap({canvasSize(t.eng()).x / 2, 100}, 2);
         },
         "Press these buttons to move left and right.",
         "Press the slide button to slide and the jump button to jump!"},
        {"a pad", pad(PadButton::X), "Push the stick or the d-pad to move left and right.",
         "Press X to slide and A to jump!"},
        {"a PlayStation pad",
         [](Devices& t, Engine& e) {
             // The layout is announced first; the button press then makes the pad the device in
             // hand.
             e.input().padConnected(PadLayout::PlayStation);
             pad(PadButton::Y)(t, e);
         },
         "Push the stick or the d-pad to move left and right.",
         "Press Square to slide and Cross to jump!"},
        {"a Nintendo pad",
         [](Devices& t, Engine& e) {
             // Slide and jump read Y and B here, where the Xbox row reads X and A.
             e.input().padConnected(PadLayout::Nintendo);
             pad(PadButton::LeftShoulder)(t, e);
         },
         "Push the stick or the d-pad to move left and right.", "Press Y to slide and B to jump!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From the third round on, the previous engine is still up with another device in hand, so
        // this also shows that the words follow the arguments.
        EXPECT_EQ(Level1Tut::Words(H::Move, Device::Keyboard, PadLayout::Xbox), cases[0].move);
        load("1");
        ASSERT_TRUE(hintShown());
        c.take(*this, eng());
        ASSERT_TRUE(hintShown()) << "taking up the device closed the hint";
        EXPECT_EQ(words(), c.move);
        // The second hint comes in the same words; none of them reads "left button".
        EXPECT_TRUE(words().find("left button") == std::string::npos);
        // Closed by a direct call, not by an input event: pressing Enter would make the keyboard
        // the device in hand and change the second hint's words.
        eng().findIncludingHidden(kWindow)->getComponent<Button>()->Click();
        reachSecondHint();
        EXPECT_EQ(words(), c.jumpSlide);
        EXPECT_TRUE(words().find("left button") == std::string::npos);
    }
}

TEST_F(Devices, ThePadRunsJumpsAndSlidesTheCat) {
    load("7");
    const float x = cat->position().x;
    // The stick holds this value until the next axis event, so one event runs the cat through all
    // 20 frames.
    eng().input().padAxisEvent(PadAxis::LeftX, 1.0f);
    run(20);
    EXPECT_GT(cat->position().x, x + 0.5f);
    EXPECT_TRUE(player->isFacingRight);
    // The stick is centred first, so that it does not pull against the d-pad.
    eng().input().padAxisEvent(PadAxis::LeftX, 0.0f);
    eng().input().padButtonEvent(PadButton::Left, true);  // the d-pad
    run(10);
    EXPECT_FALSE(player->isFacingRight);
    eng().input().padButtonEvent(PadButton::Left, false);
    run(1);
    pad(PadButton::X)(*this, eng());
    EXPECT_TRUE(player->isSliding);
    // A second passes between the slide and the jump.
    run(60);
    pad(PadButton::A)(*this, eng());
    EXPECT_TRUE(player->isJumping);
}

TEST_F(Devices, EscapeThePadsBBackOrStartPauseALevelAndStartOrEscapeResumeIt) {
    struct Case {
        const char* what;
        // Kept apart because the button that pauses need not be the one that resumes, as in the
        // last row.
        Act pause, resume;
    } cases[] = {
        {"Escape", key(Key::Escape), key(Key::Escape)},
        {"Start", pad(PadButton::Start), pad(PadButton::Start)},
        {"B", pad(PadButton::B), pad(PadButton::B)},
        {"Back, then Enter on Resume", pad(PadButton::Back), key(Key::Enter)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load("7");
        c.pause(*this, eng());
        EXPECT_TRUE(eng().service<GameManager>()->isPaused);
        // Exact comparison suits a scale that is set to 0 or 1, not computed. Frames still run at
        // scale 0, which lets the menu take the resuming press.
        EXPECT_EQ(eng().time().timeScale, 0.0f);
        ASSERT_TRUE(eng().find("HUD/Pause Menu"));
        run(20);  // the menu has been up a moment
        c.resume(*this, eng());
        EXPECT_FALSE(eng().service<GameManager>()->isPaused);
        EXPECT_FALSE(eng().find("HUD/Pause Menu"));
        // The menu closing is not enough: with the scale left at 0 the level would stay frozen.
        EXPECT_EQ(eng().time().timeScale, 1.0f);
    }
}

}  // namespace
}  // namespace nl
