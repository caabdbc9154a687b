// The keyboard and pad focus on a small UI: which buttons it reaches, how it moves between them,
// how a window that opens takes it and gives it back, and when it stands aside for the game.
#include "engine/ui/focus.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"
#include "support.hpp"

namespace nl {

// Records clicks as labels; shows and hides the window.
class FocusProbe : public Component {
  public:
    static inline std::vector<std::string> clicks;
    void Clicked(std::string label) { clicks.push_back(label); }
    void Open(std::string) { engine().findIncludingHidden("UI/Window")->setActive(true); }
    void Shut(std::string label) {
        clicks.push_back(label);
        engine().findIncludingHidden("UI/Window")->setActive(false);
    }
};
NL_COMPONENT(FocusProbe) {
    r.method("Clicked", &FocusProbe::Clicked)
        .method("Open", &FocusProbe::Open)
        .method("Shut", &FocusProbe::Shut);
}

namespace {

// A button at a centre point of the 1280 x 720 screen.
std::string button(const std::string& name, float x, float y, const std::string& method = "Clicked",
                   const std::string& children = "") {
    return R"({"name": ")" + name + R"(", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "offset": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(], "size": [120, 60]}},
      {"type": "Image"},
      {"type": "Button", "fields": {"onClick": [{"target": "UI", "component": "FocusProbe",
        "method": ")" +
           method + R"(", "arg": ")" + name + R"("}]}}])" +
           (children.empty() ? "" : ", \"children\": [" + children + "]") + "}";
}

// Three in a row, one below the middle, a loose home button; a window over the middle of the
// screen (closed) with a close button, two answers and a tap-anywhere strip holding one button.
std::string scene() {
    return R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}, {"type": "FocusProbe"}],
      "children": [)" +
           button("One", 200, 150) + "," + button("Two", 640, 150) + "," +
           button("Three", 1080, 150, "Open") + "," + button("Below", 640, 600) + "," +
           R"({"name": "Window", "active": false, "components": [
              {"type": "UiRect", "fields": {"size": [700, 400]}}, {"type": "Image"}],
             "children": [)" +
           R"({"name": "Inside", "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0],
               "anchorMax": [1, 1], "size": [0, 0]}}], "children": [)" +
           button("Close", 640, 30, "Shut") + "," + button("Yes", 200, 250) + "," +
           button("No", 500, 250) + "," +
           button("Strip", 350, 350, "Clicked", button("InStrip", 125, 30)) + "]}]}," +
           button("HomeButton", 60, 690) + "]}]}";
}

class FocusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FocusProbe::clicks.clear();
        ASSERT_TRUE(engine.loadSceneFromText("ui", scene(), "ui.json"));
        frame();
    }
    void frame() { engine.frame(1.0f / 60); }
    void key(Key k) {
        engine.input().keyEvent(k, true);
        frame();
        engine.input().keyEvent(k, false);
        frame();
    }
    std::string focused() {
        GameObject* f = focus.focused();
        return f ? f->name() : "none";
    }
    std::vector<std::string> names(const std::vector<GameObject*>& list) {
        std::vector<std::string> out;
        for (GameObject* o : list) out.push_back(o->name());
        return out;
    }
    // Long enough for a window that just came to take a confirm.
    void settle() {
        for (int i = 0; i < 20; ++i) frame();
    }

    test::QuietLog quiet;
    test::TempAssets assets;
    Engine engine;
    UiSystem& ui = engine.addService<UiSystem>(engine);
    UiFocus& focus = engine.addService<UiFocus>(engine);
};

TEST_F(FocusTest, ArrowsMoveToTheNearestButtonAheadAndStopAtTheEdge) {
    using M = UiFocus::Move;
    struct Case {
        const char* from;
        M move;
        const char* to;
    } cases[] = {
        {"One", M::Right, "Two"},         {"Two", M::Right, "Three"},
        {"Three", M::Right, "Three"},     {"Two", M::Left, "One"},
        {"One", M::Left, "One"},          {"Two", M::Down, "Below"},
        {"One", M::Down, "HomeButton"},   {"Below", M::Up, "Two"},
        {"Below", M::Left, "HomeButton"}, {"HomeButton", M::Up, "One"},
        {"Below", M::Down, "Below"},  // far aside is not ahead
    };
    EXPECT_EQ(names(focus.scope()),
              (std::vector<std::string>{"One", "Two", "Three", "Below", "HomeButton"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(int(c.move)));
        focus.focus(engine.find(std::string("UI/") + c.from));
        EXPECT_TRUE(focus.step(c.move) == (std::string(c.from) != c.to));
        EXPECT_EQ(focused(), c.to);
    }
}

TEST_F(FocusTest, AWindowTakesTheFocusKeepsItAndGivesItBack) {
    EXPECT_EQ(focused(), "One");  // a scope's first button
    settle();
    key(Key::Right);
    key(Key::Right);
    key(Key::Enter);  // Three opens the window
    ASSERT_TRUE(engine.find("UI/Window"));
    // Its first button that is not a way out; the strip takes taps, the focus goes inside it;
    // the buttons under the window are out of reach, the loose home button drawn after it is in.
    EXPECT_EQ(focused(), "Yes");
    EXPECT_EQ(names(focus.scope()),
              (std::vector<std::string>{"Close", "Yes", "No", "InStrip", "HomeButton"}));
    key(Key::Enter);  // too soon after it opened: a key still hammered from before
    EXPECT_TRUE(FocusProbe::clicks.empty());
    settle();
    key(Key::Right);
    key(Key::Space);
    EXPECT_EQ(FocusProbe::clicks, (std::vector<std::string>{"No"}));
    key(Key::Up);
    EXPECT_EQ(focused(), "Close");
    key(Key::Up);  // nothing above inside the window: Two, outside it, is not reached
    EXPECT_EQ(focused(), "Close");
    // Escape takes the window's way out (its Close), whatever has the focus.
    key(Key::Down);
    key(Key::Escape);
    EXPECT_EQ(FocusProbe::clicks, (std::vector<std::string>{"No", "Close"}));
    EXPECT_FALSE(engine.find("UI/Window"));
    EXPECT_EQ(focused(), "One");  // back to the screen under it
    // With no window the way out is the home button.
    key(Key::Escape);
    EXPECT_EQ(FocusProbe::clicks.back(), "HomeButton");
}

TEST_F(FocusTest, APointerHidesTheRingAndTheNextKeyOnlyShowsIt) {
    settle();
    key(Key::Right);
    ASSERT_TRUE(focus.ring());
    EXPECT_EQ(focused(), "Two");
    engine.input().pointerEvent({PointerInput::Type::Press, 1, {10, 10}});
    engine.input().pointerEvent({PointerInput::Type::Release, 1, {10, 10}});
    frame();
    EXPECT_FALSE(focus.ring());
    key(Key::Enter);  // shows where the focus is, presses nothing
    EXPECT_TRUE(FocusProbe::clicks.empty());
    ASSERT_TRUE(focus.ring());
    key(Key::Enter);
    EXPECT_EQ(FocusProbe::clicks, (std::vector<std::string>{"Two"}));
    // The pad steers the same way.
    engine.input().padButtonEvent(PadButton::Left, true);
    frame();
    engine.input().padButtonEvent(PadButton::Left, false);
    engine.input().padButtonEvent(PadButton::A, true);
    frame();
    EXPECT_EQ(FocusProbe::clicks, (std::vector<std::string>{"Two", "One"}));
}

TEST_F(FocusTest, WhileTheGameTakesTheKeysTheFocusStandsAsideAndLeavesThemToIt) {
    settle();
    ASSERT_EQ(focused(), "One");
    for (int i = 0; i < 3; ++i) {
        focus.gameTakesKeys();
        engine.input().keyEvent(Key::Space, true);
        engine.input().keyEvent(Key::Right, true);
        frame();
        EXPECT_TRUE(engine.input().pressed(Key::Space));  // the game still sees its keys
        EXPECT_TRUE(engine.input().pressed(Key::Right));
        EXPECT_FALSE(focus.ring());
        engine.input().keyEvent(Key::Space, false);
        engine.input().keyEvent(Key::Right, false);
        focus.gameTakesKeys();
        frame();
    }
    EXPECT_TRUE(FocusProbe::clicks.empty());
    EXPECT_EQ(focused(), "One");
    // A key the focus used is spent: the game does not see it too.
    frame();
    frame();
    engine.input().keyEvent(Key::Right, true);
    frame();
    EXPECT_EQ(focused(), "Two");
    EXPECT_FALSE(engine.input().pressed(Key::Right));
}

}  // namespace
}  // namespace nl
