// The computer's Options and Quit, played as a desktop player plays them: taps on the home's
// controls in the real game, headless, the save kept between launches.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {

using json = nlohmann::json;

// Up the stairs to the computer; its window opens on arrival.
constexpr const char* kToComputer = "10 tap HUD/MainMenuScreen/House/Computer\n";
constexpr const char* kComputer = "HUD/MainMenuScreen/ComputerObject/Window/";

// One launch of the game on the test's store: the dump after `frames` frames (or at the quit).
json launch(const test::Scratch& dir, const std::string& script, int frames) {
    const std::string dump = dir.path("d.json");
    EXPECT_EQ(test::runGame({"--headless", "--scene", "Main", "--store", dir.path("s.db"), "--now",
                             "2026-12-22T10:00:00Z", "--input", dir.write("in.txt", script),
                             "--frames", std::to_string(frames), "--dump", dump}),
              0);
    return test::readJson(dump);
}

bool active(const json& d, const std::string& path) {
    const json* o = test::dumpObject(d, path);
    EXPECT_TRUE(o) << path;
    return o && (*o)["active"].get<bool>();
}

std::string text(const json& d, const std::string& path) {
    const json& t = test::dumpComponent(d, path, "Text");
    return t.is_object() ? t.value("text", "") : "<no text at " + path + ">";
}

// A first launch writes the defaults; `seed` then changes the store as an older game left it.
void firstLaunch(const test::Scratch& dir, const std::function<void(SaveStore&)>& seed) {
    launch(dir, "", 5);
    auto store = SaveStore::open(dir.path("s.db"));
    ASSERT_TRUE(store);
    seed(*store);
    store->close();
}

// The options window is titled, says whether music and sound are on, keeps a toggle in the save
// over a relaunch (an old save without the flags too), and closes with its X.
TEST(HomeOptions, TheWindowSaysWhatPlaysAndTheSaveKeepsItOverARelaunch) {
    const std::string options =
        std::string(kToComputer) + "200 tap " + kComputer + "OptionsButton\n";
    struct Case {
        const char* what;
        std::function<void(SaveStore&)> seed;
        const char* musicBefore;  // what the window says before the tap
        const char* musicAfter;   // after a tap on Music, and after the relaunch
        int stored;               // "MusicMuted" after the tap
    } cases[] = {
        {"a new player", [](SaveStore&) {}, "On", "Off", -1},
        {"muted in an earlier run", [](SaveStore& s) { s.setInt("MusicMuted", -1); }, "Off", "On",
         1},
        {"an old save without the flags",
         [](SaveStore& s) {
             s.remove("MusicMuted");
             s.remove("SFXMuted");
         },
         "On", "Off", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Scratch dir;
        firstLaunch(dir, c.seed);

        json before = launch(dir, options, 215);
        ASSERT_TRUE(active(before, "HUD/OptionsWindow"));
        EXPECT_EQ(text(before, "HUD/OptionsWindow/Title"), "Options");
        EXPECT_TRUE(active(before, "HUD/OptionsWindow/Close"));
        EXPECT_EQ(text(before, "HUD/OptionsWindow/MuteMusicButton/State"), c.musicBefore);
        EXPECT_EQ(text(before, "HUD/OptionsWindow/MuteSoundButton/State"), "On");

        json after = launch(dir, options + "220 tap HUD/OptionsWindow/MuteMusicButton\n", 240);
        EXPECT_EQ(text(after, "HUD/OptionsWindow/MuteMusicButton/State"), c.musicAfter);
        EXPECT_EQ(active(after, "HUD/OptionsWindow/MuteMusicButton/MusicMuted"),
                  std::string(c.musicAfter) == "Off");
        EXPECT_EQ(after["store"].value("MusicMuted", 0), c.stored);
        EXPECT_EQ(text(after, "HUD/OptionsWindow/MuteSoundButton/State"), "On");

        json relaunched = launch(dir, options + "230 tap HUD/OptionsWindow/Close\n", 240);
        EXPECT_EQ(text(relaunched, "HUD/OptionsWindow/MuteMusicButton/State"), c.musicAfter);
        EXPECT_EQ(relaunched["store"].value("MusicMuted", 0), c.stored);
        EXPECT_FALSE(active(relaunched, "HUD/OptionsWindow")) << "its X closes it";
        EXPECT_TRUE(active(relaunched, "HUD/MainMenuScreen/ComputerObject/Window"))
            << "back to the computer";
    }
}

// The loudness bars start full with nothing saved, follow the taps on their buttons in tenths,
// and keep their level over a relaunch.
TEST(HomeOptions, TheLoudnessBarsFollowTheirButtonsAndKeepTheirLevel) {
    test::Scratch dir;
    firstLaunch(dir, [](SaveStore&) {});
    const std::string options =
        std::string(kToComputer) + "200 tap " + kComputer + "OptionsButton\n";
    const std::string music = "HUD/OptionsWindow/MusicVolume/",
                      sound = "HUD/OptionsWindow/SoundVolume/";
    auto fill = [](const json& d, const std::string& bar) {
        return test::dumpComponent(d, bar + "Bar/Fill", "Image").value("fillAmount", -1.0f);
    };

    json fresh = launch(dir, options, 215);
    EXPECT_FLOAT_EQ(fill(fresh, music), 1.0f);
    EXPECT_FLOAT_EQ(fill(fresh, sound), 1.0f);
    EXPECT_FALSE(fresh["store"].contains("MusicVolume"));

    json turned = launch(dir,
                         options + "220 tap " + music + "Down\n222 tap " + music + "Down\n" +
                             "224 tap " + sound + "Up\n",
                         240);
    EXPECT_NEAR(fill(turned, music), 0.8f, 1e-6f);
    EXPECT_NEAR(turned["store"].value("MusicVolume", -1.0f), 0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(fill(turned, sound), 1.0f) << "already as loud as it goes";

    json relaunched = launch(dir, options, 215);
    EXPECT_NEAR(fill(relaunched, music), 0.8f, 1e-6f);
}

// On a desktop, Quit asks first; No goes back and the game runs on, Yes ends it there.
TEST(HomeOptions, QuitAsksFirstAndOnlyYesEndsTheGame) {
    test::Scratch dir;
    firstLaunch(dir, [](SaveStore&) {});
    const std::string quit = std::string(kToComputer) + "200 tap " + kComputer + "QuitButton\n";

    json asked = launch(dir, quit, 240);
    EXPECT_EQ(asked["frame"], 240) << "a tap on Quit ends nothing yet";
    ASSERT_TRUE(active(asked, "HUD/QuitConfirmation"));
    EXPECT_EQ(text(asked, "HUD/QuitConfirmation/Question"), "Quit Nine Lives?");
    EXPECT_EQ(text(asked, "HUD/QuitConfirmation/YesButton/Label"), "Yes");
    EXPECT_EQ(text(asked, "HUD/QuitConfirmation/NoButton/Label"), "No");

    json no = launch(dir, quit + "220 tap HUD/QuitConfirmation/NoButton\n", 240);
    EXPECT_EQ(no["frame"], 240);
    EXPECT_FALSE(active(no, "HUD/QuitConfirmation"));

    json yes = launch(dir, quit + "220 tap HUD/QuitConfirmation/YesButton\n", 400);
    EXPECT_LT(yes["frame"].get<int>(), 230) << "Yes ends the game at once";
}

}  // namespace
}  // namespace nl
