#include "engine/render/render.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/app/window_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"
#include "engine/render/sprite_atlas.hpp"
#include "engine/ui/ui.hpp"
#include "support.hpp"

namespace nl {

// Counts the calls an animation event makes.
class EventProbe : public Component {
  public:
    static inline std::vector<std::string> calls;
    void Note(std::string what) { calls.push_back(what); }
};
NL_COMPONENT(EventProbe) { r.method("Note", &EventProbe::Note); }

// Records the app's pause notices.
class PauseProbe : public Component {
  public:
    std::vector<std::string> calls;
    void onAppPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
};
NL_COMPONENT(PauseProbe) {}

namespace {

// A hidden software window of w x h pixels, the same pixels on every machine.
Renderer::WindowConfig hiddenWindow(int w, int h) {
    Renderer::WindowConfig config;
    config.width = w;
    config.height = h;
    config.hidden = true;
    config.software = true;
    config.vsync = false;
    config.resizable = false;
    return config;
}

using Params = std::map<std::string, bool>;

// Writes a w x h PNG in equal upright bands of the given colours (0xRRGGBB), left to right.
bool writeBandsPng(const std::filesystem::path& file, int w, int h,
                   std::initializer_list<Uint32> bands) {
    SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!png) return false;
    const int width = w / static_cast<int>(bands.size());
    int x = 0;
    for (Uint32 c : bands) {
        SDL_Rect band{x, 0, width, h};
        SDL_FillRect(png, &band, SDL_MapRGBA(png->format, c >> 16, (c >> 8) & 0xff, c & 0xff, 255));
        x += width;
    }
    const bool saved = IMG_SavePNG(png, file.c_str()) == 0;
    SDL_FreeSurface(png);
    return saved;
}

// A temporary asset folder holding one controller.
struct ControllerAssets {
    ControllerAssets(const std::string& name, const std::string& json) {
        std::filesystem::create_directories(assets.dir() / "animations");
        assets.write("animations/" + name + ".json", json);
    }
    test::TempAssets assets;
};

// An engine with one object carrying an Animator on `controller`, from the given asset folder.
struct AnimatedScene {
    explicit AnimatedScene(const std::string& controller, const std::string& extraChildren = "") {
        std::string scene = R"({"objects": [{"name": "Cat", "components": [
            {"type": "SpriteRenderer"}, {"type": "EventProbe"},
            {"type": "Animator", "fields": {"controller": ")" +
                            controller + R"("}}], "children": [{"name": "Leg"})" + extraChildren +
                            "]}]}";
        EXPECT_TRUE(engine.loadSceneFromText("s", scene, "s.json"));
        cat = engine.find("Cat");
        animator = cat->getComponent<Animator>();
    }
    void step(const Params& params = {}, float dt = 1.0f / 60) {
        for (auto& [k, v] : params) animator->SetBool(k, v);
        engine.frame(dt);
    }
    Engine engine;
    GameObject* cat = nullptr;
    Animator* animator = nullptr;
};

// The cat's own controller, as the levels use it, driven through the flag changes the cat makes.
TEST(Animator, CatControllerFollowsTheCatsParameters) {
    Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets");
    struct Case {
        const char* what;
        std::vector<Params> frames;  // parameters set before each frame
        const char* state;
    };
    const Params land{{"isJumping", false}, {"isFalling", false}, {"isHit", false}};
    const Case cases[] = {
        {"starts idle", {{}}, "Idle"},
        {"runs", {{{"isRunning", true}}}, "Run"},
        {"stops running", {{{"isRunning", true}}, {{"isRunning", false}}}, "Idle"},
        {"jumps", {{{"isRunning", true}}, {{"isJumping", true}}}, "Jump"},
        {"falls after the jump",
         {{{"isJumping", true}}, {{"isJumping", false}, {"isFalling", true}}},
         "Fall"},
        {"walks off an edge", {{{"isRunning", true}}, {{"isFalling", true}}}, "Fall"},
        {"air jump from a fall",
         {{{"isFalling", true}}, {{"isJumping", true}, {"isFalling", false}}},
         "Jump"},
        {"lands running", {{{"isRunning", true}, {"isJumping", true}}, land}, "Run"},
        {"lands standing", {{{"isFalling", true}}, land}, "Idle"},
        {"slides", {{{"isRunning", true}}, {{"isSliding", true}}}, "Slide"},
        {"slide ends while running",
         {{{"isSliding", true}}, {{"isSliding", false}, {"isRunning", true}}},
         "Run"},
        {"slide runs off an edge",
         {{{"isSliding", true}}, {{"isSliding", false}, {"isFalling", true}}},
         "Fall"},
        {"hit", {{{"isRunning", true}}, {{"isHit", true}, {"isRunning", false}}}, "Hit"},
        {"hit in the air", {{{"isJumping", true}}, {{"isHit", true}}}, "Hit"},
        {"hurt cat lands", {{{"isHit", true}}, land}, "Idle"},
        {"dies", {{{"isRunning", true}}, {{"isDead", true}}}, "Dead"},
        {"dies in the air", {{{"isJumping", true}}, {{"isDead", true}}}, "Dead"},
        {"stays dead while hurt and falling",
         {{{"isDead", true}, {"isHit", true}}, {{"isFalling", true}}, {}, {}},
         "Dead"},
        {"respawns",
         {{{"isDead", true}}, {{"isDead", false}, {"isFalling", false}, {"isJumping", false}}},
         "Idle"},
    };
    for (const Case& c : cases) {
        AnimatedScene s("cat");
        for (const Params& p : c.frames) s.step(p);
        EXPECT_EQ(s.animator->currentState(), c.state) << c.what;
    }
    Engine::setAssetDir("");
}

constexpr const char* kMachine = R"({
  "parameters": {"go": false, "fast": false},
  "initial": "A",
  "states": {
    "A": {"frames": ["a0", "a1"], "fps": 10, "parts": {"Leg": {"rotation": [[0, 0], [1, 40], [2, 0]]}}},
    "B": {"frames": ["b0"], "loop": false, "length": 0.5,
          "events": [{"time": 0.25, "component": "EventProbe", "method": "Note", "arg": "quarter"}]},
    "C": {"frames": ["c0"]},
    "D": {"frames": ["d0"]}
  },
  "transitions": [
    {"from": "A", "to": "C", "when": {"go": true, "fast": true}},
    {"from": "A", "to": "B", "when": {"go": true}},
    {"from": "Any", "to": "D", "when": {"fast": true}},
    {"from": "B", "to": "A", "afterEnd": true}
  ]})";

TEST(Animator, FirstMatchingTransitionWinsAndAnyNeverRestarts) {
    test::QuietLog quiet;
    ControllerAssets assets("m", kMachine);
    {
        AnimatedScene s("m");
        s.step({{"go", true}, {"fast", true}});
        EXPECT_EQ(s.animator->currentState(), "C");  // listed before A -> B
    }
    AnimatedScene s("m");
    s.step({{"fast", true}});
    ASSERT_EQ(s.animator->currentState(), "D");
    for (int i = 0; i < 30; ++i) s.step();
    EXPECT_EQ(s.animator->currentState(), "D");
    EXPECT_NEAR(s.animator->stateTime(), 30 / 60.0f,
                1e-4);  // "Any" kept matching, D never restarted
}

TEST(Animator, FramesPartsEventsAndTheEndOfAState) {
    test::QuietLog quiet;
    ControllerAssets assets("m", kMachine);
    EventProbe::calls.clear();
    AnimatedScene s("m");
    auto* sprite = s.cat->getComponent<SpriteRenderer>();
    GameObject* leg = s.cat->findChild("Leg");
    leg->setLocalRotation(10);  // its own pose, which the keys are offsets from
    s.step();
    EXPECT_EQ(sprite->sprite, "a0");
    s.step({}, 0.1f);
    EXPECT_EQ(sprite->sprite, "a1");
    s.step({}, 0.1f);
    EXPECT_EQ(sprite->sprite, "a0");  // loops
    // Bound at the first frame, before the test turned the leg: base 0, then the key's offset.
    EXPECT_NEAR(leg->localRotation(), 40 * (1 / 60.0f + 0.2f), 0.05f);

    s.step({{"go", true}});
    ASSERT_EQ(s.animator->currentState(), "B");
    EXPECT_EQ(sprite->sprite, "b0");
    EXPECT_FLOAT_EQ(leg->localRotation(), 0);  // B leaves the leg alone: back to its pose
    s.step({{"go", false}}, 0.1f);             // frames are capped at 0.1 s
    s.step({}, 0.1f);
    EXPECT_TRUE(EventProbe::calls.empty());
    s.step({}, 0.1f);
    EXPECT_EQ(EventProbe::calls, std::vector<std::string>{"quarter"});
    s.step({}, 0.1f);
    s.step({}, 0.1f);  // 0.5 s reached: the end lets B -> A through on the next frame
    s.step();
    EXPECT_EQ(s.animator->currentState(), "A");
    EXPECT_EQ(EventProbe::calls.size(), 1u);
}

TEST(Animator, StandsStillAtTimeScaleZeroButFollowsItsParameters) {
    test::QuietLog quiet;
    ControllerAssets assets("m", kMachine);
    AnimatedScene s("m");
    s.step();
    s.engine.time().timeScale = 0;
    for (int i = 0; i < 10; ++i) s.step();
    EXPECT_FLOAT_EQ(s.animator->stateTime(), 1 / 60.0f);
    EXPECT_EQ(s.cat->getComponent<SpriteRenderer>()->sprite, "a0");
    s.step({{"fast", true}});
    EXPECT_EQ(s.animator->currentState(), "D");
}

// The animator remembers what it looked up (its state, its parts, its renderer, that no
// transition matched): each of the things that can change behind its back still reaches it.
TEST(Animator, WhatItRemembersFollowsChangesMadeBehindItsBack) {
    test::QuietLog quiet;
    ControllerAssets assets("m", kMachine);
    AnimatedScene s("m");
    auto* sprite = s.cat->getComponent<SpriteRenderer>();
    for (int i = 0; i < 20; ++i) s.step();  // a long still spell in A with nothing set
    EXPECT_EQ(s.animator->currentState(), "A");
    sprite->sprite = "painted over";
    s.step();
    EXPECT_EQ(sprite->sprite, "a1") << "the frame is shown again";
    s.animator->SetBool("go", true);  // the same value again and again is no change...
    s.animator->SetBool("go", false);
    s.step();
    EXPECT_EQ(s.animator->currentState(), "A");
    s.step({{"go", true}});  // ...a new one is
    EXPECT_EQ(s.animator->currentState(), "B");
    // A state set straight on the animator (as a door jumps to the end of one) is followed.
    s.animator->m_state = "C";
    s.animator->m_stateTime = 0;
    s.step({{"go", false}});
    EXPECT_EQ(sprite->sprite, "c0");
    s.step({{"fast", true}});
    EXPECT_EQ(s.animator->currentState(), "D");
    // The renderer replaced: the new one gets the frames.
    s.cat->destroyComponent(sprite);
    auto* fresh = s.cat->addComponent<SpriteRenderer>();
    s.step();
    EXPECT_EQ(fresh->sprite, "d0");
    // A leg destroyed while its state moves it is left alone.
    s.step({{"fast", false}});
    s.animator->m_state = "A";
    s.engine.destroy(s.cat->findChild("Leg"));
    for (int i = 0; i < 3; ++i) s.step();
    EXPECT_EQ(s.animator->currentState(), "A");
}

// Every controller the game ships loads, starts in a state, and shows only sprites the
// manifest has (builtin ones aside).
TEST(Animator, EveryShippedControllerLoadsAndNamesKnownSprites) {
    test::QuietLog quiet;
    const std::filesystem::path assets = std::filesystem::path(NL_SOURCE_DIR) / "assets";
    Engine::setAssetDir(assets.string());
    std::ifstream manifestFile(assets / "sprites" / "sprites.json");
    std::stringstream manifest;
    manifest << manifestFile.rdbuf();
    int checked = 0;
    for (auto& entry : std::filesystem::directory_iterator(assets / "animations")) {
        if (entry.path().extension() != ".json") continue;
        std::string name = entry.path().stem().string();
        Log::clear();
        AnimatedScene s(name);
        EXPECT_NE(s.animator->currentState(), "")
            << name << ": " << (Log::lines().empty() ? "" : Log::lines()[0]);
        // Its frames, as the animator shows them, over a few seconds of every state it reaches.
        // Every 10 frames one parameter flips, round the list, so most states are visited.
        std::vector<std::string> params;
        for (auto& [p, v] : s.animator->m_params) params.push_back(p);
        for (int i = 0; i < 400; ++i) {
            Params flip;
            if (!params.empty() && i % 10 == 9) {
                const std::string& p = params[size_t(i / 10) % params.size()];
                flip[p] = !s.animator->GetBool(p);
            }
            s.step(flip, 1.0f / 30);
            const std::string& sprite = s.cat->getComponent<SpriteRenderer>()->sprite;
            if (sprite.empty() || sprite.rfind("builtin/", 0) == 0) continue;
            EXPECT_NE(manifest.str().find("\"" + sprite + "\""), std::string::npos)
                << name << ": " << sprite;
        }
        ++checked;
    }
    EXPECT_GE(checked, 3);
    Engine::setAssetDir("");
}

TEST(Animator, AControllerNamedAfterCreationIsLoadedOnTheNextFrame) {
    test::QuietLog quiet;
    ControllerAssets assets("m", kMachine);
    Engine engine;
    auto* a = engine.createObject("Made")->addComponent<Animator>();
    EXPECT_EQ(a->currentState(), "");
    a->controller = "m";
    engine.frame(1.0f / 60);
    EXPECT_EQ(a->currentState(), "A");
}

TEST(Animator, MissingOrBrokenControllerKeepsParametersAndNoState) {
    test::QuietLog quiet;
    ControllerAssets assets("broken", R"({"initial": "X", "states": {"A": {}}})");
    struct Case {
        const char* controller;
        const char* logged;
    };
    for (const Case c :
         {Case{"nowhere", "animations/nowhere.json"}, Case{"broken", "\"initial\" names no state"},
          Case{"../scenes/Main", "not a controller name"}}) {
        Log::clear();
        AnimatedScene s(c.controller);
        s.animator->SetBool("isRunning", true);
        s.step();
        EXPECT_EQ(s.animator->currentState(), "") << c.controller;
        EXPECT_TRUE(s.animator->GetBool("isRunning"));
        EXPECT_FALSE(s.animator->GetBool("isDead"));
        EXPECT_TRUE(Log::contains(c.logged)) << c.controller;
    }
}

// Parameters are found again by the address of the text that named them last; a text at the
// same address that now says something else must still find its own parameter, read or set.
TEST(Animator, ParametersAreFoundByTheirNameWhateverAddressNamesThem) {
    test::QuietLog quiet;
    ControllerAssets assets("m", kMachine);
    AnimatedScene s("m");
    char name[16] = "go";
    s.animator->SetBool(name, true);
    EXPECT_TRUE(s.animator->GetBool(name));
    std::strcpy(name, "fast");
    EXPECT_FALSE(s.animator->GetBool(name));  // not the "go" last read from here
    s.animator->SetBool(name, true);
    std::strcpy(name, "go");
    s.animator->SetBool(name, false);
    EXPECT_FALSE(s.animator->GetBool(name));
    EXPECT_TRUE(s.animator->GetBool("fast"));
    std::strcpy(name, "missing");
    EXPECT_FALSE(s.animator->GetBool(name));
    EXPECT_EQ(s.animator->m_params.count("missing"), 0u);  // reading makes no parameter
    EXPECT_EQ(s.animator->m_params.size(), 2u);
}

// ---------------------------------------------------------------- sorting layers

TEST(SpriteOrder, LayersThenOrderThenCreationAndHiddenNeverDrawn) {
    Engine engine;
    // Written in an order that matches none of the rules, so only the rules can sort them.
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
      {"name": "fx", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "s", "sortingLayer": "Effects"}}]},
      {"name": "hidden", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "s", "sortingLayer": "Hidden"}}]},
      {"name": "player2", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "s", "sortingLayer": "Player", "sortingOrder": 2}}]},
      {"name": "player1a", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "s", "sortingLayer": "Player", "sortingOrder": 1}}]},
      {"name": "player1b", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "s", "sortingLayer": "Player", "sortingOrder": 1}}]},
      {"name": "back", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "s", "sortingLayer": "Background", "sortingOrder": 50}}]},
      {"name": "unknown", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "s", "sortingLayer": "Nowhere"}}]},
      {"name": "noSprite", "components": [{"type": "SpriteRenderer"}]},
      {"name": "off", "active": false, "components": [{"type": "SpriteRenderer", "fields": {"sprite": "s"}}]},
      {"name": "disabled", "components": [{"type": "SpriteRenderer", "enabled": false, "fields": {"sprite": "s"}}]},
      {"name": "default", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "s"}}]}]})",
                                         "s.json"));
    auto names = [&] {
        std::vector<std::string> out;
        for (auto* s : spriteDrawOrder(engine)) out.push_back(s->object().name());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"back", "default", "player1a", "player1b",
                                                 "player2", "fx"}));

    // The cat leaving a level: its parts move to "Hidden" and drop out; a copy draws after its kin.
    engine.find("player1a")->getComponent<SpriteRenderer>()->sortingLayer = "Hidden";
    engine.instantiate(*engine.find("player1b"));
    EXPECT_EQ(names(), (std::vector<std::string>{"back", "default", "player1b", "player1b",
                                                 "player2", "fx"}));
    EXPECT_EQ(sortingLayerIndex("Hidden"), -1);
    EXPECT_LT(sortingLayerIndex("Background"), sortingLayerIndex("Effects"));
}

// ---------------------------------------------------------------- camera

TEST(Camera, FollowsItsTargetInsideTheBounds) {
    Engine engine;
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
      {"name": "Player"},
      {"name": "Cam", "components": [{"type": "Camera", "fields": {
          "target": "Player", "followOffset": [0, 1], "followSpeed": 0, "viewHeight": 9,
          "useBounds": true, "boundsMin": [-20, -5], "boundsMax": [20, 15]}}]}]})",
                                         "s.json"));
    GameObject* player = engine.find("Player");
    auto* cam = engine.find("Cam")->getComponent<Camera>();
    ASSERT_EQ(cam->viewSize(), Vec2(16, 9));  // 16:9 view, 9 high: 8 and 4.5 either side
    struct Case {
        Vec2 target;
        Vec2 centre;
    };
    for (Case c : {Case{{0, 0}, {0, 1}}, Case{{-30, 0}, {-12, 1}}, Case{{19, 0}, {12, 1}},
                   Case{{0, -10}, {0, -0.5f}}, Case{{5, 20}, {5, 10.5f}}}) {
        player->setPosition({c.target, 0});
        engine.frame(1.0f / 60);
        EXPECT_EQ(cam->object().position().xy(), c.centre) << c.target.x << "," << c.target.y;
    }
    // Bounds narrower than the view: the view sits on their middle.
    cam->boundsMin = {0, 0};
    cam->boundsMax = {10, 5};
    engine.frame(1.0f / 60);
    EXPECT_EQ(cam->object().position().xy(), Vec2(5, 2.5f));

    Vec2 screen = cam->worldToScreen({5 + 8, 2.5f + 4.5f});  // the view's top-right corner
    EXPECT_NEAR(screen.x, Renderer::kLogicalWidth, 1e-3);
    EXPECT_NEAR(screen.y, 0, 1e-3);
    Vec2 back = cam->screenToWorld({100, 600});
    EXPECT_NEAR(cam->worldToScreen(back).x, 100, 1e-3);
    EXPECT_NEAR(cam->worldToScreen(back).y, 600, 1e-3);
}

TEST(Camera, GlidesTowardsTheTargetAndHoldsAtTimeScaleZero) {
    Engine engine;
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
      {"name": "Player"},
      {"name": "Cam", "components": [{"type": "Camera", "fields": {"target": "Player", "followOffset": [0, 0], "followSpeed": 5}}]}]})",
                                         "s.json"));
    GameObject* cam = engine.find("Cam");
    engine.frame(1.0f / 60);  // the first frame snaps onto the target
    EXPECT_EQ(cam->position().xy(), Vec2(0, 0));
    engine.find("Player")->setPosition({10, 0, 0});
    engine.frame(0.1f);
    float x = cam->position().x;
    EXPECT_NEAR(x, 10 * (1 - std::exp(-0.5f)), 1e-3);
    engine.time().timeScale = 0;
    engine.frame(0.1f);
    EXPECT_FLOAT_EQ(cam->position().x, x);
}

TEST(Renderer, HeadlessCanvasIsTheLogicalScreen) {
    Engine engine;
    EXPECT_EQ(canvasSize(engine), Vec2(1280, 720));
    engine.addService<Renderer>(
        engine);  // installed but never opened: still draws nothing, harmlessly
    engine.frame(1.0f / 60);
    EXPECT_EQ(canvasSize(engine), Vec2(1280, 720));
}

// The layout is made for 1280 x 720; other shapes add room, never cut any, and the camera shows
// more world at the same scale. A view wider than the level stays on it.
TEST(Renderer, EveryScreenShapeAddsRoomAndTheCameraShowsMoreWorldInsideTheBounds) {
    struct Case {
        Vec2 pixels, canvas, view;
        float inset;                                        // safe-area margin at each side
    } cases[] = {{{1440, 1080}, {1280, 960}, {16, 12}, 0},  // 4:3
                 {{1920, 1080}, {1280, 720}, {16, 9}, 0},   // 16:9
                 {{2400, 1080}, {1600, 720}, {20, 9}, 60},  // 20:9
                 {{2520, 1080}, {1680, 720}, {21, 9}, 60},  // 21:9
                 {{1080, 2400}, {1280, 2844.444f}, {16, 35.5556f}, 0}};  // upright
    for (const Case& c : cases) {
        Engine engine;
        setScreenSize(engine, c.pixels);
        ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
          {"name": "Player", "position": [-39, 0]},
          {"name": "Cam", "components": [{"type": "Camera", "fields": {
              "target": "Player", "followOffset": [0, 0], "followSpeed": 0, "viewHeight": 9,
              "useBounds": true, "boundsMin": [-40, -20], "boundsMax": [40, 20]}}]}]})",
                                             "s.json"));
        engine.frame(1.0f / 60);
        const std::string shape =
            std::to_string(int(c.pixels.x)) + "x" + std::to_string(int(c.pixels.y));
        EXPECT_NEAR(canvasSize(engine).x, c.canvas.x, 0.01) << shape;
        EXPECT_NEAR(canvasSize(engine).y, c.canvas.y, 0.01) << shape;
        auto* cam = engine.find("Cam")->getComponent<Camera>();
        EXPECT_NEAR(cam->viewSize().x, c.view.x, 1e-3) << shape;
        EXPECT_NEAR(cam->viewSize().y, c.view.y, 1e-3) << shape;
        // The cat by the level's left end: the view's left edge stops at the bound, however
        // wide the view.
        EXPECT_NEAR(cam->object().position().x - c.view.x / 2, -40, 1e-3) << shape;
        // Screen and world meet at the canvas's edges.
        EXPECT_NEAR(cam->worldToScreen({-40, 0}).x, 0, 1e-2) << shape;
        EXPECT_NEAR(safeArea(engine).x, c.inset, 1e-3) << shape;
        EXPECT_NEAR(safeArea(engine).w, c.canvas.x - 2 * c.inset, 1e-2) << shape;
        EXPECT_EQ(isUpright(engine), c.pixels.y > c.pixels.x) << shape;
    }
}

// Where the device tells its insets (a notch, rounded corners, a home bar), they are the safe
// area, in canvas units, whatever the fixed margin would have been; told nothing again, the
// margin is back.
TEST(Renderer, TheDevicesOwnInsetsAreTheSafeArea) {
    struct Case {
        const char* what;
        Vec2 pixels;
        std::optional<ScreenInsets> insets;
        Rect safe;  // canvas units
    } cases[] = {
        {"20:9, no insets told: the margin", {2400, 1080}, std::nullopt, {60, 0, 1480, 720}},
        {"20:9, a notch on the left and a home bar",
         {2400, 1080},
         ScreenInsets{132, 0, 0, 63},
         {88, 0, 1512, 678}},
        {"20:9, a device with no notch", {2400, 1080}, ScreenInsets{}, {0, 0, 1600, 720}},
        {"16:9 with rounded corners both sides",
         {1920, 1080},
         ScreenInsets{48, 0, 48, 0},
         {32, 0, 1216, 720}},
        {"odd values count as 0 or stop at the middle",
         {1920, 1080},
         ScreenInsets{-5, NAN, 5000, 0},
         {0, 0, 640, 720}},
    };
    for (const Case& c : cases) {
        Engine engine;
        setScreenSize(engine, c.pixels);
        setScreenInsets(engine, c.insets);
        const Rect r = safeArea(engine);
        EXPECT_NEAR(r.x, c.safe.x, 0.01) << c.what;
        EXPECT_NEAR(r.y, c.safe.y, 0.01) << c.what;
        EXPECT_NEAR(r.w, c.safe.w, 0.01) << c.what;
        EXPECT_NEAR(r.h, c.safe.h, 0.01) << c.what;
    }
    Engine engine;
    setScreenSize(engine, {2400, 1080});
    setScreenInsets(engine, ScreenInsets{132, 0, 0, 0});
    setScreenInsets(engine, std::nullopt);
    EXPECT_NEAR(safeArea(engine).x, 60, 0.01);
}

// ---------------------------------------------------------------- the window's events

// SDL events as the window app gets them, fed straight in: no display needed.
class WindowInput : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(engine.loadSceneFromText(
            "s", R"({"objects": [{"name": "P", "components": [{"type": "PauseProbe"}]}]})",
            "s.json"));
        probe = engine.find("P")->getComponent<PauseProbe>();
    }
    void send(SDL_Event e) { events.handle(e, engine.frameCount()); }
    void key(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat;
        send(e);
    }
    void windowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        send(e);
    }
    void touch(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        send(e);
    }
    std::vector<std::string> recorded() const {
        std::vector<std::string> out;
        for (auto& e : events.recorded()) out.push_back(formatEvent(e));
        return out;
    }
    Engine engine;
    Renderer renderer{engine};  // never opened: the canvas is the window, 1280 x 720
    WindowEvents events{engine, renderer, true};
    PauseProbe* probe = nullptr;
};

TEST_F(WindowInput, KeysGiveEdgesOncePerPressAndRepeatsAreIgnored) {
    key(SDL_SCANCODE_D, true);
    engine.frame(1.0f / 60);
    EXPECT_TRUE(engine.input().pressed(Key::D));
    key(SDL_SCANCODE_D, true, true);  // the keyboard's auto-repeat
    key(SDL_SCANCODE_Q, true);        // not one of the game's keys
    engine.frame(1.0f / 60);
    EXPECT_FALSE(engine.input().pressed(Key::D));
    EXPECT_TRUE(engine.input().held(Key::D));
    key(SDL_SCANCODE_D, false);
    key(SDL_SCANCODE_SPACE, true);
    key(SDL_SCANCODE_SPACE, false);  // tapped within one frame: still seen
    engine.frame(1.0f / 60);
    EXPECT_TRUE(engine.input().released(Key::D));
    EXPECT_TRUE(engine.input().pressed(Key::Space));
    EXPECT_TRUE(engine.input().released(Key::Space));
    EXPECT_FALSE(engine.input().held(Key::Space));
    EXPECT_EQ(recorded(), (std::vector<std::string>{"0 key down D", "2 key up D",
                                                    "2 key down Space", "2 key up Space"}));
}

TEST_F(WindowInput, PadEventsAndEnterArriveAsTheGamesAndRecordAsScriptLines) {
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    added.cdevice.which = 99;  // no such device: told, and no pad counted
    send(added);
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    b.cbutton.state = SDL_PRESSED;
    send(b);
    b.cbutton.button = SDL_CONTROLLER_BUTTON_GUIDE;  // not one the game uses
    send(b);
    SDL_Event a{};
    a.type = SDL_CONTROLLERAXISMOTION;
    a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    a.caxis.value = -16384;
    send(a);
    a.caxis.value = -32768;  // a stick's stream within a frame records as its last
    send(a);
    a.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTX;  // not one the game uses
    send(a);
    key(SDL_SCANCODE_KP_ENTER, true);
    key(SDL_SCANCODE_RETURN, false);
    engine.frame(1.0f / 60);
    const Input& in = engine.input();
    EXPECT_TRUE(in.pressed(PadButton::A));
    EXPECT_TRUE(in.held(PadButton::Left));
    EXPECT_TRUE(in.pressed(Key::Enter) && in.released(Key::Enter));
    EXPECT_EQ(in.padsConnected(), 0);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"0 pad A down", "0 pad axis leftx -1",
                                                    "0 key down Enter", "0 key up Enter"}));
}

// A pad plugged in, played and pulled out, as SDL's game controller layer reports it: a
// virtual one in place of a device, of each make the game tells apart by its USB ids.
TEST_F(WindowInput, APadOfEachMakeIsPluggedInPlayedAndPulledOut) {
    test::QuietLog quiet;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    struct Make {
        Uint16 vendor, product;
        PadLayout layout;
    } makes[] = {{0x045e, 0x028e, PadLayout::Xbox},
                 {0x054c, 0x09cc, PadLayout::PlayStation},
                 {0x057e, 0x2009, PadLayout::Nintendo}};
    auto pump = [&] {
        SDL_PumpEvents();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) send(ev);
        engine.frame(1.0f / 60);
    };
    for (const Make& m : makes) {
        SCOPED_TRACE(padLayoutName(m.layout));
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.vendor_id = m.vendor;
        d.product_id = m.product;
        d.name = "test pad";
        const int index = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(index, 0) << SDL_GetError();
        pump();
        EXPECT_EQ(engine.input().padsConnected(), 1);
        SDL_Joystick* j = SDL_JoystickOpen(index);
        ASSERT_TRUE(j);
        SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
        pump();
        EXPECT_TRUE(engine.input().pressed(PadButton::A));
        EXPECT_EQ(engine.input().device(), Device::Pad);
        EXPECT_EQ(engine.input().padLayout(), m.layout);
        SDL_JoystickClose(j);
        SDL_JoystickDetachVirtual(index);
        pump();
        EXPECT_EQ(engine.input().padsConnected(), 0);
        EXPECT_TRUE(engine.input().released(PadButton::A));  // nothing stays held
    }
    // A recording plays the same pads back.
    EXPECT_EQ(recorded(),
              (std::vector<std::string>{
                  "0 pad connect xbox", "1 pad A down", "2 pad A up", "2 pad disconnect",
                  "3 pad connect playstation", "4 pad A down", "5 pad A up", "5 pad disconnect",
                  "6 pad connect nintendo", "7 pad A down", "8 pad A up", "8 pad disconnect"}));
}

TEST_F(WindowInput, TouchesGetSmallFingerNumbersInCanvasUnits) {
    touch(SDL_FINGERDOWN, 7001, 0.5f, 0.5f);
    touch(SDL_FINGERDOWN, 7002, 0.25f, 1.0f);
    touch(SDL_FINGERMOTION, 7001, 0.75f, 0.5f);
    touch(SDL_FINGERMOTION, 7001, 1.0f, 0.5f);  // moves of one frame record as the last
    touch(SDL_FINGERUP, 7001, 1.0f, 0.5f);
    touch(SDL_FINGERDOWN, 7003, 0.0f, 0.0f);  // takes the freed number 1
    touch(SDL_FINGERUP, 9999, 0.0f, 0.0f);    // never went down: nothing
    engine.frame(1.0f / 60);
    EXPECT_EQ(recorded(),
              (std::vector<std::string>{"0 press 1 640 360", "0 press 2 320 720",
                                        "0 move 1 1280 360", "0 release 1", "0 press 1 0 0"}));
    const auto& pointers = engine.input().pointers();
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers.at(1).position, Vec2(0, 0));
    EXPECT_EQ(pointers.at(2).position, Vec2(320, 720));
}

TEST_F(WindowInput, ThePauseNoticeComesOnceWhileAnyReasonHolds) {
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_RESTORED);  // still without focus: still paused
    EXPECT_EQ(probe->calls, std::vector<std::string>{"pause"});
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"pause", "resume"}));
    SDL_Event bg{};
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    send(bg);
    bg.type = SDL_APP_DIDENTERFOREGROUND;
    send(bg);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"pause", "resume", "pause", "resume"}));
    EXPECT_FALSE(events.closed());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    send(quit);
    EXPECT_TRUE(events.closed());
    EXPECT_EQ(recorded(), (std::vector<std::string>{"0 app pause", "0 app resume", "0 app pause",
                                                    "0 app resume"}));
}

// ---------------------------------------------------------------- drawing in a hidden window

// A software renderer in a hidden window of the given size, for reading back what one frame
// drew. Skips the test without a display.
class Drawn : public ::testing::Test {
  protected:
    bool open(int w, int h) {
        if (!std::getenv("DISPLAY")) return false;
        renderer = &engine.addService<Renderer>(engine);
        return renderer->open(hiddenWindow(w, h));
    }
    // Draws one frame and reads its pixels back as 0xRRGGBB.
    void drawFrame() {
        engine.frame(1.0f / 60);
        renderer->draw();
        Vec2 size = renderer->outputSize();
        width = int(size.x);
        pixels.assign(size_t(width) * size_t(size.y), 0);
        SDL_RenderReadPixels(renderer->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGB888,
                             pixels.data(), width * 4);
    }
    Uint32 at(int x, int y) const {
        return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xffffff;
    }
    Engine engine;
    Renderer* renderer = nullptr;
    std::vector<Uint32> pixels;
    int width = 0;
};

// Drawn in software, an opaque picture takes the window's own layout, so a copy scaled to fill
// the window goes straight onto it (in any other layout SDL scales it into a scratch picture of
// the drawn size first, megabytes a frame); a picture with any see-through pixel stays ARGB.
TEST_F(Drawn, OpaquePicturesTakeTheWindowsLayoutAndDrawTheSameColours) {
    if (!open(1280, 720)) GTEST_SKIP() << "no DISPLAY";
    SDL_Renderer* sdl = renderer->sdlRenderer();
    Uint32 screen = SDL_GetWindowSurface(renderer->window())->format->format;
    auto picture = [](Uint8 alpha) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 36, 32, SDL_PIXELFORMAT_ABGR8888);
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                    SDL_MapRGBA(s->format, x < 32 ? 200 : 20, 90, x < 32 ? 30 : 220,
                                x == 63 && y == 35 ? alpha : 255);
        return s;
    };
    for (Uint8 corner : {Uint8(255), Uint8(254)}) {
        SDL_Surface* s = picture(corner);
        bool opaque = false;
        SDL_Texture* t = textureFrom(sdl, s, &opaque);
        SDL_FreeSurface(s);
        ASSERT_TRUE(t);
        EXPECT_EQ(opaque, corner == 255);
        Uint32 format = 0;
        SDL_QueryTexture(t, &format, nullptr, nullptr, nullptr);
        if (corner == 255 && !SDL_ISPIXELFORMAT_ALPHA(screen))
            EXPECT_EQ(format, screen) << SDL_GetPixelFormatName(format);
        else
            EXPECT_EQ(format, Uint32(SDL_PIXELFORMAT_ARGB8888)) << SDL_GetPixelFormatName(format);
        // Scaled to the whole window: the same colours either way.
        SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(sdl, t, nullptr, nullptr);
        Uint32 px[2] = {0, 0};
        SDL_Rect left{100, 360, 1, 1}, right{1100, 360, 1, 1};
        SDL_RenderReadPixels(sdl, &left, SDL_PIXELFORMAT_RGB888, &px[0], 4);
        SDL_RenderReadPixels(sdl, &right, SDL_PIXELFORMAT_RGB888, &px[1], 4);
        EXPECT_EQ(px[0] & 0xffffff, 0xc85a1eu);
        EXPECT_EQ(px[1] & 0xffffff, 0x145adcu);
        SDL_DestroyTexture(t);
    }
}

TEST_F(Drawn, MissingSpritesAndImagesShowAPlaceholderAndSayWhich) {
    test::QuietLog quiet;
    test::TempAssets assets;
    std::filesystem::create_directories(assets.dir() / "sprites");
    assets.write("sprites/sprites.json", R"({"pixelsPerUnit": 64, "sprites": {
        "gone": {"file": "gone.png", "w": 64, "h": 64, "pivot": [0.5, 0.5]},
        "outside": {"file": "../scenes/x.png", "w": 64, "h": 64, "pivot": [0.5, 0.5]}}})");
    if (!open(1280, 720)) GTEST_SKIP() << "no DISPLAY";
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "fields": {"background": [0, 0, 0]}}]},
      {"name": "A", "position": [-4, 0], "scale": 2, "components": [{"type": "SpriteRenderer", "fields": {"sprite": "gone"}}]},
      {"name": "B", "position": [0, 0], "scale": 2, "components": [{"type": "SpriteRenderer", "fields": {"sprite": "unlisted"}}]},
      {"name": "C", "position": [4, 0], "scale": 2, "components": [{"type": "SpriteRenderer", "fields": {"sprite": "outside"}}]}]})",
                                         "s.json"));
    drawFrame();
    EXPECT_TRUE(Log::contains("gone.png cannot be loaded"));
    EXPECT_TRUE(Log::contains("Sprite \"unlisted\" is not in assets/sprites/sprites.json"));
    EXPECT_TRUE(Log::contains("\"../scenes/x.png\" would lie outside assets/sprites"));
    // Each shows the magenta checker where it stands.
    for (int x : {640 - 256, 640, 640 + 256}) {
        int lit = 0;
        for (int dx = -60; dx < 60; dx += 4) lit += at(x + dx, 360 + dx / 2) == 0xe600e6;
        EXPECT_GT(lit, 5) << x;
    }
}

// A negative x scale mirrors a UI object and all below it about its pivot, sprites flipped;
// two mirrors cancel out, leaving a shift.
TEST_F(Drawn, ANegativeXScaleMirrorsUiImagesAboutTheirPivot) {
    test::QuietLog quiet;
    test::TempAssets assets;
    std::filesystem::create_directories(assets.dir() / "sprites");
    // Left half red, right half blue.
    ASSERT_TRUE(writeBandsPng(assets.dir() / "sprites" / "halves.png", 4, 2, {0xff0000, 0x0000ff}));
    assets.write("sprites/sprites.json", R"({"pixelsPerUnit": 64, "sprites": {
        "halves": {"file": "halves.png", "w": 4, "h": 2, "pivot": [0.5, 0.5]}}})");
    if (!open(1280, 720)) GTEST_SKIP() << "no DISPLAY";
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "fields": {"background": [0, 0, 0]}}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Plain", "components": [{"type": "UiRect", "fields": {"offset": [0, -200], "size": [200, 100]}},
                                         {"type": "Image", "fields": {"sprite": "halves"}}]},
        {"name": "Mirrored", "scale": [-1, 1], "components": [{"type": "UiRect", "fields": {"offset": [-300, 0], "size": [200, 100]}}],
         "children": [
          {"name": "Sprite", "components": [{"type": "UiRect", "fields": {"size": [200, 100]}},
                                            {"type": "Image", "fields": {"sprite": "halves"}}]},
          {"name": "Dot", "components": [{"type": "UiRect", "fields": {"offset": [-80, 0], "size": [20, 20]}},
                                         {"type": "Image", "fields": {"color": [0, 1, 0, 1]}}]}]},
        {"name": "Twice", "scale": [-1, 1], "components": [{"type": "UiRect", "fields": {"offset": [300, 0], "size": [200, 100]}}],
         "children": [
          {"name": "Inner", "scale": [-1, 1], "components": [{"type": "UiRect", "fields": {"offset": [40, 0], "size": [200, 100]}},
                                                             {"type": "Image", "fields": {"sprite": "halves"}}]}]}]}]})",
                                         "s.json"));
    drawFrame();
    const Uint32 red = 0xff0000, blue = 0x0000ff, green = 0x00ff00;
    EXPECT_EQ(at(590, 160), red);  // unmirrored: red on the left
    EXPECT_EQ(at(690, 160), blue);
    // Mirrored about x 340: blue on the left, and the dot from 260 moves to 420.
    EXPECT_EQ(at(290, 360), blue);
    EXPECT_EQ(at(390, 360), red);
    EXPECT_EQ(at(420, 360), green);
    EXPECT_EQ(at(260, 360), blue);
    // Mirrored twice: the right way round again, at 980 reflected about 940 to 900.
    EXPECT_EQ(at(850, 360), red);
    EXPECT_EQ(at(950, 360), blue);
    EXPECT_EQ(at(1010, 360), 0u);
}

// A backdrop layer covers the view's height, repeats sideways and scrolls by its share of the
// camera's travel.
TEST_F(Drawn, BackgroundLayersTileAndScrollByTheirParallax) {
    test::QuietLog quiet;
    test::TempAssets assets;
    std::filesystem::create_directories(assets.dir() / "sprites");
    // Left half red, right half blue: at the view's 720 pixels it is 1440 wide (and the
    // smoothing between the halves stays within a texel, about 22 pixels).
    ASSERT_TRUE(
        writeBandsPng(assets.dir() / "sprites" / "halves.png", 64, 32, {0xff0000, 0x0000ff}));
    ASSERT_TRUE(writeBandsPng(assets.dir() / "sprites" / "sky.png", 64, 64, {0x00ff00}));
    assets.write("sprites/sprites.json", R"({"pixelsPerUnit": 64, "sprites": {
        "halves": {"file": "halves.png", "w": 64, "h": 32, "pivot": [0.5, 0.5]},
        "sky": {"file": "sky.png", "w": 64, "h": 64, "pivot": [0.5, 0.5]}}})");
    if (!open(1280, 720)) GTEST_SKIP() << "no DISPLAY";
    const Uint32 red = 0xff0000, blue = 0x0000ff, green = 0x00ff00;
    struct Case {
        float cameraX;  // 11.25 units is the view's height, 720 pixels
        Uint32 at100, at500, at1200;
    } cases[] = {
        {0, red, red, blue},
        {11.25f, red, blue, red},    // the camera 720 pixels right: the layer 360 left...
        {-11.25f, blue, red, blue},  // ...or right, and the copies join round it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameraX);
        ASSERT_TRUE(engine.loadSceneFromText(
            "s",
            R"({"objects": [
          {"name": "Cam", "position": [)" +
                std::to_string(c.cameraX) + R"(, 0], "components": [{"type": "Camera", "fields": {
            "background": [0, 0, 0], "backgroundLayers": ["halves"], "backgroundParallax": [0.5]}}]}]})",
            "s.json"));
        drawFrame();
        EXPECT_EQ(at(100, 360), c.at100);
        EXPECT_EQ(at(500, 360), c.at500);
        EXPECT_EQ(at(1200, 360), c.at1200);
    }
    // Over a sky twice its height, the layer keeps the sky's scale and stands on the bottom.
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "fields": {"background": [0, 0, 0],
        "backgroundSprite": "sky", "backgroundLayers": ["halves"], "backgroundParallax": [0.5]}}]}]})",
                                         "s.json"));
    drawFrame();
    EXPECT_EQ(at(100, 100), green);
    EXPECT_EQ(at(100, 600), red);
    EXPECT_EQ(at(500, 600), blue);  // 720 wide at that scale: its blue half from 360
    EXPECT_EQ(at(800, 600), red);   // and the next copy from 720
}

// Ground built as the levels build it (a wall, a top row of tiles over fill rows, a corner
// piece beside them, pieces reaching past the window's edges) shows no line of the background
// between its tiles or pieces at any window size, scale or camera position: every pixel inside
// the ground is ground.
TEST(DrawnGround, TilesMeetWithoutSeamsAtEveryScale) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    test::QuietLog quiet;
    test::TempAssets assets;
    std::filesystem::create_directories(assets.dir() / "sprites");
    ASSERT_TRUE(writeBandsPng(assets.dir() / "sprites" / "tile.png", 64, 64, {0x00c800}));
    assets.write("sprites/sprites.json", R"({"pixelsPerUnit": 64, "sprites": {
        "tile": {"file": "tile.png", "w": 64, "h": 64, "pivot": [0.5, 0.5]}}})");
    // x, y (centre), width, height in world units.
    struct Piece {
        float x, y, w, h;
    };
    const Piece pieces[] = {
        {-2.25f, 0, 1.5f, 12},     // a wall past the top and the bottom of the view
        {4.75f, -0.5f, 12.5f, 1},  // the top row
        {4.75f, -2, 12.5f, 2},     // fill below it
        {4.75f, -4, 12.5f, 2},     // more, past the bottom of the view
        {11.5f, -0.5f, 1, 1},      // the corner piece
        {11.5f, -3, 1, 4},         // and its fill
        {-12.25f, -2, 18.5f, 4},   // ground reaching far past the left edge
    };
    std::string objects;
    for (const Piece& p : pieces) {
        if (!objects.empty()) objects += ",";
        std::ostringstream o;
        o << R"({"name": "P", "position": [)" << p.x << ", " << p.y
          << R"(], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "tile", "size": [)"
          << p.w << ", " << p.h << R"(], "tiled": true}}]})";
        objects += o.str();
    }
    auto inGround = [&](float x, float y) {
        for (const Piece& p : pieces)
            if (std::fabs(x - p.x) < p.w / 2 && std::fabs(y - p.y) < p.h / 2) return true;
        return false;
    };
    const Uint32 background = 0xff00ff;
    int frames = 0;
    // 112.5 and 135 pixels a unit, a tablet's 4:3, and the 1280 x 720 layout's own 90.
    for (Vec2 size :
         {Vec2{1600, 900}, Vec2{2400, 1080}, Vec2{1366, 768}, Vec2{1440, 1080}, Vec2{1280, 720}}) {
        Engine engine;
        Renderer& renderer = engine.addService<Renderer>(engine);
        ASSERT_TRUE(renderer.open(hiddenWindow(int(size.x), int(size.y))));
        const int width = int(size.x), h = int(size.y);
        std::vector<Uint32> pixels(size_t(width) * size_t(h));
        auto at = [&](int x, int y) {
            return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xffffff;
        };
        for (float cam = 6.5f; cam < 7.5f; cam += 1.0f / 27) {
            SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << ", camera at " << cam);
            std::ostringstream scene;
            scene << R"({"objects": [{"name": "Cam", "position": [)" << cam
                  << R"(, 0.37], "components": [{"type": "Camera", "fields": {"viewHeight": 8,
                  "background": [1, 0, 1]}}]}, )"
                  << objects << "]}";
            ASSERT_TRUE(engine.loadSceneFromText("s", scene.str(), "s.json"));
            // 8 units high on the 1280 x 720 layout; a taller shape shows more.
            const float unit = size.y / engine.find("Cam")->getComponent<Camera>()->viewSize().y;
            engine.frame(1.0f / 60);
            renderer.draw();
            SDL_RenderReadPixels(renderer.sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGB888,
                                 pixels.data(), width * 4);
            ++frames;
            int seams = 0, firstX = -1, firstY = -1;
            // Pixels whose whole square lies inside the ground, a pixel clear of its outline.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < width; ++x) {
                    const float wx = cam + (x + 0.5f - width / 2.0f) / unit,
                                wy = 0.37f - (y + 0.5f - h / 2.0f) / unit, m = 1.5f / unit;
                    if (at(x, y) != background || !inGround(wx - m, wy) || !inGround(wx + m, wy) ||
                        !inGround(wx, wy - m) || !inGround(wx, wy + m))
                        continue;
                    if (seams++ == 0) firstX = x, firstY = y;
                }
            EXPECT_EQ(seams, 0) << "background shows through the ground, first at " << firstX
                                << ", " << firstY;
            if (seams) break;
        }
    }
    EXPECT_GT(frames, 100);
}

TEST_F(Drawn, AWiderWindowWidensTheCanvasAndShowsMoreWorld) {
    Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets");
    test::QuietLog quiet;
    bool opened = open(1600, 720);
    if (!opened) {
        Engine::setAssetDir("");
        GTEST_SKIP() << "no DISPLAY";
    }
    ASSERT_TRUE(engine.loadSceneNow("Demo"));
    drawFrame();
    EXPECT_EQ(canvasSize(engine), Vec2(1600, 720));
    // No bars: the world runs to both edges at the same scale, showing more of it.
    EXPECT_EQ(at(100, 360), 0x73b3f2u);
    EXPECT_EQ(at(1500, 360), 0x73b3f2u);
    EXPECT_EQ(at(800, 360), 0x73b3f2u);
    EXPECT_FLOAT_EQ(engine.find("Main Camera")->getComponent<Camera>()->viewSize().x,
                    engine.find("Main Camera")->getComponent<Camera>()->viewSize().y * 1600 / 720);
    // The play button is anchored to the top-right corner of the whole window.
    Rect play = engine.find("Canvas/PlayButton")->getComponent<UiRect>()->screenRect();
    EXPECT_FLOAT_EQ(play.x + play.w, 1600 - 40);
    EXPECT_NE(at(1500, 140), 0u);
    Engine::setAssetDir("");
}

// Level 1 on the wide phones: the world runs to both edges, no bars.
TEST(DrawnLevel, LevelOneFillsTheWidthOfWidePhones) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets");
    for (Vec2 size : {Vec2{2400, 1080}, Vec2{2520, 1080}}) {
        test::QuietLog quiet;
        Engine engine;
        installSystems(engine, SystemEnv{true});
        auto* renderer = engine.service<Renderer>();
        ASSERT_TRUE(renderer);
        ASSERT_TRUE(renderer->open(hiddenWindow(int(size.x), int(size.y))));
        ASSERT_TRUE(engine.loadSceneNow("1"));
        for (int i = 0; i < 3; ++i) engine.frame(1.0f / 60);
        renderer->draw();
        const int w = int(size.x), h = int(size.y);
        std::vector<Uint32> pixels(size_t(w) * size_t(h));
        SDL_RenderReadPixels(renderer->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGB888,
                             pixels.data(), w * 4);
        // Down both edge columns every pixel is world or UI: none is the black of a bar.
        int black = 0;
        for (int x : {0, 3, w - 4, w - 1})
            for (int y = 0; y < h; y += 8) black += (pixels[size_t(y) * w + x] & 0xffffff) == 0;
        EXPECT_EQ(black, 0) << w << "x" << h;
        engine.clear();
    }
    Engine::setAssetDir("");
}

// ---------------------------------------------------------------- the window, for real

// Runs the game binary in window mode on the demo scene and reads its screenshot back.
class DemoPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: window pictures need X (scripts/test starts Xvfb)";
        dir = std::filesystem::temp_directory_path() / ("nl-render-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty() && !std::getenv("NL_KEEP_PICTURES")) std::filesystem::remove_all(dir);
    }
    // Frame N of the demo, with finger 1 held on the jump button; null when it did not run.
    SDL_Surface* shoot(int frames, const std::string& name, const std::string& extra = "") {
        std::string script = (dir / "hold.input").string();
        std::ofstream(script) << "# hold the jump button down\n0 press 1 1140 635\n";
        std::string png = (dir / (name + ".png")).string();
        // The software renderer: its pixels are the same on every machine, with or without a GPU.
        // Leak checks are off for the window child: the X server's GL driver leaks a few bytes at
        // exit from a library it has already unloaded, so no suppression can name it.
        std::string cmd = std::string(
                              "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" "
                              "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 '") +
                          NL_BINARY + "' --scene Demo --store '" + (dir / "store.db").string() +
                          "' --input '" + script + "' --frames " + std::to_string(frames) +
                          " --screenshot '" + png + "' " + extra + " > '" +
                          (dir / (name + ".log")).string() + "' 2>&1";
        int rc = std::system(cmd.c_str());
        EXPECT_EQ(rc, 0) << cmd;
        SDL_Surface* loaded = IMG_Load(png.c_str());
        if (!loaded) return nullptr;
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        surfaces.emplace_back(rgb, SDL_FreeSurface);
        return rgb;
    }
    struct Rgb {
        int r, g, b;
    };
    static Rgb at(SDL_Surface* s, int x, int y) {
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 3;
        return {p[0], p[1], p[2]};
    }
    static bool near(Rgb a, Rgb b, int tolerance = 6) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    std::filesystem::path dir;
    std::vector<std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>> surfaces;
};

TEST_F(DemoPicture, ShowsTheDemoAsDrawnAndNothingHidden) {
    SDL_Surface* before = shoot(10, "frame10");
    SDL_Surface* after = shoot(60, "frame60", "--record '" + (dir / "played.input").string() + "'");
    ASSERT_TRUE(before && after);
    ASSERT_EQ(after->w, 1280);
    ASSERT_EQ(after->h, 720);
    const Rgb sky{115, 179, 242}, magenta{255, 0, 255};

    for (SDL_Surface* s : {before, after}) {
        // The hidden layer and the hidden UI image are pure magenta: not one pixel of it.
        int magentaPixels = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) magentaPixels += near(at(s, x, y), magenta, 0);
        EXPECT_EQ(magentaPixels, 0);
        EXPECT_TRUE(near(at(s, 640, 360), sky));  // where the hidden square would cover the sky
        EXPECT_TRUE(near(at(s, 640, 160), sky));  // and the hidden panel
    }

    // Layers overlap back to front: each square shows only where the next one up leaves it.
    EXPECT_TRUE(near(at(after, 142, 272), {217, 51, 51}));   // Background alone
    EXPECT_TRUE(near(at(after, 200, 300), {51, 191, 77}));   // Default over Background
    EXPECT_TRUE(near(at(after, 240, 350), {51, 89, 230}));   // Objects over both
    EXPECT_TRUE(near(at(after, 300, 420), {242, 217, 51}));  // Foreground over all three

    // The health bar's fill covers the left half of its 392 pixels, the frame shows on the right.
    int red = 0, frame = 0;
    for (int x = 44; x < 436; ++x) {
        Rgb p = at(after, x, 120);
        red += near(p, {230, 38, 38}, 8);
        frame += near(p, {38, 38, 38}, 8);
    }
    EXPECT_NEAR(red, 196, 2);
    EXPECT_NEAR(frame, 196, 2);

    // The held button is drawn pressed (white darkened), the locked one faded; its label is there.
    EXPECT_TRUE(near(at(after, 1060, 600), {179, 179, 179}, 3));
    Rgb locked = at(after, 840, 600);
    EXPECT_LT(locked.r, 170);
    int titleInk = 0;
    for (int y = 16; y < 76; ++y)
        for (int x = 260; x < 1020; ++x) titleInk += near(at(after, x, y), {255, 255, 255}, 30);
    EXPECT_GT(titleInk, 500);

    // The lamp switched from "Off" (a square) to "On" (a circle) on its parameter at frame 30:
    // the square's corner is lit before and sky after.
    int cornerX = 640 + 5 * 64 - 44, cornerY = 360 - 64 - 44;
    EXPECT_TRUE(near(at(before, cornerX, cornerY), {255, 153, 26}));
    EXPECT_TRUE(near(at(after, cornerX, cornerY), sky));

    // The recording holds what was played: the script's press, then the end.
    std::ifstream rec(dir / "played.input");
    std::stringstream text;
    text << rec.rdbuf();
    EXPECT_NE(text.str().find("0 press 1 1140 635\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("60 app quit\n"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace nl
