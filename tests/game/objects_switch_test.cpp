#include <string>

#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/objects/door.hpp"
#include "game/objects/door_switch.hpp"
#include "level_run_support.hpp"

namespace nl {
namespace {

// 1/16 s is exact in binary, so a switch's seconds are a whole number of frames.
constexpr float kStep = 1.0f / 16.0f;

// The game's switch prefab where the cat stands, and its exit door further on.
std::string switchAndDoor(float seconds) {
    return R"({"prefab": "DoorSwitch", "position": [0, 0], "overrides": {"Switches": {"components": [
                {"type": "DoorSwitch", "fields": {"maxDeactivateTimer": )" +
           std::to_string(seconds) + R"(}}]}}},
              {"prefab": "ExitDoor", "position": [8, 0]})";
}

class SwitchTest : public test::LevelRunTest {
  protected:
    void loadWith(float seconds) {
        load(switchAndDoor(seconds));
        doorSwitch = comp<DoorSwitch>("DoorSwitch/Switches");
        door = comp<Door>("ExitDoor/Door");
        ASSERT_TRUE(doorSwitch && door);
        ASSERT_TRUE(player->isNearSwitch) << "the cat should start in the switch's area";
    }
    void pressE() {
        engine.input().keyEvent(Key::E, true);
        run(1, kStep);
        engine.input().keyEvent(Key::E, false);
    }
    AudioPlayer& loop() { return *engine.service<AudioManager>()->sfx[AudioManager::kLoopSource]; }
    bool ticking() {
        return loop().isPlaying() && loop().clip == "sfxTicking" && doorSwitch->isTicking;
    }
    // The switch's pictures and the door agree with the switch being on or off.
    void expectOn(bool on) {
        EXPECT_EQ(doorSwitch->isActive, on);
        EXPECT_EQ(shown("DoorSwitch/Switches/On"), on);
        EXPECT_EQ(shown("DoorSwitch/Switches/Off"), !on);
        run(1, kStep);  // the door follows in the same frame or the next
        EXPECT_EQ(door->isActive, on);
        Animator* a = comp<Animator>("ExitDoor/Door");
        EXPECT_EQ(a->GetBool("isDoorOpening"), on);
        EXPECT_EQ(a->GetBool("isDoorClosing"), !on);
    }

    DoorSwitch* doorSwitch = nullptr;
    Door* door = nullptr;
};

TEST_F(SwitchTest, ATimedSwitchTicksWhileOnThenClosesTheDoorAgain) {
    struct Case {
        const char* what;
        bool bySpecial;  // the on-screen special action; otherwise the E key
        float seconds;
        bool onAgain;  // the cat stayed in the area with its use still set
    } cases[] = {
        {"E key, 10 s", false, 10, false},
        {"special action, 2.5 s: staying turns it on again", true, 2.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadWith(c.seconds);
        EXPECT_TRUE(doorSwitch->isTimedSwitch);
        expectOn(false);
        EXPECT_FALSE(ticking());

        if (c.bySpecial) {
            moves->Special();
            EXPECT_TRUE(player->isActivatingSwitch);
            EXPECT_FALSE(player->isSliding);
            run(1, kStep);
        } else {
            pressE();
        }
        // That frame counted the first 1/16 s; the door opens with it.
        const int frames = static_cast<int>(c.seconds / kStep);
        EXPECT_TRUE(ticking());
        expectOn(true);
        run(frames - 3, kStep);
        EXPECT_TRUE(doorSwitch->isActive);
        EXPECT_TRUE(ticking());
        EXPECT_FLOAT_EQ(doorSwitch->deactivateTimer, kStep);
        run(1, kStep);  // the time runs out
        EXPECT_FALSE(doorSwitch->isActive);
        EXPECT_FALSE(ticking());
        EXPECT_FALSE(loop().isPlaying());
        EXPECT_TRUE(shown("DoorSwitch/Switches/Off"));
        EXPECT_FLOAT_EQ(doorSwitch->deactivateTimer, c.seconds);
        if (c.onAgain) {
            run(1, kStep);  // the cat's use is still set: on again, the countdown starts over
            EXPECT_TRUE(doorSwitch->isActive);
            EXPECT_TRUE(ticking());
            EXPECT_FLOAT_EQ(doorSwitch->deactivateTimer, c.seconds - kStep);
        } else {
            expectOn(false);
            run(10, kStep);
            expectOn(false);
        }
    }
}

TEST_F(SwitchTest, AnUntimedSwitchHoldsTheDoorUntilTheCatDies) {
    loadWith(0);
    EXPECT_FALSE(doorSwitch->isTimedSwitch);
    pressE();
    expectOn(true);
    run(400, kStep);  // 25 s
    EXPECT_TRUE(doorSwitch->isActive);
    EXPECT_TRUE(door->isActive);
    EXPECT_FALSE(loop().isPlaying());  // only timed switches tick

    player->TakeDamage(player->playerCanvas->health);
    ASSERT_TRUE(player->isDead);
    run(1, kStep);
    expectOn(false);
    run(40, kStep);  // respawned at the switch: it has to be used again
    ASSERT_FALSE(player->isDead);
    EXPECT_FALSE(doorSwitch->isActive);
    pressE();
    expectOn(true);
}

TEST_F(SwitchTest, TheEKeyAwayFromTheSwitchDoesNothing) {
    loadWith(0);
    cat->setPosition({4, 0, 0});
    run(3, kStep);
    ASSERT_FALSE(player->isNearSwitch);
    pressE();
    expectOn(false);
}

}  // namespace
}  // namespace nl
