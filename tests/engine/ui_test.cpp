#include "engine/ui/ui.hpp"

#include <gtest/gtest.h>

#include "engine/app/script.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/store/save_store.hpp"
#include "support.hpp"

namespace nl {

// Records the pointer hooks and app notices it gets, as "label:what finger".
class PointerProbe : public Component {
  public:
    static inline std::vector<std::string> calls;
    std::string label = "p";
    bool hideOnPress = false;

    void note(const std::string& what) { calls.push_back(label + ":" + what); }
    void onPress(const PointerEvent& e) override {
        note("press " + std::to_string(e.finger));
        if (hideOnPress) object().setActive(false);
    }
    void onRelease(const PointerEvent& e) override { note("release " + std::to_string(e.finger)); }
    void onHoverEnter(const PointerEvent& e) override { note("enter " + std::to_string(e.finger)); }
    void onHoverExit(const PointerEvent& e) override { note("exit " + std::to_string(e.finger)); }
    void onAppPause(bool paused) override { note(paused ? "pause" : "resume"); }
    void onAppQuit() override { note("quit"); }
    void Clicked() { note("click"); }
};
NL_COMPONENT(PointerProbe) {
    r.field("label", &PointerProbe::label).field("hideOnPress", &PointerProbe::hideOnPress);
    r.method("Clicked", &PointerProbe::Clicked);
}

namespace {

using Calls = std::vector<std::string>;

// 1280 x 720 without a window. Run buttons bottom left, jump bottom right, a button with a
// label in the middle.
constexpr const char* kHud = R"({"objects": [
  {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
    {"name": "Left", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                    "offset": [20, -20], "size": [150, 150]}},
      {"type": "Image"}, {"type": "PointerProbe", "fields": {"label": "left"}}]},
    {"name": "Right", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                    "offset": [190, -20], "size": [150, 150]}},
      {"type": "Image"}, {"type": "PointerProbe", "fields": {"label": "right"}}]},
    {"name": "Jump", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                                    "offset": [-20, -20], "size": [150, 150]}},
      {"type": "Image"}, {"type": "PointerProbe", "fields": {"label": "jump"}}]},
    {"name": "Play", "components": [
      {"type": "UiRect", "fields": {"size": [300, 100]}},
      {"type": "Image"},
      {"type": "Button", "fields": {"onClick": [{"target": "HUD/Play", "component": "PointerProbe", "method": "Clicked"}]}},
      {"type": "PointerProbe", "fields": {"label": "play"}}],
     "children": [
      {"name": "Label", "components": [
        {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
        {"type": "Text", "fields": {"text": "Play", "align": "Center"}}]}]}]}]})";

constexpr Vec2 kLeft{95, 625}, kRight{265, 625}, kJump{1185, 625}, kPlay{640, 360},
    kEmpty{640, 100};

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PointerProbe::calls.clear();
        ASSERT_TRUE(engine.loadSceneFromText("hud", kHud, "hud.json"));
    }
    void press(int finger, Vec2 at) {
        engine.input().pointerEvent({PointerInput::Type::Press, finger, at});
    }
    void move(int finger, Vec2 at) {
        engine.input().pointerEvent({PointerInput::Type::Move, finger, at});
    }
    // Scripts release without a position: the finger comes up where it last was.
    void release(int finger) {
        engine.input().pointerEvent({PointerInput::Type::Release, finger, {}});
    }
    Calls step() {
        PointerProbe::calls.clear();
        engine.frame(1.0f / 60);
        return PointerProbe::calls;
    }

    test::QuietLog quiet;
    test::TempAssets assets;
    Engine engine;
    UiSystem& ui = engine.addService<UiSystem>(engine);
};

TEST_F(UiTest, EachFingerIsRoutedOnItsOwn) {
    // Finger 1 holds "left" while finger 2 taps "jump".
    press(1, kLeft);
    EXPECT_EQ(step(), (Calls{"left:enter 1", "left:press 1"}));
    press(2, kJump);
    EXPECT_EQ(step(), (Calls{"jump:enter 2", "jump:press 2"}));
    release(2);
    EXPECT_EQ(step(), (Calls{"jump:release 2", "jump:exit 2"}));
    EXPECT_EQ(step(), Calls{});  // left is still held: no news is good news

    // Sliding from "left" onto "right" leaves one and enters the other without a new press; the
    // release still goes to the control that was pressed, and the lifted finger leaves "right".
    move(1, kRight);
    EXPECT_EQ(step(), (Calls{"left:exit 1", "right:enter 1"}));
    release(1);
    EXPECT_EQ(step(), (Calls{"left:release 1", "right:exit 1"}));

    // Both fingers in one frame, in arrival order.
    press(3, kLeft);
    press(4, kRight);
    release(3);
    EXPECT_EQ(step(), (Calls{"left:enter 3", "left:press 3", "right:enter 4", "right:press 4",
                             "left:release 3", "left:exit 3"}));
}

TEST_F(UiTest, TheMouseHoversWithoutAButtonAndKeepsHoveringAfterARelease) {
    move(UiSystem::kMouseFinger, kLeft);
    EXPECT_EQ(step(), (Calls{"left:enter 0"}));
    press(0, kLeft);
    release(0);
    EXPECT_EQ(step(), (Calls{"left:press 0", "left:release 0"}));  // still over it
    move(0, kEmpty);
    EXPECT_EQ(step(), (Calls{"left:exit 0"}));
    move(0, kEmpty);
    EXPECT_EQ(step(), Calls{});
}

TEST_F(UiTest, AButtonClicksWhenReleasedOverItWhileInteractable) {
    auto* button = engine.find("HUD/Play")->getComponent<Button>();
    // The press lands on the button's label, which passes it on to the button.
    EXPECT_EQ(ui.hitAt(kPlay)->name(), "Label");
    EXPECT_EQ(ui.controlAt(kPlay)->name(), "Play");
    struct Case {
        const char* name;
        bool interactable;
        Vec2 releaseAt;
        bool clicks;
    } cases[] = {
        {"released over it", true, kPlay, true},
        {"released at another spot on it", true, {520, 330}, true},
        {"dragged off before the release", true, kEmpty, false},
        {"not interactable", false, kPlay, false},
    };
    for (const Case& c : cases) {
        button->interactable = c.interactable;
        press(5, kPlay);
        step();
        EXPECT_EQ(button->isPressed(), c.interactable) << c.name;
        move(5, c.releaseAt);
        release(5);
        Calls calls = step();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "play:click"), c.clicks ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "play:release 5"), 1) << c.name;
        EXPECT_FALSE(button->isPressed()) << c.name;
    }
}

TEST_F(UiTest, AControlHiddenWhilePressedGetsNoMoreHooksAndDoesNotStayPressed) {
    GameObject* play = engine.find("HUD/Play");
    play->getComponent<PointerProbe>()->hideOnPress = true;
    press(1, kPlay);
    EXPECT_EQ(step(), (Calls{"play:enter 1", "play:press 1"}));
    release(1);
    EXPECT_EQ(step(), Calls{});
    play->setActive(true);
    EXPECT_FALSE(play->getComponent<Button>()->isPressed());
}

TEST_F(UiTest, ThePointerGoesToTheTopmostShownControl) {
    ASSERT_TRUE(engine.loadSceneFromText("stack", R"({"objects": [
      {"name": "High", "components": [{"type": "Canvas", "fields": {"sortOrder": 5}}], "children": [
        {"name": "Glass", "components": [{"type": "UiRect", "fields": {"size": [200, 200], "raycastTarget": false}},
                                         {"type": "Image"}]},
        {"name": "Popup", "active": false, "components": [{"type": "UiRect", "fields": {"size": [200, 200]}},
                                                          {"type": "Image"}]}]},
      {"name": "Low", "components": [{"type": "Canvas"}, {"type": "PointerProbe"}], "children": [
        {"name": "Under", "components": [{"type": "UiRect", "fields": {"size": [400, 400]}}, {"type": "Image"}]},
        {"name": "Over", "components": [{"type": "UiRect", "fields": {"size": [100, 100]}}, {"type": "Image"}],
         "children": [{"name": "Icon", "components": [{"type": "UiRect", "fields": {"size": [20, 20]}},
                                                      {"type": "Image"}]}]}]}]})",
                                         "stack.json"));
    auto name = [&](Vec2 p) {
        GameObject* o = ui.controlAt(p);
        return o ? o->name() : std::string("none");
    };
    // The later sibling is on top; a child on its parent; a glass pane that takes no pointers
    // and a hidden popup let them through; the Canvas object itself is never a control.
    EXPECT_EQ(name({640, 360}), "Icon");
    EXPECT_EQ(name({600, 360}), "Over");
    EXPECT_EQ(name({480, 360}), "Under");
    EXPECT_EQ(name({100, 100}), "none");

    engine.find("High")->findChild("Popup")->setActive(true);
    EXPECT_EQ(name({640, 360}), "Popup");  // the higher canvas covers the lower one
    engine.find("High")->getComponent<Canvas>()->sortOrder = -1;
    EXPECT_EQ(name({640, 360}), "Icon");
}

// A window on a canvas of its own inside the HUD's stays above what the HUD lays out after it
// (a label added later), in the pointer routing as in the drawing, and takes taps as a panel.
TEST_F(UiTest, ACanvasInsideAnotherIsALayerAtItsOwnSortOrder) {
    ASSERT_TRUE(engine.loadSceneFromText("nested", R"({"objects": [
      {"name": "HUD", "components": [{"type": "Canvas", "fields": {"sortOrder": 10}}], "children": [
        {"name": "Menu", "components": [{"type": "Canvas", "fields": {"sortOrder": 10}},
                                        {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
                                        {"type": "Image"}], "children": [
          {"name": "Resume", "components": [{"type": "UiRect", "fields": {"size": [200, 80]}},
                                            {"type": "Image"}, {"type": "Button"}]}]},
        {"name": "Later", "components": [{"type": "UiRect", "fields": {"size": [300, 300]}},
                                         {"type": "Image"}, {"type": "PointerProbe"}]}]}]})",
                                         "nested.json"));
    auto name = [&](Vec2 p) {
        GameObject* o = ui.controlAt(p);
        return o ? o->name() : std::string("none");
    };
    const std::vector<GameObject*> layers = uiLayers(engine);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]->name(), "HUD");
    EXPECT_EQ(layers[1]->name(), "Menu");  // drawn after all of the HUD
    EXPECT_EQ(name({640, 360}), "Resume");
    EXPECT_EQ(name({500, 250}), "Menu");  // the panel itself takes the taps round its button
    // The menu keeps its place in the layout: anchored within the HUD, the whole screen.
    Rect r = engine.find("HUD/Menu")->getComponent<UiRect>()->screenRect();
    EXPECT_EQ(r.w, canvasSize(engine).x);
    engine.find("HUD/Menu")->setActive(false);
    EXPECT_EQ(name({640, 360}), "Later");
}

TEST_F(UiTest, ScriptedTapsFindTheCentreOfAShownControl) {
    ControlLocator locate = controlLocator();
    ASSERT_NE(locate, nullptr);
    EXPECT_EQ(locate(engine, "HUD/Jump"), kJump);
    EXPECT_EQ(locate(engine, "Play"), kPlay);
    EXPECT_EQ(locate(engine, "HUD/Nope"), std::nullopt);
    engine.find("HUD/Jump")->setActive(false);
    EXPECT_EQ(locate(engine, "HUD/Jump"), std::nullopt);
}

TEST_F(UiTest, AppNoticesReachShownAndKeptComponentsButNotHiddenOnes) {
    engine.keepAcrossLoads(engine.find("HUD/Jump"));
    engine.find("HUD/Right")->setActive(false);
    PointerProbe::calls.clear();
    engine.appPause(true);
    engine.appPause(false);
    engine.appQuit();
    EXPECT_EQ(PointerProbe::calls,
              (Calls{"left:pause", "jump:pause", "play:pause", "left:resume", "jump:resume",
                     "play:resume", "left:quit", "jump:quit", "play:quit"}));
}

// A save that cannot be written is said in the window once, for a few seconds, across the top,
// without taking the taps meant for what lies under it; a save that works shows nothing.
TEST_F(UiTest, ASaveThatCannotBeWrittenIsSaidOnceAcrossTheTop) {
    step();
    EXPECT_EQ(engine.find(UiSystem::kSaveNotice), nullptr);

    // A folder where the save file should be: nothing can be saved.
    char pattern[] = "/tmp/nl-ui-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    engine.setStore(SaveStore::open(pattern));
    ASSERT_TRUE(engine.store().cannotSave());
    step();
    GameObject* notice = engine.find(UiSystem::kSaveNotice);
    ASSERT_NE(notice, nullptr);
    const Text* words =
        engine.find(std::string(UiSystem::kSaveNotice) + "/Panel/Message")->getComponent<Text>();
    EXPECT_EQ(words->text, engine.store().cannotSaveWords());
    const Rect banner = engine.find(std::string(UiSystem::kSaveNotice) + "/Panel")
                            ->getComponent<UiRect>()
                            ->screenRect();
    EXPECT_EQ(banner.y, 0);
    EXPECT_EQ(banner.w, canvasSize(engine).x);
    EXPECT_EQ(ui.controlAt({kPlay.x, 20}), nullptr) << "the banner takes taps";

    const int frames = static_cast<int>(UiSystem::kSaveNoticeSeconds * 60) + 2;
    engine.time().timeScale = 0;  // a pause does not keep it up
    for (int i = 0; i < frames; ++i) step();
    EXPECT_FALSE(notice->activeSelf());
    engine.time().timeScale = 1;
    for (int i = 0; i < frames; ++i) step();
    EXPECT_FALSE(notice->activeSelf()) << "said once a run, not again";
    rmdir(pattern);
}

TEST(UiLayoutTest, AnchorsKeepControlsAtTheEdgesOnAnyAspect) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, offset, size;
        // Expected rectangle as a function of the canvas width (the height is always 720).
        Rect (*expected)(float w);
    } cases[] = {
        {"top left corner",
         {0, 0},
         {0, 0},
         {0, 0},
         {20, 20},
         {100, 50},
         [](float) {
             return Rect{20, 20, 100, 50};
         }},
        {"bottom right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-20, -20},
         {100, 50},
         [](float w) {
             return Rect{w - 120, 650, 100, 50};
         }},
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         [](float w) {
             return Rect{w / 2 - 100, 310, 200, 100};
         }},
        {"stretched with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -40},
         [](float w) {
             return Rect{20, 20, w - 40, 680};
         }},
        {"bar along the top",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 0},
         {0, 80},
         [](float w) {
             return Rect{0, 0, w, 80};
         }},
        {"bar along the bottom, pivot off centre",
         {0, 1},
         {1, 1},
         {0.25f, 1},
         {10, 0},
         {-20, 60},
         [](float w) {
             return Rect{15, 660, w - 20, 60};
         }},  // pivot at 1/4 + 10, a quarter of the width left of it
    };
    for (float width : {1280.0f, 960.0f}) {  // 16:9 and 4:3
        for (const Case& c : cases) {
            UiRect r;
            r.anchorMin = c.anchorMin;
            r.anchorMax = c.anchorMax;
            r.pivot = c.pivot;
            r.offset = c.offset;
            r.size = c.size;
            Rect got = r.rectIn({0, 0, width, 720});
            Rect want = c.expected(width);
            EXPECT_FLOAT_EQ(got.x, want.x) << c.name << " at width " << width;
            EXPECT_FLOAT_EQ(got.y, want.y) << c.name << " at width " << width;
            EXPECT_FLOAT_EQ(got.w, want.w) << c.name << " at width " << width;
            EXPECT_FLOAT_EQ(got.h, want.h) << c.name << " at width " << width;
        }
    }
}

TEST(UiLayoutTest, AChildIsAnchoredInsideItsParentsRectangle) {
    test::QuietLog quiet;
    Engine engine;
    ASSERT_TRUE(engine.loadSceneFromText("nest", R"({"objects": [
      {"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "UiRect", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1],
                                          "pivot": [1, 1], "offset": [-20, -20], "size": [400, 300]}}],
         "children": [{"name": "Holder", "children": [
           {"name": "Icon", "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
                                            "pivot": [0, 0], "offset": [10, 10], "size": [50, 50]}}]}]}]}]}]})",
                                         "nest.json"));
    Rect panel = engine.find("C/Panel")->getComponent<UiRect>()->screenRect();
    EXPECT_EQ(panel.x, 860);
    EXPECT_EQ(panel.y, 400);
    // A plain object in between (no UiRect) does not break the chain.
    Rect icon = engine.find("Panel/Holder/Icon")->getComponent<UiRect>()->screenRect();
    EXPECT_EQ(icon.x, 870);
    EXPECT_EQ(icon.y, 410);
    EXPECT_EQ(icon.w, 50);
}

TEST(InputTest, KeyEdgesLastOneFrame) {
    Input in;
    struct Frame {
        std::vector<bool> events;  // key A: down (true) / up (false), in order, before this frame
        bool held, pressed, released;
    } frames[] = {
        {{true}, true, true, false},
        {{}, true, false, false},
        {{true}, true, false, false},  // the OS repeating a held key is no new press
        {{false}, false, false, true},
        {{}, false, false, false},
        {{true, false}, false, true, true},  // a tap inside one frame still shows both edges
        {{}, false, false, false},
        {{false}, false, false, false},  // a stray release of a key that was up
    };
    int n = 0;
    for (const Frame& f : frames) {
        for (bool down : f.events) in.keyEvent(Key::A, down);
        in.beginFrame();
        EXPECT_EQ(in.held(Key::A), f.held) << "frame " << n;
        EXPECT_EQ(in.pressed(Key::A), f.pressed) << "frame " << n;
        EXPECT_EQ(in.released(Key::A), f.released) << "frame " << n;
        EXPECT_FALSE(in.held(Key::D)) << "frame " << n;
        ++n;
    }
}

}  // namespace
}  // namespace nl
