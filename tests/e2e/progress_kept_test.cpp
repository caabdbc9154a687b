// Progress a player must never lose, played through the real binary on the real "Main" scene
// and level 1: home timers across the levels, the bank across kills, a first game killed after
// its first level, walks that are tapped again on the way, and the gold on show.
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {

constexpr const char* kMenu = "HUD/MainMenuScreen/";

std::vector<std::string> args(const test::Scratch& dir, const std::string& scene,
                              const std::string& now, const std::string& input,
                              const std::string& dump = "") {
    std::vector<std::string> a = {"--headless", "--scene", scene,     "--store", dir.path("s.db"),
                                  "--now",      now,       "--input", input};
    if (!dump.empty()) a.insert(a.end(), {"--dump", dump});
    return a;
}

const nlohmann::json& component(const nlohmann::json& dump, const std::string& path,
                                const char* type) {
    return test::dumpComponent(dump, path, type);
}

bool active(const nlohmann::json& dump, const std::string& path) {
    return test::dumpActive(dump, path);
}

std::string text(const nlohmann::json& dump, const std::string& path) {
    const auto& t = component(dump, path, "Text");
    return t.is_object() ? t["text"].get<std::string>() : "";
}

void seed(const test::Scratch& dir, const std::function<void(SaveStore&)>& change) {
    auto store = SaveStore::open(dir.path("s.db"));
    change(*store);
    store->close();
}

// The first start at home at 10:00:00, then the wallet filled.
void firstStart(const test::Scratch& dir, int coins, int gems = 0) {
    ASSERT_EQ(test::runGame(args(dir, "Main", "2026-12-22T10:00:00Z",
                                 dir.write("first.txt", "5 app quit\n"))),
              0);
    seed(dir, [&](SaveStore& s) {
        s.setInt("Coins", coins);
        s.setInt("Gems", gems);
    });
}

std::string buyBankUpgrade(int quitFrame) {
    return std::string("10 tap ") + kMenu + "House/Bank\n" + "160 tap " + kMenu +
           "BankObject/Window/UpgradeButton\n" + "170 tap " + kMenu +
           "UpgradeConfirmation/BankPanel/Accept\n" + std::to_string(quitFrame) + " app quit\n";
}

// An hour in level 1 with an app pause in it, left by a quit or a kill: the home's upgrade
// counts the hour off on return, not just the seconds since the pause saved the statistics.
TEST(ProgressKept, HomeTimersRunOnWhileThePlayerIsInALevel) {
    for (const char* ending : {"app quit", "app kill"}) {
        SCOPED_TRACE(ending);
        test::Scratch dir;
        firstStart(dir, 150);
        const std::string dump = dir.path("d.json");
        ASSERT_EQ(test::runGame(args(dir, "Main", "2026-12-22T10:00:00Z",
                                     dir.write("buy.txt", buyBankUpgrade(180)), dump)),
                  0);
        const float atQuit = test::readJson(dump)["store"]["bUpTimer"].get<float>();

        // From 11:00:03, an hour after the quit's stamp, the app paused in the level.
        const std::string level =
            dir.write("level.txt", std::string("60 app pause\n") + "70 " + ending + "\n");
        test::runGame(args(dir, "1", "2026-12-22T11:00:03Z", level));
        ASSERT_EQ(test::runGame(args(dir, "Main", "2026-12-22T11:00:13Z",
                                     dir.write("look.txt", "3 app quit\n"), dump)),
                  0);
        const auto d = test::readJson(dump);
        const auto& bank = component(d, std::string(kMenu) + "BankObject", "Bank");
        EXPECT_EQ(d["store"]["bIsUp"], 1);
        EXPECT_NEAR(bank["currentUpgradeTime"].get<float>(), atQuit - 3610 - 3.0f / 60, 1.0);
    }
}

// Ten minutes away, the app killed at home before any save, started again: the ten minutes'
// ticks are paid once.
TEST(ProgressKept, TheBankPaysTheTimeAwayOnceAcrossAKill) {
    test::Scratch dir;
    firstStart(dir, 0);
    seed(dir, [](SaveStore& s) {
        // As a store from before the bank kept its own stamp: the shared one counts.
        s.remove("bDateTime");
        s.setString("DateTime", "12/22/2026 10:00:00");
        s.setInt("bGoldGen", 0);
        s.setFloat("bRegTimer", 30);
    });
    const std::string dump = dir.path("d.json");
    struct Start {
        const char* now;
        const char* input;
        int savings;  // ticks at 30 s, 90 s, ... 570 s
    } starts[] = {
        {"2026-12-22T10:10:00Z", "30 app kill\n", 10},
        {"2026-12-22T10:10:00Z", "3 app quit\n", 10},
        {"2026-12-22T10:10:00Z", "3 app kill\n", 10},
        {"2026-12-22T10:10:31Z", "3 app quit\n", 11},  // the tick at 630 s
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(std::string(s.now) + " then " + s.input);
        test::runGame(args(dir, "Main", s.now, dir.write("in.txt", s.input), dump));
        auto store = SaveStore::open(dir.path("s.db"));
        EXPECT_EQ(store->getInt("bGoldGen"), s.savings);
    }
}

// Lives and health regained at home for the time away stay regained when the app is killed
// after the world select saved the home objects (which moves the shared "DateTime" on).
// The clock set a month back for one start, then right again: the bank pays for the real time
// only, and the waiting cat bed and TV keep their remaining times, exactly as for a player
// whose clock never moved. A clock set back pays nothing, and the time it seemed to give back
// is never paid later.
TEST(ProgressKept, AClockSetBackAMonthThenRightPaysForTheRealTimeOnly) {
    struct Home {
        int savings;
        float catBed, tv;
    };
    // How the clock goes wrong between the first start and the last, both at the real time.
    enum class ClockGoes { Right, BackAtAStart, BackWithinAStart };
    const auto live = [](ClockGoes clock) {
        test::Scratch dir;
        EXPECT_EQ(test::runGame(args(dir, "Main", "2026-12-22T10:00:00Z",
                                     dir.write("first.txt", "5 app quit\n"))),
                  0);
        seed(dir, [](SaveStore& s) {
            s.setInt("bUpCap", 10);  // room for 600 gold: a month would fill it
            s.setInt("cbIsOnCd", 1);
            s.setFloat("cbCdTimer", 3600);
            s.setInt("tvIsOnCd", 1);
            s.setFloat("tvCdTimer", 7200);
        });
        if (clock == ClockGoes::BackAtAStart) {
            EXPECT_EQ(test::runGame(args(dir, "Main", "2026-11-22T10:00:00Z",
                                         dir.write("back.txt", "600 app quit\n"))),
                      0);
        }
        if (clock == ClockGoes::BackWithinAStart) {
            EXPECT_EQ(test::runGame(args(dir, "Main", "2026-12-22T10:00:10Z",
                                         dir.write("within.txt",
                                                   "60 clock 2026-11-22T10:00:00Z\n"
                                                   "600 app quit\n"))),
                      0);
        }
        const std::string dump = dir.path("end.json");
        EXPECT_EQ(test::runGame(args(dir, "Main", "2026-12-22T10:40:00Z",
                                     dir.write("right.txt", "3 app quit\n"), dump)),
                  0);
        const auto store = test::readJson(dump)["store"];
        return Home{store["bGoldGen"].get<int>(), store["cbCdTimer"].get<float>(),
                    store["tvCdTimer"].get<float>()};
    };
    const Home steady = live(ClockGoes::Right);
    // Forty minutes: forty ticks and the first frame's, twenty minutes of the cat bed left.
    EXPECT_NEAR(steady.savings, 41, 1);
    EXPECT_NEAR(steady.catBed, 1200, 1);
    for (const ClockGoes wrong : {ClockGoes::BackAtAStart, ClockGoes::BackWithinAStart}) {
        SCOPED_TRACE(wrong == ClockGoes::BackAtAStart ? "a start a month back"
                                                      : "a month back within a start");
        const Home story = live(wrong);
        EXPECT_EQ(story.savings, steady.savings);
        EXPECT_NEAR(story.catBed, steady.catBed, 0.1);
        EXPECT_NEAR(story.tv, steady.tv, 0.1);
    }
}

TEST(ProgressKept, LivesRegainedAtHomeSurviveAKillAfterTheWorldSelect) {
    test::Scratch dir;
    firstStart(dir, 0);
    seed(dir, [](SaveStore& s) {  // the save left 2 lives and 1 health at 10:00:00
        s.setInt("PlayerLives", 2);
        s.setInt("PlayerHealth", 1);
    });
    const std::string worldSelectThenKill = std::string("10 tap ") + kMenu +
                                            "House/Computer\n200 tap " + kMenu +
                                            "ComputerObject/Window/PlayButton\n300 app kill\n";
    test::runGame(
        args(dir, "Main", "2026-12-22T10:01:01Z", dir.write("in.txt", worldSelectThenKill)));
    {
        auto store = SaveStore::open(dir.path("s.db"));
        ASSERT_EQ(store->getString("DateTime"), "12/22/2026 10:01:04");  // the home's save
    }
    const std::string dump = dir.path("d.json");
    test::runGame(
        args(dir, "Main", "2026-12-22T10:01:10Z", dir.write("quit.txt", "2 app quit\n"), dump));
    const auto d = test::readJson(dump);
    const auto& stats = component(d, "PlayerCanvas", "PlayerCanvas");
    EXPECT_EQ(stats["lives"], 5);  // 2, and one for each 20 s of the minute away
    EXPECT_EQ(stats["health"], 5.0);
}

// The winning route of level 1, ended by a kill instead of a quit.
std::string routeOfLevel1EndedByAKill() {
    std::ifstream in(std::string(NL_SOURCE_DIR) + "/assets/routes/1.input");
    std::stringstream out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("app quit") != std::string::npos)
            line = line.substr(0, line.find(' ')) + " app kill";
        out << line << "\n";
    }
    return out.str();
}

// A fresh game whose first act is level 1, won and then killed: the next start is no first
// start-up (the experience stays), level 2 is open, and the home still gets its first values.
TEST(ProgressKept, AFirstGameKilledAfterItsFirstLevelKeepsItsProgress) {
    test::Scratch dir;
    test::runGame(args(dir, "1", "2026-12-22T10:00:00Z",
                       dir.write("route.txt", routeOfLevel1EndedByAKill())));
    float xp = 0;
    int coins = 0;
    {
        auto s = SaveStore::open(dir.path("s.db"));
        ASSERT_TRUE(s->has("Level1Score")) << "the route no longer wins level 1";
        xp = s->getFloat("XP");
        coins = s->getInt("Coins");
        EXPECT_GT(xp, 0);
        EXPECT_GT(coins, 0);
    }
    const std::string dump = dir.path("d.json");
    ASSERT_EQ(test::runGame(args(dir, "Main", "2026-12-22T10:05:00Z",
                                 dir.write("look.txt", "3 app quit\n"), dump)),
              0);
    const auto d = test::readJson(dump);
    const auto& stats = component(d, "PlayerCanvas", "PlayerCanvas");
    EXPECT_FALSE(stats["isFirstStartup"].get<bool>());
    EXPECT_EQ(stats["xp"].get<float>(), xp);
    EXPECT_EQ(d["store"]["Coins"], coins);
    EXPECT_EQ(d["store"]["World1PlayerLevel"], 2);
    EXPECT_EQ(d["store"]["Beta"], 1);
    EXPECT_EQ(d["store"]["ActiveChar"], "Beta");
    for (const char* key : {"bLevel", "cbLevel", "fLevel", "tvLevel"})
        EXPECT_EQ(d["store"][key], 1) << key;
    EXPECT_EQ(d["store"]["bUpCost"], 100);
    EXPECT_EQ(text(d, std::string(kMenu) + "Currencies/GoldText"), std::to_string(coins));
}

// A second tap while the cat walks: the walk goes on from where the cat is, and only the
// second object's window opens, when the cat stands at it.
TEST(ProgressKept, ASecondTapRetargetsTheWalkFromWhereTheCatIs) {
    struct Case {
        const char* what;
        std::string taps;
        float x, y;
        int floor;
        const char* window;
    } cases[] = {
        {"to the bank, then the fridge on the way to the stairs",
         "10 tap House/Bank\n40 tap House/Fridge\n", 7.9f, -5.0f, 1, "FridgeObject/Window"},
        {"to the bank, then the fridge while climbing", "10 tap House/Bank\n70 tap House/Fridge\n",
         7.9f, -5.0f, 1, "FridgeObject/Window"},
        {"to the bank, then the cat bed while climbing", "10 tap House/Bank\n70 tap House/CatBed\n",
         7.9f, 0.47f, 2, "CatBedObject/Window"},
        {"upstairs: to the cat bed, then the wardrobe behind the cat",
         "10 tap House/CatBed\n120 tap House/Wardrobe\n", -1.9f, 0.47f, 2,
         "WardrobeObject/ShopScreen"},
        {"downstairs: from the fridge to the bank, then the fridge again",
         "10 tap House/Fridge\n150 tap House/Bank\n170 tap House/Fridge\n", 7.9f, -5.0f, 1,
         "FridgeObject/Window"},
    };
    const char* windows[] = {"FridgeObject/Window", "BankObject/Window", "CatBedObject/Window",
                             "WardrobeObject/ShopScreen"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Scratch dir;
        std::string taps;
        std::istringstream lines(c.taps);
        for (std::string line; std::getline(lines, line);)
            taps += line.substr(0, line.find(' ')) + " tap " + kMenu +
                    line.substr(line.find("House/")) + "\n";
        const std::string dump = dir.path("d.json");
        std::vector<std::string> a =
            args(dir, "Main", "2026-12-22T10:00:00Z", dir.write("walk.txt", taps), dump);
        a.insert(a.end(), {"--frames", "600"});
        ASSERT_EQ(test::runGame(a), 0);
        const auto d = test::readJson(dump);
        const auto* figure = test::dumpObject(d, std::string(kMenu) + "House/PlayerMain");
        ASSERT_TRUE(figure);
        EXPECT_NEAR((*figure)["position"][0].get<float>(), c.x, 0.01);
        EXPECT_NEAR((*figure)["position"][1].get<float>(), c.y, 0.01);
        EXPECT_EQ(component(d, "HUD", "HomeNavigation")["currentFloor"], c.floor);
        for (const char* w : windows)
            EXPECT_EQ(active(d, std::string(kMenu) + w), std::string(w) == c.window) << w;
    }
}

// The gold and gems on show are the store's, from the first frame of "Main" (the shop that
// owns the display has never been opened) and after an upgrade is paid.
TEST(ProgressKept, TheGoldAndGemsShownAreTheStoresAtAllTimes) {
    test::Scratch dir;
    firstStart(dir, 150, 7);
    struct Look {
        int frames;
        const char* gold;
    } looks[] = {{2, "150"}, {175, "50"}};
    for (const Look& l : looks) {
        SCOPED_TRACE(l.frames);
        const std::string dump = dir.path("d.json");
        std::vector<std::string> a = args(dir, "Main", "2026-12-22T10:00:00Z",
                                          dir.write("buy.txt", buyBankUpgrade(1000)), dump);
        a.insert(a.end(), {"--frames", std::to_string(l.frames)});
        ASSERT_EQ(test::runGame(a), 0);
        const auto d = test::readJson(dump);
        EXPECT_FALSE(active(d, std::string(kMenu) + "WardrobeObject/ShopScreen"));
        EXPECT_EQ(text(d, std::string(kMenu) + "Currencies/GoldText"), l.gold);
        EXPECT_EQ(text(d, std::string(kMenu) + "Currencies/GemsText"), "7");
        if (l.frames > 2) {
            seed(dir, [](SaveStore& s) {  // back to the wallet before the purchase
                s.setInt("Coins", 150);
            });
        }
    }
}

// Two copies of the game on one save: the second one says so and does not start.
TEST(ProgressKept, ASecondCopyOnTheSameSaveIsRefused) {
    test::Scratch dir;
    firstStart(dir, 10);
    auto held = SaveStore::open(dir.path("s.db"));  // the first copy
    ASSERT_FALSE(held->inUseElsewhere());
    const std::string log = dir.path("log.txt");
    EXPECT_NE(
        test::runGame(args(dir, "Main", "2026-12-22T10:00:00Z", dir.write("q.txt", "3 app quit\n")),
                      log),
        0);
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("is in use by another copy of the game"), std::string::npos)
        << all.str();
    EXPECT_EQ(held->getInt("Coins"), 10);
}

}  // namespace
}  // namespace nl
