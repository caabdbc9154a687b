/*
 * Runs the real game as a separate launch per case and judges it from outside: by its exit code,
 * the JSON dump it writes and the text it prints. Each test makes a scratch folder first, since
 * scripts, dumps and logs are paths inside it. The first two tests read dumps, for the scene
 * reached and for two equal runs; the last two go through tables of good and bad arguments, where
 * a refusal is a code of 1 or 2.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e_support.hpp"

namespace nl {
namespace {

namespace fs = std::filesystem;

TEST(HeadlessApp, StartUpSceneOpensMainAfterTwoSecondsAndWritesItsDump) {
    test::Scratch dir;
    struct Case {
        int frames;
        const char* scene;
    } cases[] = {
        {119, "StartUp"},  // 119 frames of 1/60 s: not yet 2 s
        {122, "Main"},
    };
    // The frame counts straddle the change of scene: 119 / 60 is about 1.98 s and 122 / 60 about
    // 2.03 s. The exact 2 s at frame 120 is left out, so rounding in a summed clock cannot decide
    // the result.
    for (const Case& c : cases) {
        std::string dump = dir.path("dump.json");
        // Both cases write the same dump path, so a failed launch has to stop the test here; going
        // on could read the dump left by the case before.
        ASSERT_EQ(test::runGame({"--headless", "--frames", std::to_string(c.frames), "--store",
                                 dir.path("s.db"), "--dump", dump}),
                  0);
        auto d = test::readJson(dump);
        // A discarded value is how the JSON library marks text it could not parse. Indexing one by
        // key throws, so this check must come before the lookups below.
        ASSERT_FALSE(d.is_discarded());
        EXPECT_EQ(d["scene"], c.scene) << c.frames << " frames";
        EXPECT_EQ(d["frame"], c.frames);
    }
}

TEST(HeadlessApp, RunsAreReproducibleAndEndAtTheScriptsQuit) {
    test::Scratch dir;
    // No --frames is given to the two launches below, so the script's quit at frame 60 is what has
    // to end them.
    std::string script =
        dir.write("in.txt", "# comment\n30 key down D\n45 key up D\n60 app quit\n");
    std::string a = dir.path("a.json"), b = dir.path("b.json");
    ASSERT_EQ(test::runGame({"--headless", "--scene", "StartUp", "--input", script, "--dump", a}),
              0);
    ASSERT_EQ(test::runGame({"--headless", "--scene", "StartUp", "--input", script, "--dump", b}),
              0);
    auto da = test::readJson(a), db = test::readJson(b);
    EXPECT_EQ(da["frame"], 60);
    // Compares the whole object list, so a difference in any dumped component value fails, not
    // just a different final scene.
    EXPECT_EQ(da["objects"], db["objects"]);
}

TEST(HeadlessApp, BadArgumentsAndBadScriptsAreRefusedWithACode) {
    test::Scratch dir;
    // "sideways" stands where the good script above has "down" or "up".
    std::string bad = dir.write("bad.txt", "10 key sideways D\n");
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"--headless", "--bogus"}, 2},
        {{"--headless", "--frames", "ten"}, 2},
        {{"--headless", "--now", "yesterday"}, 2},
        {{"--headless", "--input", bad}, 2},
        {{"--headless", "--input", dir.path("missing.txt")}, 2},
        {{"--headless", "--scene", "NoSuchScene", "--frames", "1"}, 1},
        {{"--headless", "--window", "wide"}, 2},
        {{"--headless", "--window", "100x100"}, 2},
        {{"--headless", "--window", "2400x1080x2"}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(test::runGame(c.args), c.code) << c.args.back();
}

// Numbers out of their range, inputs that are no script file and outputs that cannot be
// written: each is refused with a line that says so and a code that is not success, at once.
TEST(HeadlessApp, NumbersInputsAndOutputsAreCheckedAtTheDoor) {
    test::Scratch dir;
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // game must therefore look at the kind of file before it reads, or this case would hang.
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir.path("folder"));
    const std::string huge = dir.path("huge.txt");
    {
        // The inner block closes the stream, and so flushes it, before any launch reads the file.
        // The loop stops once more than 9 MiB is written, which is past the 8 MB limit named in
        // the expected message.
        std::ofstream out(huge);
        const std::string line = "0 key down D                                                \n";
        for (size_t bytes = 0; bytes <= (9u << 20); bytes += line.size()) out << line;
    }
    // Writes the script while the table is being built, so the file exists before the case using
    // it runs. The file's name matters: the expected messages quote it with the line number, as in
    // "nan.txt:1:".
    const auto script = [&](const std::string& name, const std::string& text) {
        return std::vector<std::string>{"--headless", "--input", dir.write(name, text)};
    };
    const bool window = std::getenv("DISPLAY") != nullptr;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;  // in the output
    };
    // Several limits are tested from both sides: seed 4294967295 is accepted and 4294967296, which
    // is 2 to the 32nd, refused; finger 31 is accepted and 32 refused. When a limit changes,
    // change both rows. /dev/full opens normally but fails on writing, so those cases need the
    // game to check its writes and not just the open.
    std::vector<Case> cases = {
        {{"--headless", "--frames", "99999999999999999999"}, 2, "--frames takes a whole number"},
        {{"--headless", "--frames", "1000000001"}, 2, "--frames takes a whole number"},
        {{"--headless", "--frames", ""}, 2, "--frames takes a whole number"},
        {{"--headless", "--frames", "-1"}, 2, "--frames takes a whole number"},
        {{"--headless", "--frames", "+5"}, 2, "--frames takes a whole number"},
        {{"--headless", "--frames", " 5"}, 2, "--frames takes a whole number"},
        {{"--headless", "--frames", "0"}, 0, ""},
        {{"--headless", "--seed", "99999999999999"}, 2, "--seed takes a whole number"},
        {{"--headless", "--seed", "4294967296"}, 2, "--seed takes a whole number"},
        {{"--headless", "--seed", "4294967295", "--frames", "1"}, 0, ""},
        {{"--headless", "--frame-time", ""}, 2, "--frame-time takes seconds"},
        {{"--headless", "--frame-time", "1e400"}, 2, "--frame-time takes seconds"},
        {{"--headless", "--frame-time", "nan"}, 2, "--frame-time takes seconds"},
        {{"--headless", "--frame-time", "0.5s"}, 2, "--frame-time takes seconds"},
        {{"--headless", "--window", "99999999999x720"}, 2, "--window takes a size"},
        {{"--headless", "--window", "2400x"}, 2, "--window takes a size"},
        {{"--headless", "--window", "+2400x1080"}, 2, "--window takes a size"},
        {{"--headless", "--input", dir.path("folder")}, 2, "a folder"},
        {{"--headless", "--input", fifo}, 2, "not a regular file"},
        {{"--headless", "--input", "/dev/zero"}, 2, "not a regular file"},
        {{"--headless", "--input", huge}, 2, "larger than 8 MB"},
        {script("finger.txt", "0 press 32 10 10\n"), 2, "finger.txt:1: press takes a finger"},
        {script("minus.txt", "0 release -1\n"), 2, "minus.txt:1: release takes a finger"},
        {script("nan.txt", "0 press 0 nan 10\n"), 2, "nan.txt:1:"},
        {script("far.txt", "0 move 0 10 2e6\n"), 2, "far.txt:1: move takes a finger"},
        {script("late.txt", "99999999999999999999 app quit\n"), 2, "late.txt:1: the frame number"},
        {script("ok.txt", "0 press 31 -10 999999\n1 release 31\n2 app quit\n"), 0, ""},
        {{"--headless", "--frames", "1", "--dump", "/dev/full"}, 2, "The dump cannot be written"},
    };
    // These cases leave out --headless and so need a display. The two failures end with different
    // codes, 1 for the screenshot and 2 for the recording.
    if (window) {
        cases.push_back({{"--frames", "3", "--window", "640x360", "--screenshot", "/dev/full"},
                         1,
                         "The screenshot /dev/full cannot be written"});
        cases.push_back({{"--frames", "3", "--window", "640x360", "--record", "/dev/full"},
                         2,
                         "The recording cannot be written to /dev/full"});
    } else {
        std::printf("No DISPLAY: the window's --screenshot and --record go unchecked.\n");
    }
    const std::string log = dir.path("out.txt");
    for (const Case& c : cases) {
        // Prints the full argument list, because the last argument alone would not tell many of
        // these cases apart.
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(test::runGame(c.args, log, 60), c.code) << shown;
        std::ifstream in(log);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string out((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        EXPECT_NE(out.find(c.says), std::string::npos) << shown << " said:\n" << out;
        // A refused run must not also report success, so neither line announcing a finished
        // screenshot or recording may appear.
        if (c.code != 0) {
            EXPECT_EQ(out.find("Screenshot of frame"), std::string::npos) << shown;
            EXPECT_EQ(out.find("Input recorded to"), std::string::npos) << shown;
        }
    }
}

}  // namespace
}  // namespace nl
