// The world select played through the real binary: its cat walks to the tapped page and the
// level select opens there; both home cats wear the saved character.
#include <functional>

#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {

constexpr const char* kSet = "HUD/WorldSelectScreen/WorldsScrollView/Viewport/WorldsSet/";
constexpr const char* kFigure =
    "HUD/WorldSelectScreen/WorldsScrollView/Viewport/WorldsSet/PlayerContainerPlayer/PlayerLevel";
constexpr const char* kHouseCat = "HUD/MainMenuScreen/House/PlayerMain";
// Up the stairs to the computer, then its Play button opens the world select.
constexpr const char* kToWorldSelect =
    "10 tap HUD/MainMenuScreen/House/Computer\n"
    "200 tap HUD/MainMenuScreen/ComputerObject/Window/PlayButton\n";

struct Replay {
    test::Scratch& dir;
    std::string script;

    // The dump after `frames` frames of a fresh run from the store as seeded.
    nlohmann::json at(int frames) {
        std::error_code ec;
        std::filesystem::copy_file(dir.path("seed.db"), dir.path("s.db"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << ec.message();
        std::string dump = dir.path("d.json");
        EXPECT_EQ(
            test::runGame({"--headless", "--scene", "Main", "--store", dir.path("s.db"), "--now",
                           "2026-12-22T10:00:00Z", "--input", dir.write("in.txt", script),
                           "--frames", std::to_string(frames), "--dump", dump}),
            0);
        return test::readJson(dump);
    }
};

// A first start writes the defaults; `seed` then changes the store for the runs.
void firstStart(const test::Scratch& dir, const std::function<void(SaveStore&)>& seed) {
    ASSERT_EQ(test::runGame({"--headless", "--scene", "Main", "--store", dir.path("seed.db"),
                             "--now", "2026-12-22T10:00:00Z", "--frames", "5"}),
              0);
    auto store = SaveStore::open(dir.path("seed.db"));
    ASSERT_TRUE(store);
    seed(*store);
    store->close();
}

const nlohmann::json& object(const nlohmann::json& d, const std::string& path) {
    static const nlohmann::json none;
    const nlohmann::json* o = test::dumpObject(d, path);
    EXPECT_TRUE(o) << path;
    return o ? *o : none;
}

float x(const nlohmann::json& d, const std::string& path) {
    return object(d, path)["position"][0].get<float>();
}

bool active(const nlohmann::json& d, const std::string& path) {
    return object(d, path)["active"].get<bool>();
}

const nlohmann::json& navigation(const nlohmann::json& d) {
    return object(d, "HUD")["components"]["HomeNavigation"];
}

std::string sprite(const nlohmann::json& d, const std::string& figure, const char* part) {
    return object(d, figure + "/" + part)["components"]["Image"]["sprite"].get<std::string>();
}

TEST(HomeWorldSelect, TheCatWalksToTheTappedPageAndTheLevelSelectOpensThere) {
    test::Scratch dir;
    firstStart(dir, [](SaveStore&) {});
    Replay run{dir, std::string(kToWorldSelect) + "220 tap " + kSet + "World1Page1\n"};

    auto opened = run.at(219);
    ASSERT_TRUE(active(opened, "HUD/WorldSelectScreen"));
    EXPECT_TRUE(active(opened, kFigure));
    const float start = x(opened, kFigure);
    const float target = x(opened, std::string(kSet) + "World1Page1");
    ASSERT_LT(start, target);  // it waits left of world 1: the first tap is always a walk

    // Under way: moving right, facing right, the level select still closed.
    float last = start;
    for (int frames : {224, 228}) {
        SCOPED_TRACE(frames);
        auto d = run.at(frames);
        const float now = x(d, kFigure);
        EXPECT_GT(now, last);
        EXPECT_LT(now, target);
        last = now;
        EXPECT_EQ(navigation(d)["playerDirection"], "right");
        EXPECT_EQ(navigation(d)["playerFacing"][0], 1.0);
        EXPECT_FALSE(active(d, "HUD/LevelSelectScreen"));
    }

    // Arrived: the level select shows world 1, page 1.
    auto arrived = run.at(260);
    EXPECT_FLOAT_EQ(x(arrived, kFigure), target);
    EXPECT_TRUE(active(arrived, "HUD/LevelSelectScreen"));
    EXPECT_TRUE(active(arrived, "HUD/LevelSelectScreen/Background/World1/Page1"));
    EXPECT_FALSE(active(arrived, "HUD/LevelSelectScreen/Background/World1/Page2"));
    EXPECT_EQ(navigation(arrived)["worldLevelNumber"], 11);
}

// A tap on the page the cat stands at opens it at once; the level select's tabs then change
// its page as usual.
TEST(HomeWorldSelect, ThePageTheCatStandsAtOpensAtOnceAndItsTabsStillWork) {
    test::Scratch dir;
    firstStart(dir, [](SaveStore&) {});
    const std::string page = "HUD/LevelSelectScreen/Background/World1/";
    Replay run{dir, std::string(kToWorldSelect) + "220 tap " + kSet + "World1Page1\n" +
                        "300 tap HUD/LevelSelectScreen/HomeButton\n" +
                        "310 tap HUD/MainMenuScreen/House/Computer\n" +
                        "450 tap HUD/MainMenuScreen/ComputerObject/Window/PlayButton\n" +
                        "470 tap " + kSet + "World1Page1\n" + "490 tap " + page + "Tabs/Tab2\n"};
    auto again = run.at(471);
    EXPECT_EQ(navigation(again)["playerDirection"], "none");
    EXPECT_TRUE(active(again, page + "Page1"));
    auto tabbed = run.at(500);
    EXPECT_TRUE(active(tabbed, page + "Page2"));
    EXPECT_FALSE(active(tabbed, page + "Page1"));
}

// With every world open: to world 3, home, the world select again, back left to world 1's
// second page; the cat turns to face its way.
TEST(HomeWorldSelect, AWalkBackLeftTurnsTheCatAndOpensThatPage) {
    test::Scratch dir;
    firstStart(dir, [](SaveStore& s) {
        for (int level = 1; level <= 60; ++level)
            s.setInt("Level" + std::to_string(level) + "Score", 700);
        s.setInt("World1PlayerLevel", 46);
        s.setInt("World2PlayerLevel", 16);
    });
    Replay run{dir, std::string(kToWorldSelect) + "220 tap " + kSet + "World3Page1\n" +
                        "330 tap HUD/LevelSelectScreen/HomeButton\n" +
                        "340 tap HUD/MainMenuScreen/House/Computer\n" +
                        "480 tap HUD/MainMenuScreen/ComputerObject/Window/PlayButton\n" +
                        "500 tap " + kSet + "World1Page2\n"};

    auto first = run.at(329);
    EXPECT_FLOAT_EQ(x(first, kFigure), x(first, std::string(kSet) + "World3Page1"));
    EXPECT_TRUE(active(first, "HUD/LevelSelectScreen/Background/World3/Page1"));

    auto back = run.at(510);
    EXPECT_EQ(navigation(back)["playerDirection"], "left");
    EXPECT_EQ(navigation(back)["playerFacing"][0], -1.0);
    EXPECT_LT(x(back, kFigure), x(first, kFigure));
    EXPECT_FALSE(active(back, "HUD/LevelSelectScreen"));

    auto arrived = run.at(600);
    EXPECT_FLOAT_EQ(x(arrived, kFigure), x(arrived, std::string(kSet) + "World1Page2"));
    EXPECT_TRUE(active(arrived, "HUD/LevelSelectScreen/Background/World1/Page2"));
    EXPECT_FALSE(active(arrived, "HUD/LevelSelectScreen/Background/World3"));
}

// Both cats wear the saved character, also after the world select opens again (the skin has
// been worn once already by then); a missing or unknown one leaves the built-in look.
TEST(HomeWorldSelect, BothHomeCatsWearTheSavedCharacter) {
    struct Case {
        const char* saved;  // nullptr: the key removed
        std::string wears;
    } cases[] = {
        {"Venom", "Venom"}, {"Tiger", "Tiger"},     {nullptr, "Beta"},
        {"Nobody", "Beta"}, {"Venom/Head", "Beta"},  // a path is no character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "(none)");
        test::Scratch dir;
        firstStart(dir, [&](SaveStore& s) {
            if (c.saved)
                s.setString("ActiveChar", c.saved);
            else
                s.remove("ActiveChar");
        });
        Replay run{dir, kToWorldSelect};
        const std::string look = "cat/" + c.wears + "/";
        auto home = run.at(30);
        EXPECT_EQ(sprite(home, kHouseCat, "Head"), look + "Head");
        EXPECT_EQ(sprite(home, kHouseCat, "Tail"), look + "Tail");
        EXPECT_EQ(sprite(home, kFigure, "Head"), look + "Head");
        auto opened = run.at(210);
        ASSERT_TRUE(active(opened, "HUD/WorldSelectScreen"));
        EXPECT_EQ(sprite(opened, kFigure, "Head"), look + "Head");
        EXPECT_EQ(sprite(opened, kFigure, "LeftLeg"), look + "LeftLeg");
    }
}

}  // namespace
}  // namespace nl
