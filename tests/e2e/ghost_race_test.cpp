// Racing a ghost, played as a player plays it: the real game headless, a level won by its route,
// the save kept between launches; then the same route again against the ghost of that run.
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "engine/store/save_store.hpp"
#include "game/level/ghost_run.hpp"

namespace nl {
namespace {

using json = nlohmann::json;

const std::string kRoute = std::string(NL_SOURCE_DIR) + "/assets/routes/1.input";
constexpr const char* kNow = "2026-12-22T10:00:00Z";

json play(const test::Scratch& dir, std::vector<std::string> args) {
    const std::string dump = dir.path("d.json");
    std::vector<std::string> all = {"--headless", "--store", dir.path("s.db"), "--now", kNow,
                                    "--dump",     dump};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(test::runGame(all), 0);
    return test::readJson(dump);
}
json playLevel1(const test::Scratch& dir, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--scene", "1", "--input", kRoute};
    args.insert(args.end(), more.begin(), more.end());
    return play(dir, args);
}
void editStore(const test::Scratch& dir, const std::function<void(SaveStore&)>& edit) {
    auto store = SaveStore::open(dir.path("s.db"));
    ASSERT_TRUE(store);
    edit(*store);
    store->close();
}
// A player who went home once and then won level 1 by its route: their best run is kept.
json firstWin(const test::Scratch& dir) {
    play(dir, {"--scene", "Main", "--frames", "3"});
    return playLevel1(dir);
}

const json& obj(const json& d, const std::string& path) {
    static const json none;
    const json* o = test::dumpObject(d, path);
    return o ? *o : none;
}
const json& ghostRace(const json& d) { return test::dumpComponent(d, "HUD", "GhostRace"); }
float distance(const json& a, const json& b) {
    return std::hypot(a[0].get<float>() - b[0].get<float>(), a[1].get<float>() - b[1].get<float>());
}
// Everything in the world but the ghost itself and the component that shows it.
json worldOf(const json& d) {
    json out = json::array();
    for (const json& o : d["objects"]) {
        const std::string path = o["path"];
        if (path == "Ghost" || path.rfind("Ghost/", 0) == 0) continue;
        json copy = o;
        if (path == "HUD") copy["components"].erase("GhostRace");
        if (path == "HUD/LevelOverScreen/BestText") continue;
        out.push_back(copy);
    }
    return out;
}

// The run that won is kept; the next attempt, on the same route, races a ghost that is where the
// cat is at every moment of the clock, ends where the cat ended with the score it won, and leaves
// the world (coins, switches, doors, every object) exactly as an attempt without the ghost.
TEST(GhostRace, TheBestRunComesBackAsAGhostInStepWithTheClockAndTouchesNothing) {
    test::Scratch dir;
    const json won = firstWin(dir);
    const int score = test::dumpComponent(won, "HUD", "ScoreTracker")["score"].get<int>();
    ASSERT_GT(score, 0);
    EXPECT_TRUE(ghostRace(won)["kept"].get<bool>());
    EXPECT_FALSE(ghostRace(won)["racing"].get<bool>()) << "nothing to race on a first win";
    EXPECT_FALSE(test::dumpObject(won, "Ghost")) << "no ghost is drawn without a best run";
    EXPECT_FALSE(test::dumpActive(won, "HUD/LevelOverScreen/BestText"));
    const std::string code = won["store"].value("Level1Ghost", "");
    const auto run = GhostRun::fromCode(code);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->score, score);
    EXPECT_EQ(run->level, 1);

    // In step: mid-run, at any frame, the ghost is where the cat is (the route plays the same).
    // Between its samples (20 a second) the ghost glides straight, a few hundredths of a unit off
    // the cat's curve at a landing; a ghost even three frames late would be a quarter unit off.
    for (int frame : {30, 121, 300, 451, 600, 777}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const json mid = playLevel1(dir, {"--frames", std::to_string(frame)});
        ASSERT_TRUE(ghostRace(mid)["racing"].get<bool>());
        EXPECT_LT(distance(obj(mid, "Ghost")["position"], obj(mid, "Player")["position"]), 0.1f);
        EXPECT_FALSE(obj(mid, "Ghost")["components"].contains("Rigidbody"));
    }

    // To the end, with the ghost and without it.
    const std::string before = dir.path("before.db");
    std::filesystem::copy_file(dir.path("s.db"), before);
    const json raced = playLevel1(dir);
    std::filesystem::copy_file(before, dir.path("s.db"),
                               std::filesystem::copy_options::overwrite_existing);
    editStore(dir, [](SaveStore& s) { s.setInt("Ghosts", -1); });
    const json alone = playLevel1(dir);

    EXPECT_TRUE(ghostRace(raced)["racing"].get<bool>());
    EXPECT_EQ(ghostRace(raced)["ghostScore"].get<int>(), score);
    EXPECT_LT(distance(obj(raced, "Ghost")["position"], obj(raced, "Player")["position"]),
              1.0f / 256);
    EXPECT_EQ(test::dumpComponent(raced, "HUD", "ScoreTracker")["score"].get<int>(), score);
    // At the exit the ghost, like the cat, is gone.
    int parts = 0;
    for (const json& part : raced["objects"]) {
        if (part["path"].get<std::string>().rfind("Ghost/", 0) != 0) continue;
        ++parts;
        EXPECT_FALSE(part["components"]["SpriteRenderer"]["enabled"].get<bool>()) << part["path"];
    }
    EXPECT_EQ(parts, 11) << "the cat's eleven parts";
    EXPECT_EQ(test::dumpComponent(raced, "HUD/LevelOverScreen/BestText", "Text")["text"],
              "Best equalled (" + std::to_string(score) + ")");
    EXPECT_FALSE(ghostRace(alone)["racing"].get<bool>()) << "ghosts turned off";
    EXPECT_FALSE(test::dumpActive(raced, "HUD/WatchButton")) << "only a friend's run is watched";
    EXPECT_FALSE(test::dumpObject(alone, "Ghost"));
    EXPECT_EQ(worldOf(raced), worldOf(alone));
    json storeRaced = raced["store"], storeAlone = alone["store"];
    storeAlone.erase("Ghosts");
    EXPECT_EQ(storeRaced, storeAlone);
    EXPECT_EQ(storeRaced.value("Level1Ghost", ""), code) << "an equal run replaces nothing";
}

// The result panel against the best so far, and which runs are kept.
TEST(GhostRace, TheResultSaysHowFarTheBestWasBeatenOrMissedAndKeepsOnlyABetterRun) {
    test::Scratch first;
    const std::string code = firstWin(first)["store"].value("Level1Ghost", "");
    ASSERT_FALSE(code.empty());
    const int score = GhostRun::fromCode(code)->score;
    const std::string other = "AAAA";              // a kept run that no longer reads
    GhostRun changed = *GhostRun::fromCode(code);  // a kept run of the level before it changed
    changed.version ^= 1;
    const std::string ofAnotherVersion = *changed.toCode();
    struct Case {
        const char* what;
        int best;                 // -1: no best yet
        const std::string* kept;  // the ghost kept before, or none
        std::string line;         // the result panel's line; empty: not shown
        bool replaced;
    } cases[] = {
        {"a first win", -1, nullptr, "", true},
        {"a better run", 100, &code, "Best beaten by " + std::to_string(score - 100) + " (100)",
         true},
        {"a worse run", 5000, &code, "Best missed by " + std::to_string(5000 - score) + " (5000)",
         false},
        {"a worse run, but no ghost kept yet", 5000, nullptr,
         "Best missed by " + std::to_string(5000 - score) + " (5000)", true},
        {"a worse run beside a broken ghost", 5000, &other,
         "Best missed by " + std::to_string(5000 - score) + " (5000)", true},
        {"a worse run beside the ghost of the level before it changed", 5000, &ofAnotherVersion,
         "Best missed by " + std::to_string(5000 - score) + " (5000)", true},
        {"the best equalled", score, &code, "Best equalled (" + std::to_string(score) + ")", false},
        {"the best missed by one", score + 1, &code,
         "Best missed by 1 (" + std::to_string(score + 1) + ")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Scratch dir;
        play(dir, {"--scene", "Main", "--frames", "3"});
        editStore(dir, [&](SaveStore& s) {
            if (c.best >= 0) s.setInt("Level1Score", c.best);
            // A kept run of a better score than its own makes a replaced ghost plain to see.
            if (c.kept) s.setString("Level1Ghost", *c.kept);
        });
        const json d = playLevel1(dir);
        EXPECT_EQ(test::dumpActive(d, "HUD/LevelOverScreen/BestText"), !c.line.empty());
        if (!c.line.empty()) {
            EXPECT_EQ(test::dumpComponent(d, "HUD/LevelOverScreen/BestText", "Text")["text"],
                      c.line);
        }
        EXPECT_EQ(ghostRace(d)["kept"].get<bool>(), c.replaced);
        const std::string now = d["store"].value("Level1Ghost", "");
        if (c.replaced) {
            EXPECT_TRUE(GhostRun::fromCode(now));
        } else {
            EXPECT_EQ(now, *c.kept);
        }
        if (c.kept == &other) {
            bool said = false;
            for (const auto& line : d["log"])
                said |= line.get<std::string>().find("kept run of level 1 cannot be read") !=
                        std::string::npos;
            EXPECT_TRUE(said);
        }
    }
}

// The desktop has no app to hand a link to: its result panel offers no "Share run".
TEST(GhostRace, TheDesktopResultPanelOffersNoShareButton) {
    test::Scratch dir;
    const json d = firstWin(dir);
    ASSERT_TRUE(d["store"].contains("Level1Ghost"));
    EXPECT_FALSE(test::dumpObject(d, "HUD/LevelOverScreen/ShareButton"));
    EXPECT_FALSE(test::dumpObject(d, "HUD/LevelOverScreen/ShareNote"));
}

// A friend's run given with --run: a good one opens its level and is raced there; a bad one is
// refused on the start-up screen and the save is exactly as a start without it.
TEST(GhostRace, AFriendsRunIsRacedAndABadCodeIsRefusedWithoutTouchingTheSave) {
    test::Scratch friendDir;
    const std::string code = firstWin(friendDir)["store"].value("Level1Ghost", "");
    auto run = GhostRun::fromCode(code);
    ASSERT_TRUE(run);

    // A fresh player opens the code: level 1 starts at once and the friend's run is the ghost.
    {
        test::Scratch dir;
        const json d = play(dir, {"--run", code, "--frames", "5"});
        EXPECT_EQ(d["scene"], "1");
        EXPECT_TRUE(ghostRace(d)["friendRun"].get<bool>());
        EXPECT_TRUE(test::dumpObject(d, "Ghost"));
        EXPECT_FALSE(d["store"].contains("Level1Ghost")) << "a friend's run is not kept as ours";
        const json won = playLevel1(dir, {"--run", code});
        EXPECT_EQ(test::dumpComponent(won, "HUD/LevelOverScreen/BestText", "Text")["text"],
                  "Friend's run equalled (" + std::to_string(run->score) + ")");
    }

    GhostRun otherVersion = *run;
    otherVersion.version ^= 1;
    // The same track on levels a new player has not opened: a later level, a closed world.
    GhostRun locked = *run, closedWorld = *run;
    locked.level = 5;
    locked.version = levelVersion(5);
    closedWorld.level = 46;
    closedWorld.version = levelVersion(46);
    GhostRun noSuchLevel = *run;
    noSuchLevel.level = 136;
    const std::string unreadable = "This run can't be read";
    struct Case {
        const char* what;
        std::string code;
        std::string line;
    } cases[] = {
        {"cut short", code.substr(0, code.size() / 2), unreadable},
        {"damaged", code.substr(0, 10) + "*" + code.substr(11), unreadable},
        {"hand-made", "hello-friend", unreadable},
        {"oversized", std::string(GhostRun::kMaxCodeChars * 3, 'A'), unreadable},
        {"not base64", "<script>alert(1)</script>", unreadable},
        {"another version of the level", *otherVersion.toCode(),
         "This run was made on another version of level 1 - 1"},
        {"a level that does not exist", *noSuchLevel.toCode(), unreadable},
        {"a level not open yet", *locked.toCode(), "Level 1 - 5 is not open yet"},
        {"a world not open yet", *closedWorld.toCode(), "Level 2 - 1 is not open yet"},
    };
    {
        // Once the player has opened level 5, its run opens it.
        test::Scratch dir;
        play(dir, {"--scene", "Main", "--frames", "3"});
        editStore(dir, [](SaveStore& s) { s.setInt("World1PlayerLevel", 5); });
        EXPECT_EQ(play(dir, {"--run", *locked.toCode(), "--frames", "5"})["scene"], "5");
    }
    test::Scratch plain;
    const json without = play(plain, {"--frames", "30"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Scratch dir;
        const json d = play(dir, {"--run", c.code, "--frames", "30"});
        EXPECT_EQ(d["scene"], "StartUp");
        EXPECT_TRUE(test::dumpActive(d, "Splash/RunNote"));
        EXPECT_EQ(test::dumpComponent(d, "Splash/RunNote", "Text")["text"], c.line);
        EXPECT_EQ(d["store"], without["store"]);
    }
}

// A friend's run can be watched first: the camera follows the ghost to the run's end while the
// cat waits at the start and the world stays as it is, then the level starts again for the race.
TEST(GhostRace, AFriendsRunCanBeWatchedToItsEndAndThenRaced) {
    test::Scratch friendDir;
    const std::string code = firstWin(friendDir)["store"].value("Level1Ghost", "");
    const auto run = GhostRun::fromCode(code);
    ASSERT_TRUE(run);
    test::Scratch dir;
    const std::string taps = dir.write("watch.txt", "5 tap HUD/WatchButton\n");
    auto at = [&](int frame) {
        return play(dir, {"--scene", "1", "--run", code, "--input", taps, "--frames",
                          std::to_string(frame)});
    };
    const json offered = play(dir, {"--scene", "1", "--run", code, "--frames", "4"});
    EXPECT_TRUE(test::dumpActive(offered, "HUD/WatchButton"));

    const json watching = at(400);
    EXPECT_TRUE(ghostRace(watching)["watching"].get<bool>());
    EXPECT_FALSE(test::dumpActive(watching, "HUD/WatchButton"));
    EXPECT_EQ(test::dumpComponent(watching, "Main Camera", "Camera")["target"], "Ghost");
    EXPECT_GT(obj(watching, "Ghost")["position"][0].get<float>(),
              obj(watching, "Player")["position"][0].get<float>() + 3.0f);
    EXPECT_EQ(test::dumpComponent(watching, "GameManager", "GameManager")["tempCoinCounter"], 0)
        << "the ghost takes no coin";

    // The run ends at its clock; a second later the race begins from the start.
    const int after = static_cast<int>((run->endTime + 2.5f) * 60.0f);
    const json race = at(after);
    EXPECT_EQ(race["scene"], "1");
    EXPECT_FALSE(ghostRace(race)["watching"].get<bool>());
    EXPECT_TRUE(ghostRace(race)["friendRun"].get<bool>());
    EXPECT_EQ(test::dumpComponent(race, "Main Camera", "Camera")["target"], "Player");
    EXPECT_LT(test::dumpComponent(race, "HUD", "ScoreTracker")["time"].get<float>(), 2.0f);
    EXPECT_FALSE(race["store"].contains("Level1Score")) << "watching wins nothing";
}

// The home's Options hold a Ghost row: it says On with nothing saved, and each tap turns ghosts
// off or on again in the save, which the next level obeys.
TEST(GhostRace, TheOptionsGhostRowTurnsGhostsOffAndOnInTheSave) {
    test::Scratch dir;
    firstWin(dir);
    const std::string options =
        "10 tap HUD/MainMenuScreen/House/Computer\n"
        "200 tap HUD/MainMenuScreen/ComputerObject/Window/OptionsButton\n";
    const std::string row = "HUD/OptionsWindow/GhostButton";
    auto home = [&](const std::string& taps) {
        return play(dir, {"--scene", "Main", "--input", dir.write("in.txt", options + taps),
                          "--frames", "240"});
    };
    const json fresh = home("");
    EXPECT_EQ(test::dumpComponent(fresh, row + "/Label", "Text")["text"], "Ghost");
    EXPECT_EQ(test::dumpComponent(fresh, row + "/State", "Text")["text"], "On");
    EXPECT_FALSE(fresh["store"].contains("Ghosts"));

    const json off = home("220 tap " + row + "\n");
    EXPECT_EQ(test::dumpComponent(off, row + "/State", "Text")["text"], "Off");
    EXPECT_EQ(off["store"].value("Ghosts", 0), -1);
    EXPECT_FALSE(ghostRace(playLevel1(dir, {"--frames", "60"}))["racing"].get<bool>());

    const json on = home("220 tap " + row + "\n");
    EXPECT_EQ(test::dumpComponent(on, row + "/State", "Text")["text"], "On");
    EXPECT_EQ(on["store"].value("Ghosts", 0), 1);
    EXPECT_TRUE(ghostRace(playLevel1(dir, {"--frames", "60"}))["racing"].get<bool>());
}

}  // namespace
}  // namespace nl
