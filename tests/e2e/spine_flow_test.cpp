// The game's spine driven through the real binary: start-up, the level road from home, the
// pause menu with its advert request, the result screen, the skip dialogue and the mute toggles.
#include <filesystem>

#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Looks before it indexes, since reading a missing key of a const json with [] is undefined.
// Whatever is missing gives a shared null, which equals no expected text, number or flag, so the
// check fails instead of crashing. The reference otherwise points into the dump, which must
// outlive it.
const json& field(const json& dump, const std::string& path, const std::string& component,
                  const std::string& name) {
    static const json none;
    const json* o = test::dumpObject(dump, path);
    if (!o || !(*o)["components"].contains(component) ||
        !(*o)["components"][component].contains(name))
        return none;
    return (*o)["components"][component][name];
}

// A stored value from a dump, or null when the key is missing.
json saved(const json& dump, const std::string& key) {
    return dump["store"].contains(key) ? dump["store"][key] : json();
}

// A missing object counts as hidden, so a false answer means hidden only when the path is spelled
// exactly.
bool shown(const json& dump, const std::string& path) {
    const json* o = test::dumpObject(dump, path);
    return o && (*o)["active"].get<bool>();
}

// Counts log lines, not occurrences: a line holding the text twice still adds one.
int count(const json& dump, const std::string& line) {
    int n = 0;
    for (auto& l : dump["log"]) n += l.get<std::string>().find(line) != std::string::npos;
    return n;
}

// Every run is a new process that plays its script from the first frame, so a test looks at
// several moments of one script by running it again with a larger frame count. The store file
// carries over from run to run unless seed() replaces it.
class SpineFlow : public ::testing::Test {
  protected:
    // Runs the game for `frames` frames with the script and returns the dump.
    json run(const std::vector<std::string>& extra, int frames) {
        std::string dump = dir.path("dump.json");
        // Without this, a run that died before writing its dump would be judged by the dump of the
        // run before.
        fs::remove(dump);
        std::vector<std::string> args = {
            "--headless", "--frames", std::to_string(frames), "--store",
            store,        "--now",    "2026-12-22T10:00:00Z", "--dump",
            dump};
        args.insert(args.end(), extra.begin(), extra.end());
        int code = test::runGame(args, dir.path("log.txt"));
        json d = test::readJson(dump);
        EXPECT_EQ(code, 0) << (d.is_object() ? d["log"].dump() : "no dump");
        return d;
    }
    // Starts each run from the store as the test set it up.
    void seed(const std::vector<std::pair<std::string, int>>& ints) {
        // Deletes the whole file and not just the listed keys, so nothing an earlier run saved
        // remains. The store is closed again before the game process opens it.
        fs::remove(store);
        auto s = SaveStore::open(store);
        for (auto& [k, v] : ints) s->setInt(k, v);
        s->close();
    }
    // An asset folder with the game's prefabs and Main, and level scenes whose level-over screen
    // is up with its next and skip buttons, as the level result leaves it.
    std::string resultAssets(const std::vector<std::string>& levels) {
        // The folder holds only Main and the levels named by the caller, so a test must list each
        // level it expects to land in as well as the one it starts from.
        fs::path root = dir.path("assets");
        fs::create_directories(root / "scenes");
        fs::copy(fs::path(NL_SOURCE_DIR) / "assets/prefabs", root / "prefabs",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(NL_SOURCE_DIR) / "assets/scenes/Main.json",
                      root / "scenes/Main.json", fs::copy_options::overwrite_existing);
        // The write relies on the scenes folder made above, as opening a file does not create its
        // parent folders.
        for (auto& n : levels)
            dir.write("assets/scenes/" + n + ".json", R"({"objects": [{"prefab": "Singletons"},
                {"prefab": "LevelHUD", "overrides": {"LevelOverScreen": {"active": true},
                 "LevelOverScreen/NextLevelButton": {"active": true},
                 "LevelOverScreen/SkipLevelButton": {"active": true}}}]})");
        return root.string();
    }

    test::Scratch dir;
    std::string store = dir.path("store.db");
};

TEST_F(SpineFlow, FreshStoreStartsUpIntoMainAndTheFirstSaveWritesTheStartingStatistics) {
    // Stops just before start-up moves on to Main. The store must still lack isFirstStartup here,
    // or the longer run below, which uses the same file, would no longer be a first start.
    json before = run({}, 119);
    EXPECT_EQ(before["scene"], "StartUp");
    EXPECT_FALSE(before["store"].contains("isFirstStartup"));

    json after = run({}, 130);
    EXPECT_EQ(after["scene"], "Main");
    EXPECT_EQ(saved(after, "isFirstStartup"), 1);
    EXPECT_EQ(saved(after, "PlayerHealth"), 5);
    EXPECT_EQ(saved(after, "PlayerLives"), 9);
    EXPECT_EQ(saved(after, "PlayerLevel"), 1);
    EXPECT_EQ(saved(after, "NextLevel"), 20.0);
    EXPECT_EQ(saved(after, "XP"), 0.0);
    // Two seconds past the time given with --now: the game's clock starts there and moves on with
    // the run.
    EXPECT_EQ(saved(after, "DateTime"), "12/22/2026 10:00:02");
    EXPECT_EQ(count(after, "Either the DateTime was invalid or there wasn't a saved time."), 1);
}

// The way from home into a level goes through the level select, which the progression tests
// drive button by button; this road starts in the level.
TEST_F(SpineFlow, InLevelSevenThroughThePauseMenuAndBackHome) {
    // The number on each line is the frame of the tap. The runs below stop between taps: 40 frames
    // ends after the first pause but before the resume at 50, and 105 ends while the advert from
    // the pause at 100 is still open.
    std::string script =
        dir.write("road.input",
                  "30 tap HUD/ControllerBar/PauseButton\n"  // no advert loaded yet
                  "50 tap HUD/Pause Menu/ResumeButton\n"
                  "100 tap HUD/ControllerBar/PauseButton\n"  // an advert is ready now
                  "110 tap Test Advert/Close\n"
                  "130 tap HUD/Pause Menu/ReplayButton\n"
                  "150 tap HUD/ControllerBar/PauseButton\n"
                  "170 tap HUD/Pause Menu/HomeButton\n");
    std::vector<std::string> in = {"--scene", "7", "--input", script};
    // A returning player who has won the first level: interstitials may come.
    seed({{"isFirstStartup", 1}, {"Level1Score", 1200}});

    json level = run(in, 20);
    EXPECT_EQ(level["scene"], "7");
    EXPECT_EQ(field(level, "HUD", "LoadLevel", "currentLevelName"), "7");
    EXPECT_EQ(field(level, "HUD", "LoadLevel", "nextLevelName"), "8");
    EXPECT_EQ(level["timeScale"], 1.0);
    // The pauses below each ask for an interstitial.
    const std::string notReady = "Interstitial ad not ready at the moment! Please try again later!";
    // Refusals logged by frame 20, before any tap. Later runs repeat those same frames, so
    // comparing with this number leaves only what the pauses added.
    const int before = count(level, notReady);

    json paused = run(in, 40);
    EXPECT_EQ(paused["timeScale"], 0.0);
    EXPECT_EQ(field(paused, "GameManager", "GameManager", "isPaused"), true);
    EXPECT_TRUE(shown(paused, "HUD/Pause Menu"));
    EXPECT_FALSE(shown(paused, "HUD/ControllerBar/PauseButton"));
    EXPECT_EQ(count(paused, notReady), before + 1);

    json resumed = run(in, 60);
    EXPECT_EQ(resumed["timeScale"], 1.0);
    EXPECT_FALSE(shown(resumed, "HUD/Pause Menu"));
    EXPECT_TRUE(shown(resumed, "HUD/ControllerBar/PauseButton"));

    json advert = run(in, 105);
    EXPECT_EQ(advert["timeScale"], 0.0);
    EXPECT_NE(test::dumpObject(advert, "Test Advert"), nullptr);
    EXPECT_EQ(count(advert, notReady), before + 1);  // this time it was shown

    // Replay was tapped in a paused game, so the reloaded level must have both the time scale and
    // the pause flag put back. The same holds for the way home below.
    json replayed = run(in, 140);
    EXPECT_EQ(replayed["scene"], "7");
    EXPECT_EQ(replayed["timeScale"], 1.0);
    EXPECT_EQ(field(replayed, "GameManager", "GameManager", "isPaused"), false);
    EXPECT_FALSE(shown(replayed, "HUD/Pause Menu"));

    json home = run(in, 180);
    EXPECT_EQ(home["scene"], "Main");
    EXPECT_EQ(home["timeScale"], 1.0);
    EXPECT_EQ(field(home, "GameManager", "GameManager", "isPaused"), false);
}

TEST_F(SpineFlow, ResultScreenLeadsOnAndTheLastLevelLeadsHome) {
    // Level 13 is there as the landing place after 12. Nothing follows 135, the last level, so its
    // next button has to lead to Main.
    std::string assets = resultAssets({"12", "13", "135"});
    struct Case {
        const char* scene;
        const char* control;
        const char* lands;
    } cases[] = {
        {"12", "HUD/LevelOverScreen/NextLevelButton", "13"},
        {"12", "HUD/LevelOverScreen/ReplayButton", "12"},
        {"12", "HUD/LevelOverScreen/HomeButton", "Main"},
        {"135", "HUD/LevelOverScreen/NextLevelButton", "Main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.control);
        // The tap at frame 10 leaves 20 of the 30 frames for the change of scene. Each case
        // overwrites the same script file.
        std::string script = dir.write("result.input", "10 tap " + std::string(c.control) + "\n");
        json d = run({"--assets", assets, "--scene", c.scene, "--input", script}, 30);
        EXPECT_EQ(d["scene"], c.lands);
        EXPECT_EQ(count(d, "\" stays."), 0);  // no load was refused
    }
}

TEST_F(SpineFlow, SkipDialogueSpendsASkipAndOpensTheNextLevel) {
    std::string assets = resultAssets({"12", "13"});
    std::string script = dir.write("skip.input",
                                   "10 tap HUD/LevelOverScreen/SkipLevelButton\n"
                                   "20 tap HUD/SkipLevelConfirmation/CancelButton\n"
                                   "30 tap HUD/LevelOverScreen/SkipLevelButton\n"
                                   "40 tap HUD/SkipLevelConfirmation/ConfirmButton\n");
    std::vector<std::string> in = {"--assets", assets, "--scene", "12", "--input", script};

    // Seeded again before each run, because every run replays the script from its start and the
    // last one spends a skip.
    seed({{"Skip", 3}, {"World1PlayerLevel", 12}});
    json asking = run(in, 15);
    EXPECT_TRUE(shown(asking, "HUD/SkipLevelConfirmation"));
    EXPECT_FALSE(shown(asking, "HUD/LevelOverScreen"));
    // The text shows the count after spending: 3 held less 1 leaves 2.
    EXPECT_EQ(field(asking, "HUD/SkipLevelConfirmation/SkipLevelText", "Text", "text"),
              "Are you sure you want to use (1) Skip to skip this level?\n\nYou will have (2) "
              "Skips remaining.");

    seed({{"Skip", 3}, {"World1PlayerLevel", 12}});
    json cancelled = run(in, 25);
    EXPECT_FALSE(shown(cancelled, "HUD/SkipLevelConfirmation"));
    EXPECT_TRUE(shown(cancelled, "HUD/LevelOverScreen"));
    EXPECT_EQ(saved(cancelled, "Skip"), 3);

    seed({{"Skip", 3}, {"World1PlayerLevel", 12}});
    // Runs through all four taps: ask, cancel, ask again, confirm. Only the confirmation spends,
    // so 3 skips become 2, and the world count goes from 12 to 13 to open the next level.
    json skipped = run(in, 50);
    EXPECT_EQ(skipped["scene"], "13");
    EXPECT_EQ(saved(skipped, "Skip"), 2);
    EXPECT_EQ(saved(skipped, "World1PlayerLevel"), 13);
}

TEST_F(SpineFlow, MuteTogglesAreStoredAndShownWhenThePauseMenuOpens) {
    std::string script = dir.write("mute.input",
                                   "10 tap HUD/ControllerBar/PauseButton\n"
                                   "20 tap HUD/Pause Menu/MuteMusicButton\n"
                                   "30 tap HUD/Pause Menu/MuteSoundButton\n"
                                   "40 tap HUD/Pause Menu/MuteMusicButton\n");
    std::vector<std::string> in = {"--scene", "7", "--input", script};
    // Stored values are 1 for sound on and -1 for muted. Each step stops five frames after a tap:
    // 15 after the menu opens, 25 after music is muted, 35 after sound is muted too, and 45 after
    // music is switched back on.
    struct Step {
        int frames;
        int music, sound;
    } steps[] = {{15, 1, 1}, {25, -1, 1}, {35, -1, -1}, {45, 1, -1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frames);
        // The toggles flip what is stored, so each run must start unmuted. Left over from the run
        // before, a music value of -1 would be turned to 1 by the tap at frame 20.
        seed({{"MusicMuted", 1}, {"SFXMuted", 1}});
        json d = run(in, s.frames);
        EXPECT_EQ(saved(d, "MusicMuted"), s.music);
        EXPECT_EQ(saved(d, "SFXMuted"), s.sound);
        EXPECT_EQ(shown(d, "HUD/Pause Menu/MuteMusicButton/MusicMuted"), s.music == -1);
        EXPECT_EQ(shown(d, "HUD/Pause Menu/MuteSoundButton/SoundMuted"), s.sound == -1);
    }
}

}  // namespace
}  // namespace nl
