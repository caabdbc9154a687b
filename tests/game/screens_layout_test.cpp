// Every scene's UI at the shapes of the screens the game runs on, from a 4:3 tablet to a 21:9
// phone and a phone held upright: no shown control covered, no text hidden or spilling out of
// its rectangle, nothing off the screen. Each scene is put through the states a player sees
// (the home with each window, the shop's tabs, the world and level select; a level playing,
// paused, won, lost, and asking about a skip).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/engine.hpp"
#include "engine/core/systems.hpp"
#include "engine/render/render.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/controls/pointer_listener.hpp"
#include "game/flow/game_manager.hpp"
#include "game/guide/hint_system_canvas.hpp"
#include "game/guide/piece_hint.hpp"
#include "game/home/shop.hpp"
#include "game/level/score_tracker.hpp"
#include "game/objects/coin.hpp"
#include "screens_layout_check.hpp"
#include "support.hpp"

namespace nl {
namespace {

struct Shape {
    const char* name;
    int w, h;
};
constexpr Shape kShapes[] = {{"4:3", 1440, 1080},
                             {"16:9", 1920, 1080},
                             {"20:9", 2400, 1080},
                             {"21:9", 2520, 1080},
                             {"upright", 1080, 2400}};

// One player-visible state: what to do to reach it from the one before, and what more it must
// show than the general rules ask.
struct State {
    const char* name;
    std::function<void(Engine&)> reach;
    std::function<std::vector<std::string>(Engine&, test::LayoutCheck&, const std::string& where)>
        alsoHolds = {};
};

// A level's end screens (won, lost, the skip question) leave the HUD's level name, clock and
// coins in sight, and the touch buttons lie dimmed behind them, out of reach of a tap.
std::vector<std::string> endScreenHolds(Engine& e, test::LayoutCheck& check,
                                        const std::string& where) {
    std::vector<GameObject*> hud;
    for (const char* path : {"HUD/LevelNumberText", "HUD/TimeText", "HUD/CoinCounter/Text"})
        hud.push_back(e.find(path));
    auto faults = check.outOfSight(where, hud);
    std::vector<GameObject*> touch;
    for (GameObject* root : e.roots()) {
        std::vector<PointerListener*> listeners;
        root->getComponentsInChildren<PointerListener>(listeners);
        for (PointerListener* l : listeners) touch.push_back(&l->object());
    }
    if (touch.empty()) faults.push_back(where + ": no touch buttons found");
    auto dim = check.notDimmed(where, touch);
    faults.insert(faults.end(), dim.begin(), dim.end());
    UiSystem& ui = *e.service<UiSystem>();
    for (GameObject* button : touch) {
        const Vec2 centre = button->getComponent<UiRect>()->screenRect().centre();
        if (ui.controlAt(centre) == button)
            faults.push_back(where + ": " + button->path() + " still takes a tap");
    }
    return faults;
}

void call(Engine& e, const std::string& path, const char* component, const char* method,
          const Arg& arg = {}) {
    GameObject* o = e.findIncludingHidden(path);
    ASSERT_TRUE(o) << path;
    ASSERT_TRUE(e.invoke(o, component, method, arg)) << path << " " << component << "." << method;
}

State homeWindow(const char* name, const char* object, const char* component) {
    return {name, [=](Engine& e) {
                call(e, std::string("HUD/MainMenuScreen/") + object, component, "ShowObjectWindow");
            }};
}

std::vector<State> homeStates() {
    const std::string shop = "HUD/MainMenuScreen/WardrobeObject/ShopScreen";
    const std::string menu = "HUD/MainMenuScreen";
    std::vector<State> s = {
        {"home", [](Engine&) {}},
        homeWindow("bank", "BankObject", "Bank"),
        homeWindow("cat bed", "CatBedObject", "CatBed"),
        homeWindow("fridge", "FridgeObject", "Fridge"),
        homeWindow("TV", "TVObject", "TV"),
        {"advert question", [=](Engine& e) { call(e, menu, "MainMenu", "PromptAdConfirmation"); }},
        {"computer",
         [=](Engine& e) {
             call(e, menu, "MainMenu", "CloseWatchAdWindow");
             call(e, menu + "/ComputerObject", "Computer", "ShowObjectWindow");
         }},
        {"controls", [=](Engine& e) { call(e, menu, "MainMenu", "ShowControls"); }},
        {"options", [=](Engine& e) { call(e, menu, "MainMenu", "ShowOptions"); }},
        {"credits", [=](Engine& e) { call(e, menu, "MainMenu", "ShowCredits"); }},
        {"quit question", [=](Engine& e) { call(e, menu, "MainMenu", "QuitGame"); }},
        {"shop",
         [=](Engine& e) {
             call(e, menu, "MainMenu", "BackButton");
             call(e, menu + "/WardrobeObject", "Wardrobe", "ShowObjectWindow");
         }},
        {"shop accessories", [=](Engine& e) { call(e, shop, "Shop", "AccessoriesButton"); }},
        {"shop other", [=](Engine& e) { call(e, shop, "Shop", "OtherButton"); }},
        {"shop themes", [=](Engine& e) { call(e, shop, "Shop", "ThemeButton"); }},
        {"shop purchase",
         [=](Engine& e) {
             call(e, shop, "Shop", "CloseThemesWindow");
             call(e, shop, "Shop", "CharactersButton");
             call(e, shop, "Shop", "PurchaseItem", Arg(std::string("Mocha")));
         }},
        {"world select",
         [=](Engine& e) {
             call(e, shop, "Shop", "CancelPurchase");
             call(e, menu, "MainMenu", "CloseWindows");
             call(e, menu, "MainMenu", "ShowWorldSelect");
         }},
    };
    for (int world = 1; world <= 3; ++world)
        for (int page = 1; page <= 3; ++page)
            s.push_back({"level select", [=](Engine& e) {
                             call(e, "HUD", "LoadLevel", "ShowLevelSelect", Arg(10 * world + page));
                         }});
    for (int i = 1; i <= 4; ++i)
        s.push_back({"upgrade question", [=](Engine& e) {
                         call(e, menu, "MainMenu", "HomeButton");
                         call(e, menu, "MainMenu", "PromptUpgradeConfirmation", Arg(i));
                     }});
    return s;
}

// The level's first coin, moved to where the world shows under a UI control and taken there,
// as the cat would take it: its "+N" rises from that point of the screen.
void takeCoinUnder(Engine& e, const std::string& control) {
    GameObject* o = e.findIncludingHidden(control);
    Camera* camera = activeCamera(e);
    UiRect* rect = o ? o->getComponent<UiRect>() : nullptr;
    ASSERT_TRUE(rect && camera) << control;
    for (GameObject* root : e.roots())
        if (Coin* coin = root->getComponentInChildren<Coin>(true)) {
            Vec2 at = camera->screenToWorld(rect->screenRect().centre());
            coin->object().setPosition({at.x, at.y, 0});
            ASSERT_TRUE(coin->floatingText) << "a coin without its \"+N\"";
            coin->floatingText->getComponent<Text>()->text = "+3";
            coin->ShowFloatingText();
            return;
        }
}

// A level is checked twice from its start: once won, once lost.
std::vector<State> levelWonStates() {
    return {
        {"playing",
         [](Engine& e) {
             // Where a new piece's hint stands, the cat is past it, so its line shows too.
             GameObject* cat = e.find("Player");
             for (GameObject* root : e.roots())
                 if (PieceHint* hint =
                         cat ? root->getComponentInChildren<PieceHint>(true) : nullptr)
                     // High above it, so no coin is taken on the way: the paused state
                     // sets its own "+N".
                     cat->setPosition(hint->object().position() + Vec3{0.1f, 6.0f, 0});
             // The coin count at its widest, every coin of the level taken ("121/121"); the
             // result screen then shows the same tally.
             if (GameObject* hud = e.find("HUD"))
                 if (auto* tracker = hud->getComponent<ScoreTracker>())
                     e.service<GameManager>()->tempCoinCounter = tracker->coinsInLevel;
         },
         // The weather drifts behind the HUD: the level's name and clock read on their plate.
         [](Engine& e, test::LayoutCheck& check, const std::string& where) {
             return check.notOnAPlate(where,
                                      {e.find("HUD/LevelNumberText"), e.find("HUD/TimeText")});
         }},
        {"paused",
         [](Engine& e) {
             if (GameObject* hints = e.find("HintSystem"))
                 e.invoke(hints, "HintSystemCanvas", "ResumePlay");
             // A coin taken just before the pause: its "+N" stands still, mid-rise, under
             // the pause menu's first button.
             takeCoinUnder(e, "HUD/Pause Menu/ResumeButton");
             call(e, "HUD", "LoadLevel", "PauseGame");
         }},
        {"won",
         [](Engine& e) {
             call(e, "HUD", "LoadLevel", "ResumeGame");
             e.service<GameManager>()->isLevelComplete = true;
         },
         endScreenHolds},
    };
}

std::vector<State> levelLostStates() {
    return {
        {"lost",
         [](Engine& e) {
             if (GameObject* hints = e.find("HintSystem"))
                 e.invoke(hints, "HintSystemCanvas", "ResumePlay");
             e.store().setInt("Skip", 3);
             e.service<GameManager>()->isLevelOver = true;
         },
         endScreenHolds},
        {"skip question", [](Engine& e) { call(e, "HUD", "LoadLevel", "ShowSkipLevel"); },
         endScreenHolds},
    };
}

class Layout : public ::testing::Test {
  protected:
    void SetUp() override { Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets"); }
    void TearDown() override { Engine::setAssetDir(""); }

    // Loads the scene fresh at each shape, walks it through the states and gathers the faults.
    std::vector<std::string> check(const std::string& scene, const std::vector<State>& states,
                                   const std::function<void(Engine&)>& prepare = {}) {
        std::vector<std::string> all;
        for (const Shape& shape : kShapes) {
            test::QuietLog quiet;
            Engine engine;
            installSystems(engine, SystemEnv{true});
            setScreenSize(engine, {float(shape.w), float(shape.h)});
            if (prepare) prepare(engine);
            EXPECT_TRUE(engine.loadSceneNow(scene)) << scene;
            run(engine, 5);
            test::LayoutCheck check(engine);
            for (const State& state : states) {
                state.reach(engine);
                run(engine, 3);
                const std::string where = scene + " " + state.name + " at " + shape.name;
                auto found = check.faults(where);
                all.insert(all.end(), found.begin(), found.end());
                if (shape.h > shape.w) break;  // upright: the turn prompt stands over all
                if (state.alsoHolds) {
                    found = state.alsoHolds(engine, check, where);
                    all.insert(all.end(), found.begin(), found.end());
                }
            }
            engine.clear();
        }
        return all;
    }
    std::vector<std::string> levels(int world) {
        std::vector<std::string> faults;
        const int first = 45 * (world - 1) + 1, last = 45 * world;
        for (int level = first; level <= last; ++level) {
            auto found = check(std::to_string(level), levelWonStates());
            faults.insert(faults.end(), found.begin(), found.end());
            // The lost screens are the HUD's own, the same in every level: the first and the
            // last of each world (the last offers no skip) stand for the others.
            if (level == first || level == last) {
                found = check(std::to_string(level), levelLostStates());
                faults.insert(faults.end(), found.begin(), found.end());
            }
            if (faults.size() > 40) break;  // enough to go on
        }
        return faults;
    }
    static void run(Engine& e, int frames) {
        for (int i = 0; i < frames; ++i) e.frame(1.0f / 60);
    }
    static std::string join(const std::vector<std::string>& lines) {
        std::string s;
        const size_t shown = std::getenv("NL_LAYOUT_ALL") ? lines.size() : 40;
        for (size_t i = 0; i < lines.size() && i < shown; ++i) s += lines[i] + "\n";
        if (lines.size() > shown)
            s += "... and " + std::to_string(lines.size() - shown) + " more\n";
        return s;
    }
};

TEST_F(Layout, TheStartUpScreenAndTheShowcasesHoldAtEveryShape) {
    std::vector<std::string> faults;
    for (const char* scene : {"StartUp", "Demo", "HazardShowcase", "PlatformShowcase"}) {
        auto found = check(scene, {{"start", [](Engine&) {}}});
        faults.insert(faults.end(), found.begin(), found.end());
    }
    EXPECT_TRUE(faults.empty()) << join(faults);
}

// While the player can spend gold or gems (the shop on each tab and its purchase question, a
// home object's window, an upgrade question), the gold and gems on show stay in sight.
TEST_F(Layout, TheGoldAndGemsStayInSightWhileThePlayerSpendsThem) {
    const std::vector<std::string> spending = {
        "bank", "cat bed",    "fridge",        "TV",
        "shop", "shop other", "shop purchase", "upgrade question"};
    std::vector<std::string> faults;
    for (const Shape& shape : kShapes) {
        if (shape.h > shape.w) continue;  // upright: the turn prompt stands over all
        test::QuietLog quiet;
        Engine engine;
        installSystems(engine, SystemEnv{true});
        setScreenSize(engine, {float(shape.w), float(shape.h)});
        engine.store().setInt("Coins", 1500);
        ASSERT_TRUE(engine.loadSceneNow("Main"));
        run(engine, 5);
        GameObject* shop =
            engine.findIncludingHidden("HUD/MainMenuScreen/WardrobeObject/ShopScreen");
        ASSERT_TRUE(shop);
        Shop* s = shop->getComponent<Shop>();
        ASSERT_TRUE(s && s->goldText && s->gemsText);
        const std::vector<GameObject*> currencies = {&s->goldText->object(),
                                                     &s->gemsText->object()};
        test::LayoutCheck check(engine);
        for (const State& state : homeStates()) {
            state.reach(engine);
            run(engine, 3);
            if (std::find(spending.begin(), spending.end(), state.name) == spending.end()) continue;
            auto found = check.outOfSight(std::string("Main ") + state.name + " at " + shape.name,
                                          currencies);
            faults.insert(faults.end(), found.begin(), found.end());
        }
        engine.clear();
    }
    EXPECT_TRUE(faults.empty()) << join(faults);
}

TEST_F(Layout, TheHomeAndItsWindowsHoldAtEveryShape) {
    // Gold enough for some things and not others, so both looks of the shop's slots show.
    auto faults = check("Main", homeStates(), [](Engine& e) {
        e.store().setInt("Coins", 1500);
        e.store().setInt("Gems", 20);
    });
    EXPECT_TRUE(faults.empty()) << join(faults);
}

// The level select with levels beyond the shipped panels (a level 136 and a two-map level pack,
// in a copy of the game's assets): "More levels", its pages, and a pasted code refused.
TEST_F(Layout, TheExtraPagesAndThePastedRunsLineHoldAtEveryShape) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(NL_SOURCE_DIR) / "assets";
    const fs::path dir =
        fs::temp_directory_path() / ("nl-layout-packs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "packs" / "garden");
    for (const auto& e : fs::directory_iterator(source))
        if (e.path().filename() != "scenes" && e.path().filename() != "levels.json")
            fs::create_directory_symlink(e.path(), dir / e.path().filename());
    for (const auto& e : fs::directory_iterator(source / "scenes"))
        fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
    fs::copy_file(source / "scenes" / "4.json", dir / "scenes" / "136.json");
    fs::copy_file(source / "scenes" / "5.json", dir / "packs" / "garden" / "1.json");
    fs::copy_file(source / "scenes" / "6.json", dir / "packs" / "garden" / "2.json");
    std::ofstream(dir / "levels.json")
        << R"({"worlds": [{"levels": [[1, 45], 136]}, {"levels": [[46, 90]]}, {"levels": [[91, 135]]}]})";
    Engine::setAssetDir(dir.string());

    const std::vector<State> states = {
        {"level select",
         [](Engine& e) { call(e, "HUD", "LoadLevel", "ShowLevelSelect", Arg(11)); }},
        {"paste refused", [](Engine& e) { call(e, "HUD", "LoadLevel", "PasteRun"); }},
        {"more levels", [](Engine& e) { call(e, "HUD", "LoadLevel", "ShowLevelSelect", Arg(41)); }},
        {"pack page", [](Engine& e) { call(e, "HUD", "LoadLevel", "ShowLevelSelect", Arg(42)); }},
    };
    auto faults = check("Main", states, [](Engine& e) {
        e.store().setInt("World1PlayerLevel", 47);
        e.store().setInt("Pack.garden.1.Score", 400);
    });
    EXPECT_TRUE(faults.empty()) << join(faults);
    Engine::setAssetDir("");
    fs::remove_all(dir);
}

// The first level's two hints, window and owl, stand clear of the cat at every shape, and hold
// as the rest of the layout does.
TEST_F(Layout, TheFirstLevelsHintsStandClearOfTheCatAtEveryShape) {
    std::vector<std::string> faults;
    for (const Shape& shape : kShapes) {
        if (shape.h > shape.w) continue;  // upright: the turn prompt stands over all
        test::QuietLog quiet;
        Engine engine;
        installSystems(engine, SystemEnv{true});
        setScreenSize(engine, {float(shape.w), float(shape.h)});
        ASSERT_TRUE(engine.loadSceneNow("1"));
        GameObject* cat = engine.find("Player");
        GameObject* tutorial = engine.find("Tutorial");
        ASSERT_TRUE(cat && tutorial);
        test::LayoutCheck check(engine);
        for (const char* hint : {"first hint", "second hint"}) {
            if (std::string(hint) == "second hint") {
                call(engine, "HintSystem", "HintSystemCanvas", "ResumePlay");
                cat->setPosition({tutorial->position().x, cat->position().y, 0});
            }
            run(engine, 120);  // the view comes to rest on the held cat
            GameObject* window = engine.find("HintSystem/Window");
            ASSERT_TRUE(window) << hint << " at " << shape.name;
            GameObject* owl = window->parent()->findChild("HintOwl");
            // The cat as drawn, ears and tail included, where the camera shows it.
            Camera* camera = activeCamera(engine);
            ASSERT_TRUE(camera);
            const Vec2 at = cat->position().xy();
            const Vec2 a = camera->worldToScreen(
                {at.x - HintSystemCanvas::kCatHalfWidth, at.y + HintSystemCanvas::kCatTop});
            const Vec2 b = camera->worldToScreen(
                {at.x + HintSystemCanvas::kCatHalfWidth, at.y + HintSystemCanvas::kCatBottom});
            const std::string where = std::string("1 ") + hint + " at " + shape.name;
            auto found = check.clearOf(where, {a.x, a.y, b.x - a.x, b.y - a.y}, 8, {window, owl});
            faults.insert(faults.end(), found.begin(), found.end());
            found = check.faults(where);
            faults.insert(faults.end(), found.begin(), found.end());
        }
        engine.clear();
    }
    EXPECT_TRUE(faults.empty()) << join(faults);
}

// Every level of a world, playing, paused, won and lost. One test a world, so they run side by
// side.
TEST_F(Layout, World1LevelsHoldAtEveryShapePlayingPausedWonAndLost) {
    auto faults = levels(1);
    EXPECT_TRUE(faults.empty()) << join(faults);
}

TEST_F(Layout, World2LevelsHoldAtEveryShapePlayingPausedWonAndLost) {
    auto faults = levels(2);
    EXPECT_TRUE(faults.empty()) << join(faults);
}

TEST_F(Layout, World3LevelsHoldAtEveryShapePlayingPausedWonAndLost) {
    auto faults = levels(3);
    EXPECT_TRUE(faults.empty()) << join(faults);
}

// Turned upright, the game covers its screen with the turn prompt, which takes every tap.
TEST_F(Layout, UprightTheTurnPromptCoversTheScreenAndTakesTheTaps) {
    test::QuietLog quiet;
    Engine engine;
    installSystems(engine, SystemEnv{true});
    setScreenSize(engine, {1080, 2400});
    ASSERT_TRUE(engine.loadSceneNow("1"));
    run(engine, 3);
    GameObject* prompt = engine.find(UiSystem::kTurnPrompt);
    ASSERT_TRUE(prompt);
    UiSystem& ui = *engine.service<UiSystem>();
    Vec2 screen = canvasSize(engine);
    for (Vec2 p : {Vec2{10, 10}, screen * 0.5f, Vec2{screen.x - 10, screen.y - 10}}) {
        GameObject* hit = ui.controlAt(p);
        ASSERT_TRUE(hit);
        EXPECT_TRUE(hit == prompt || hit->parent() == prompt) << hit->name();
    }
    // Turned back, it goes and the level's own controls take the taps again.
    setScreenSize(engine, {2400, 1080});
    run(engine, 1);
    EXPECT_FALSE(engine.find(UiSystem::kTurnPrompt));
    engine.clear();
}

}  // namespace
}  // namespace nl
