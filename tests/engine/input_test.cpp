// The gamepad, the device used last and spent presses, as the game reads them frame by frame;
// and the pad's lines in input scripts.
#include "engine/input/input.hpp"

#include <cmath>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "engine/app/script.hpp"

namespace nl {
namespace {

// What a frame shows of one pad direction: held, pressed, released.
struct Edge {
    // Held is the state in this frame, pressed and released the change since the frame before: a
    // push that just came reads {true, true, false}, one just let go {false, false, true}.
    bool held, pressed, released;
    bool operator==(const Edge&) const = default;
};
Edge edge(const Input& in, PadButton b) { return {in.held(b), in.pressed(b), in.released(b)}; }

// One Input runs through the whole table, so each row starts from what the rows before it left.
// The stick value 0.4 shows why the order matters: from rest it is no direction, but after 0.6 has
// pressed, the same 0.4 still holds. A thumb that trembles around half way gives no string of
// presses.
TEST(PadInput, TheStickAndTheDpadAreOneDirectionWithRoomForAShakyThumb) {
    struct Step {
        const char* what;
        // An empty optional sends no event, so that source stays as it was: in the row that adds
        // the d-pad the stick is still at 0.4.
        std::optional<float> stickX;
        std::optional<bool> dpadRight;
        Edge right;
    } steps[] = {
        {"a light push is no direction", 0.4f, {}, {false, false, false}},
        {"past half way it presses", 0.6f, {}, {true, true, false}},
        {"easing back a little holds", 0.4f, {}, {true, false, false}},
        {"the d-pad too changes nothing", {}, true, {true, false, false}},
        {"the stick lets go while the d-pad holds", 0.0f, {}, {true, false, false}},
        {"the d-pad lets go: released", {}, false, {false, false, true}},
        {"pushed the other way", -0.9f, {}, {false, false, false}},
    };
    Input in;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.stickX) in.padAxisEvent(PadAxis::LeftX, *s.stickX);
        if (s.dpadRight) in.padButtonEvent(PadButton::Right, *s.dpadRight);
        // The events must come before beginFrame, which turns what arrived into the edges of the
        // new frame.
        in.beginFrame();
        EXPECT_EQ(edge(in, PadButton::Right), s.right);
    }
    // The last row left the stick at -0.9. That Left is still held is what gives the unplugging
    // below something to let go of.
    EXPECT_TRUE(in.held(PadButton::Left));
    // Pulling the pad out lets go of everything it held.
    in.padConnected(PadLayout::Xbox);
    // A gets a frame of its own to go down in, so that the next one can show it released.
    in.padButtonEvent(PadButton::A, true);
    in.beginFrame();
    in.padDisconnected();
    in.beginFrame();
    EXPECT_EQ(edge(in, PadButton::Left), (Edge{false, false, true}));
    EXPECT_EQ(edge(in, PadButton::A), (Edge{false, false, true}));
    in.padAxisEvent(PadAxis::LeftX, std::nanf(""));  // a broken report is no push
    in.beginFrame();
    EXPECT_FALSE(in.held(PadButton::Left) || in.held(PadButton::Right));
}

// There is no beginFrame here: device and steeredLast follow each event as it comes. The rows
// build on each other; a lifted key reports Touch only because a finger came before it.
TEST(PadInput, TheDeviceUsedLastFollowsThePlayersHands) {
    Input in;
    struct Step {
        const char* what;
        std::function<void(Input&)> act;
        Device device;
        bool steered;
    } steps[] = {
        {"a desktop starts with keys", [](Input&) {}, Device::Keyboard, true},
        {"a finger on the screen",
         [](Input& i) {
             i.pointerEvent({PointerInput::Type::Press, 1, {}});
         },
         Device::Touch, false},
        {"a key lifted says nothing", [](Input& i) { i.keyEvent(Key::D, false); }, Device::Touch,
         false},
        {"a pad plugged in says nothing", [](Input& i) { i.padConnected(PadLayout::Nintendo); },
         Device::Touch, false},
        {"a pad button", [](Input& i) { i.padButtonEvent(PadButton::B, true); }, Device::Pad, true},
        {"a mouse click keeps the words",
         [](Input& i) {
             // Pointer 0 is the mouse, where the finger above was pointer 1. The click leaves the
             // device at Pad but ends the steering, so the two answers can differ.
             i.pointerEvent({PointerInput::Type::Press, 0, {}});
         },
         Device::Pad, false},
        {"a key", [](Input& i) { i.keyEvent(Key::Enter, true); }, Device::Keyboard, true},
        {"the stick pushed", [](Input& i) { i.padAxisEvent(PadAxis::LeftY, -1); }, Device::Pad,
         true},
        {"the last pad pulled out", [](Input& i) { i.padDisconnected(); }, Device::Keyboard, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(in);
        EXPECT_EQ(in.device(), s.device);
        EXPECT_EQ(in.steeredLast(), s.steered);
    }
    // The layout is still known after the pad has gone.
    EXPECT_EQ(in.padLayout(), PadLayout::Nintendo);
}

TEST(PadInput, ASpentPressIsGoneForTheRestOfTheFrameOnly) {
    Input in;
    in.keyEvent(Key::Space, true);
    in.padButtonEvent(PadButton::A, true);
    in.beginFrame();
    // Spending comes after beginFrame, since the press is only there to be taken once the frame
    // has begun.
    in.consume(Key::Space);
    in.consume(PadButton::A);
    EXPECT_FALSE(in.pressed(Key::Space) || in.pressed(PadButton::A));
    EXPECT_TRUE(in.held(Key::Space) && in.held(PadButton::A));  // still down
    // Spending hides the press alone. The key's release in the next frame is still reported.
    in.keyEvent(Key::Space, false);
    in.beginFrame();
    EXPECT_TRUE(in.released(Key::Space));
}

// Lines are parsed and written back. The text may come back fuller than it went in: a bare connect
// returns with xbox, the layout it falls back to.
TEST(PadScript, PadLinesParseAndFormatBack) {
    struct Case {
        const char* line;
        ScriptEvent::Type type;
        const char* back;  // null: refused
    } cases[] = {
        {"3 pad connect", ScriptEvent::Type::PadConnect, "3 pad connect xbox"},
        {"3 pad connect playstation", ScriptEvent::Type::PadConnect, "3 pad connect playstation"},
        {"4 pad disconnect", ScriptEvent::Type::PadDisconnect, "4 pad disconnect"},
        {"5 pad A down", ScriptEvent::Type::PadButton, "5 pad A down"},
        {"5 pad Start up", ScriptEvent::Type::PadButton, "5 pad Start up"},
        {"6 pad axis leftx -0.75", ScriptEvent::Type::PadAxis, "6 pad axis leftx -0.75"},
        {"6 pad axis lefty 1", ScriptEvent::Type::PadAxis, "6 pad axis lefty 1"},
        {"7 key down Enter", ScriptEvent::Type::Key, "7 key down Enter"},
        {"8 pad connect sega", ScriptEvent::Type::PadConnect, nullptr},
        {"8 pad Z down", ScriptEvent::Type::PadButton, nullptr},
        {"8 pad A sideways", ScriptEvent::Type::PadButton, nullptr},
        {"8 pad axis leftx 2", ScriptEvent::Type::PadAxis, nullptr},
        {"8 pad axis leftx nan", ScriptEvent::Type::PadAxis, nullptr},
        {"8 pad axis rightx 0.5", ScriptEvent::Type::PadAxis, nullptr},
        {"8 pad disconnect now", ScriptEvent::Type::PadDisconnect, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        auto events = parseScript(c.line, "t.input", error);
        // A refused line gives no events at all, so the row's type is not looked at. The error
        // must start with the script's name and line; rfind from position 0 is a test for a
        // prefix.
        if (!c.back) {
            EXPECT_FALSE(events);
            EXPECT_EQ(error.rfind("t.input:1: ", 0), 0u) << error;
            continue;
        }
        ASSERT_TRUE(events && events->size() == 1) << error;
        EXPECT_EQ((*events)[0].type, c.type);
        EXPECT_EQ(formatEvent((*events)[0]), c.back);
    }
}

}  // namespace
}  // namespace nl
