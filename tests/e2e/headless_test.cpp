/*
 * Runs the game headless through test::runGame and judges each run from outside, by its exit code
 * and by the JSON dump it leaves. Every test keeps its store, script and dumps in its own scratch
 * folder. Runs end at a frame count or at the script's quit, so nothing here waits on the wall
 * clock.
 */
#include <gtest/gtest.h>

#include "e2e_support.hpp"

namespace nl {
namespace {

TEST(HeadlessApp, StartUpSceneOpensMainAfterTwoSecondsAndWritesItsDump) {
    test::Scratch dir;
    struct Case {
        int frames;
        const char* scene;
    } cases[] = {
        {119, "StartUp"},  // 119 frames of 1/60 s: not yet 2 s
        {122, "Main"},
    };
    // Both cases use one store, so the second run starts from what the first left. At 60 frames a
    // second, 119 frames make 1.98 s and 122 make 2.03 s, either side of the switch.
    for (const Case& c : cases) {
        std::string dump = dir.path("dump.json");
        ASSERT_EQ(test::runGame({"--headless", "--frames", std::to_string(c.frames), "--store", dir.path("s.db"),
                                 "--dump", dump}),
                  0);
        auto d = test::readJson(dump);
        ASSERT_FALSE(d.is_discarded());
        EXPECT_EQ(d["scene"], c.scene) << c.frames << " frames";
        EXPECT_EQ(d["frame"], c.frames);
    }
}

TEST(HeadlessApp, RunsAreReproducibleAndEndAtTheScriptsQuit) {
    test::Scratch dir;
    std::string script = dir.write("in.txt", "# comment\n30 key down D\n45 key up D\n60 app quit\n");
    std::string a = dir.path("a.json"), b = dir.path("b.json");
    ASSERT_EQ(test::runGame({"--headless", "--scene", "StartUp", "--input", script, "--dump", a}), 0);
    ASSERT_EQ(test::runGame({"--headless", "--scene", "StartUp", "--input", script, "--dump", b}), 0);
    auto da = test::readJson(a), db = test::readJson(b);
    EXPECT_EQ(da["frame"], 60);
    // Only the objects are compared between the two dumps; frame 60 is the script's quit, as no
    // --frames is given.
    EXPECT_EQ(da["objects"], db["objects"]);
}

TEST(HeadlessApp, BadArgumentsAndBadScriptsAreRefusedWithACode) {
    test::Scratch dir;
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
    // Code 2 answers a refused argument or script, code 1 a well-formed command line whose scene
    // does not exist.
    for (const Case& c : cases) EXPECT_EQ(test::runGame(c.args), c.code) << c.args.back();
}

}  // namespace
}  // namespace nl
