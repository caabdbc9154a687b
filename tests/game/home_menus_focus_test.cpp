// The keyboard and pad focus on every window of the home and of a level, as the game ships
// them: where it starts, where the arrows take it, what Escape presses; and at every screen
// shape, that every button a window offers can be reached from where the focus starts.
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/systems.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/focus.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/game_manager.hpp"
#include "support.hpp"

namespace nl {
namespace {

using M = UiFocus::Move;

struct Shape {
    const char* name;
    int w, h;
};
// The order matters: the tests below pick shapes by index, with kShapes[1] as 16:9 and kShapes[3]
// as 21:9. The height is 1080 throughout, so only the width changes the layout, from 1440 to 2520.
constexpr Shape kShapes[] = {
    {"4:3", 1440, 1080}, {"16:9", 1920, 1080}, {"20:9", 2400, 1080}, {"21:9", 2520, 1080}};

// Looks among hidden objects too, since the owner of a window may not be showing yet. A failed
// ASSERT here only leaves this function: the calling test goes on with the window unopened, and
// its own focus checks then fail as well.
void call(Engine& e, const std::string& path, const char* component, const char* method,
          const Arg& arg = {}) {
    GameObject* o = e.findIncludingHidden(path);
    ASSERT_TRUE(o) << path;
    ASSERT_TRUE(e.invoke(o, component, method, arg)) << path << " " << component << "." << method;
}

const std::string kMenu = "HUD/MainMenuScreen";

// One window as the player meets it: how to open it (from a fresh home or level), where the
// focus starts, a walk of moves with the button each lands on, and what Escape presses.
struct Window {
    const char* name;
    const char* scene;
    // Runs after the scene has had a few frames. It may just set a flag, as the level complete
    // entry does, and leave the window to appear in the frames that follow.
    std::function<void(Engine&)> open;
    const char* first;
    // Each move starts from the button the one before it landed on. Naming the same button twice
    // means the focus must stay put: in the computer window a second Down on QuitButton stays
    // there, as nothing lies below.
    std::vector<std::pair<M, const char*>> walk;
    const char* wayOut;  // null: none
};

// The home entry has to stay first, because the random players start from windows()[0]. The names
// are those of the button objects alone, without their paths, so "Close" stands for a different
// button in each window.
std::vector<Window> windows() {
    auto object = [](const char* o, const char* c) {
        return [=](Engine& e) { call(e, kMenu + "/" + o, c, "ShowObjectWindow"); };
    };
    // Going back is not always the reverse of going there: in the computer window Right from
    // CreditsButton reaches Close, but Left from Close lands on PlayButton.
    return {
        {"home",
         "Main",
         [](Engine&) {},
         "Fridge",
         {{M::Left, "Door"},
          {M::Up, "Computer"},
          {M::Left, "Bank"},
          {M::Left, "Wardrobe"},
          {M::Right, "Bank"},
          {M::Right, "Computer"},
          {M::Right, "TV"},
          {M::Right, "CatBed"},
          {M::Down, "Fridge"}},
         nullptr},
        {"bank",
         "Main",
         object("BankObject", "Bank"),
         "UseButton",
         {{M::Up, "Close"}, {M::Down, "UseButton"}},
         "Close"},
        {"computer",
         "Main",
         object("ComputerObject", "Computer"),
         "PlayButton",
         {{M::Down, "ControlsButton"},
          {M::Down, "OptionsButton"},
          {M::Down, "CreditsButton"},
          {M::Down, "QuitButton"},
          {M::Down, "QuitButton"},
          {M::Up, "CreditsButton"},
          {M::Right, "Close"},
          {M::Left, "PlayButton"}},
         "Close"},
        {"world select",
         "Main",
         [](Engine& e) { call(e, kMenu, "MainMenu", "ShowWorldSelect"); },
         "World1Page1",
         {{M::Up, "HomeButton"}, {M::Down, "World1Page1"}},
         "HomeButton"},
        {"level select",
         "Main",
         [](Engine& e) { call(e, "HUD", "LoadLevel", "ShowLevelSelect", Arg(11)); },
         "Level1",
         {{M::Down, "Tab1"},
          {M::Right, "Tab2"},
          {M::Right, "Tab3"},
          {M::Up, "PasteRunButton"},
          {M::Left, "HomeButton"},
          {M::Down, "Level1"}},
         "HomeButton"},
        {"options",
         "Main",
         [](Engine& e) { call(e, kMenu, "MainMenu", "ShowOptions"); },
         "MuteMusicButton",
         {},
         "Close"},
        {"quit question",
         "Main",
         [](Engine& e) { call(e, kMenu, "MainMenu", "QuitGame"); },
         "YesButton",
         {{M::Right, "NoButton"}, {M::Left, "YesButton"}},
         "NoButton"},
        {"upgrade question",
         "Main",
         [](Engine& e) { call(e, kMenu, "MainMenu", "PromptUpgradeConfirmation", Arg(1)); },
         "Accept",
         {{M::Right, "Cancel"}, {M::Left, "Accept"}},
         "Cancel"},
        {"pause menu",
         "7",
         [](Engine& e) { call(e, "HUD", "LoadLevel", "PauseGame"); },
         "ResumeButton",
         {{M::Down, "ReplayButton"},
          {M::Down, "HomeButton"},
          {M::Up, "ReplayButton"},
          {M::Up, "ResumeButton"},
          {M::Right, "MuteSoundButton"},
          {M::Left, "MuteMusicButton"}},
         "ResumeButton"},
        {"level complete",
         "7",
         [](Engine& e) { e.service<GameManager>()->isLevelComplete = true; },
         "NextLevelButton",
         {{M::Left, "HomeButton"},
          {M::Left, "ReplayButton"},
          {M::Right, "HomeButton"},
          {M::Right, "NextLevelButton"}},
         "HomeButton"},
    };
}

// Puts each parent's name in front until there is no parent left, which tells apart the equally
// named buttons of different windows. Null gives "none", so it can be used in failure messages
// without a check.
std::string path(GameObject* o) {
    if (!o) return "none";
    std::string p = o->name();
    for (GameObject* up = o->parent(); up; up = up->parent()) p = up->name() + "/" + p;
    return p;
}

class MenusFocus : public ::testing::Test {
  protected:
    // The asset directory is a static setting rather than one engine's own, so it is set before
    // the first engine is made and changed back after each test.
    void SetUp() override { Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets"); }
    void TearDown() override { Engine::setAssetDir(""); }

    // A fresh engine at a shape, in the window's scene, the window open and settled.
    std::unique_ptr<Engine> open(const Window& w, const Shape& shape,
                                 const std::function<void(Engine&)>& before = {}) {
        // The order counts: systems and screen size come before the scene, so it loads with both
        // in place. Five frames let the scene start, then the optional hook can change it, then
        // the window opens and gets 20 frames, a third of a second, to settle.
        auto e = std::make_unique<Engine>();
        installSystems(*e, SystemEnv{true});
        setScreenSize(*e, {float(shape.w), float(shape.h)});
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void, and this one returns the engine.
        EXPECT_TRUE(e->loadSceneNow(w.scene));
        run(*e, 5);
        if (before) before(*e);
        w.open(*e);
        run(*e, 20);
        return e;
    }
    static void run(Engine& e, int frames) {
        for (int i = 0; i < frames; ++i) e.frame(1.0f / 60);
    }
    test::QuietLog quiet;
};

// More windows, only opened: the check below walks them at every shape.
std::vector<Window> moreWindows() {
    // The purchase entry captures this by value, since the local is gone by the time the entry is
    // opened.
    const std::string shop = kMenu + "/WardrobeObject/ShopScreen";
    // Leaves first and wayOut null and the walk empty, so these entries fit only the reach check,
    // which reads nothing but name, scene and open. The walk test compares first with a string and
    // would break on null.
    auto state = [](const char* name, const char* scene, std::function<void(Engine&)> open) {
        return Window{name, scene, std::move(open), nullptr, {}, nullptr};
    };
    auto object = [](const char* o, const char* c) {
        return [=](Engine& e) { call(e, kMenu + "/" + o, c, "ShowObjectWindow"); };
    };
    return {
        state("cat bed", "Main", object("CatBedObject", "CatBed")),
        state("fridge", "Main", object("FridgeObject", "Fridge")),
        state("TV", "Main", object("TVObject", "TV")),
        state("advert question", "Main",
              [](Engine& e) { call(e, kMenu, "MainMenu", "PromptAdConfirmation"); }),
        state("controls", "Main", [](Engine& e) { call(e, kMenu, "MainMenu", "ShowControls"); }),
        state("options", "Main", [](Engine& e) { call(e, kMenu, "MainMenu", "ShowOptions"); }),
        state("credits", "Main", [](Engine& e) { call(e, kMenu, "MainMenu", "ShowCredits"); }),
        state("shop", "Main", object("WardrobeObject", "Wardrobe")),
        state("shop purchase", "Main",
              [=](Engine& e) {
                  // The wardrobe's window goes first so that the purchase is asked for with the
                  // shop already open.
                  call(e, kMenu + "/WardrobeObject", "Wardrobe", "ShowObjectWindow");
                  call(e, shop, "Shop", "PurchaseItem", Arg(std::string("Mocha")));
              }),
        state("level 1 hint", "1", [](Engine&) {}),
        state("level lost", "7", [](Engine& e) { e.service<GameManager>()->isLevelOver = true; }),
    };
}

// Keys and the pad's d-pad by turns, as a player might mix them.
void press(Engine& e, M move, bool pad) {
    // Both tables are indexed by the value of the move, so they must keep the same order as the
    // enumerators of UiFocus::Move. If that order changes, a press would send the wrong direction.
    static constexpr Key kKeys[] = {Key::Up, Key::Down, Key::Left, Key::Right};
    static constexpr PadButton kPad[] = {PadButton::Up, PadButton::Down, PadButton::Left,
                                         PadButton::Right};
    const size_t i = static_cast<size_t>(move);
    if (pad)
        e.input().padButtonEvent(kPad[i], true);
    else
        e.input().keyEvent(kKeys[i], true);
    // One frame sees the button down and a second one sees it released, so the next press() of the
    // same direction counts as a new press and not as a held button.
    e.frame(1.0f / 60);
    if (pad)
        e.input().padButtonEvent(kPad[i], false);
    else
        e.input().keyEvent(kKeys[i], false);
    e.frame(1.0f / 60);
}

TEST_F(MenusFocus, EachWindowStartsWhereItShouldMovesAsItLooksAndEscapeTakesItsWayOut) {
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        // A developer build's own button is no part of what players meet (the check below
        // still reaches it).
        auto e = open(w, kShapes[1], [](Engine& e) {
            if (GameObject* dev = e.find("HUD/DeveloperButton")) dev->setActive(false);
        });
        UiFocus& f = *e->service<UiFocus>();
        ASSERT_TRUE(f.focused());
        EXPECT_EQ(f.focused()->name(), w.first);
        // Flipped before each use, so the first, third and fifth moves go through the pad and the
        // second and fourth through the keyboard. A walk of two or more moves therefore covers
        // both.
        bool pad = false;
        for (auto [move, to] : w.walk) {
            press(*e, move, pad = !pad);
            ASSERT_TRUE(f.focused());
            EXPECT_EQ(f.focused()->name(), to) << "after " << int(move);
        }
        GameObject* out = UiFocus::wayOut(f.scope());
        // Null on either side becomes "none", so a window without a way out can be compared as
        // text like the others.
        EXPECT_EQ(out ? out->name() : std::string("none"), w.wayOut ? w.wayOut : "none");
        if (!out) continue;
        // Escape presses it: its window closes (or the scene goes on), and the way out is out
        // of reach.
        const std::string outPath = path(out);
        // Escape may close the window or change the scene, so from here on only the path saved
        // above is used and not the pointer.
        e->input().keyEvent(Key::Escape, true);
        run(*e, 3);
        // Compared by path because the objects may have been replaced. A window that opened
        // instead may have a button of the same name, but its path differs.
        std::set<std::string> now;
        for (GameObject* b : f.scope()) now.insert(path(b));
        EXPECT_FALSE(now.count(outPath)) << outPath << " still in reach";
        e->clear();
    }
}

TEST_F(MenusFocus, AtEveryShapeEveryButtonOfEveryWindowCanBeReachedFromWhereTheFocusStarts) {
    std::vector<Window> all = windows();
    for (Window& w : moreWindows()) all.push_back(std::move(w));
    // Four shapes times 21 entries makes 84 engines, each opened from scratch so that no window
    // inherits the state of another.
    for (const Shape& shape : kShapes)
        for (const Window& w : all) {
            SCOPED_TRACE(std::string(w.name) + " at " + shape.name);
            // No hook is passed here, so a developer button, if there is one, stays on and must be
            // reachable too.
            auto e = open(w, shape);
            UiFocus& f = *e->service<UiFocus>();
            const std::vector<GameObject*> scope = f.scope();
            ASSERT_FALSE(scope.empty());
            ASSERT_TRUE(f.focused());
            std::set<GameObject*> seen{f.focused()}, todo{f.focused()};
            while (!todo.empty()) {
                GameObject* at = *todo.begin();
                todo.erase(todo.begin());
                for (M m : {M::Up, M::Down, M::Left, M::Right})
                    if (GameObject* to = UiFocus::nearest(at, m, scope);
                        to && seen.insert(to).second)
                        todo.insert(to);
            }
            // Reaching a button is enough; a way back from it is not checked. EXPECT lets one run
            // list all the buttons that were missed.
            for (GameObject* b : scope)
                EXPECT_TRUE(seen.count(b)) << path(b) << " cannot be reached";
            e->clear();
        }
}

// Seeded random players who only press keys and pad buttons, from the home on: whatever they
// reach (windows, the world and level select, a level, its pause menu), the focus is always on
// a button in reach and its ring on the screen. A failure names the seed and frame.
TEST_F(MenusFocus, RandomPlayersOnKeysAndPadKeepTheFocusOnAButtonInReach) {
    struct Control {
        Key key;
        PadButton pad;
    };
    // Repeated entries act as weights. Of the 12, four confirm (Enter or Space, pad A), three go
    // back or pause and two move right, so players open windows often instead of only wandering
    // between buttons.
    constexpr Control kControls[] = {
        {Key::Up, PadButton::Up},        {Key::Down, PadButton::Down},
        {Key::Left, PadButton::Left},    {Key::Right, PadButton::Right},
        {Key::Enter, PadButton::A},      {Key::Space, PadButton::A},
        {Key::Enter, PadButton::A},      {Key::Enter, PadButton::A},
        {Key::Escape, PadButton::B},     {Key::Escape, PadButton::Back},
        {Key::Escape, PadButton::Start}, {Key::D, PadButton::Right},
    };
    for (const Shape& shape : {kShapes[1], kShapes[3]})
        for (unsigned seed = 1; seed <= 4; ++seed) {
            // The standard fixes the number sequence of mt19937, and the choices below use a plain
            // remainder instead of a library distribution, whose results may differ between
            // platforms. A seed named in a failure can thus be replayed.
            std::mt19937 random(seed);
            auto e = open(windows()[0], shape);
            e->store().setInt("Coins", 5000);  // so upgrades and purchases open their questions
            UiFocus& f = *e->service<UiFocus>();
            std::set<std::string> scenes;
            // Counts turns, not engine frames: about one turn in six presses something and runs an
            // extra frame, so 6000 turns come to roughly 7000 frames.
            for (int frame = 0; frame < 6000; ++frame) {
                const std::string where = std::string("seed ") + std::to_string(seed) + " at " +
                                          shape.name + " frame " + std::to_string(frame) + " in " +
                                          e->activeSceneName();
                if (random() % 6 == 0) {
                    const Control& c = kControls[random() % std::size(kControls)];
                    if (random() % 2)
                        e->input().keyEvent(c.key, true);
                    else
                        e->input().padButtonEvent(c.pad, true);
                    e->frame(1.0f / 60);
                    // Both are released whichever was pressed, so nothing stays held into the next
                    // turn.
                    e->input().keyEvent(c.key, false);
                    e->input().padButtonEvent(c.pad, false);
                }
                e->frame(1.0f / 60);
                scenes.insert(e->activeSceneName());
                if (GameObject* at = f.focused(); at && at->parent())
                    scenes.insert(at->parent()->name());
                // Without a ring on show there is nothing to check in this turn.
                const auto ring = f.ring();
                if (!ring) continue;
                const std::vector<GameObject*> scope = f.scope();
                ASSERT_NE(std::find(scope.begin(), scope.end(), f.focused()), scope.end())
                    << where << ": the ring is on " << path(f.focused()) << ", out of reach";
                const Vec2 screen = canvasSize(*e);
                const Vec2 c = ring->centre();
                // Only the centre has to be on the canvas, edges included; a ring that partly
                // hangs over the border passes.
                ASSERT_TRUE(c.x >= 0 && c.y >= 0 && c.x <= screen.x && c.y <= screen.y)
                    << where << ": the ring is off the screen";
            }
            // Printed for the reader, with no check on it: the scenes and the parents of focused
            // buttons, sorted by name and not in order of visit. It shows whether a seed got
            // beyond the home at all.
            std::string went;
            for (const std::string& n : scenes) went += n + " ";
            std::printf("seed %u at %s went through: %s\n", seed, shape.name, went.c_str());
            e->clear();
        }
}

}  // namespace
}  // namespace nl
