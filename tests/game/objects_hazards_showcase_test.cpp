/*
 * Plays each showcase level in a child process fed by an input route, then judges the run by the
 * JSON dump it wrote. The dump is read only after an exit status of 0. Store and dump paths carry
 * the process id and level name, keeping runs apart.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

namespace nl {
namespace {

using json = nlohmann::json;

// Runs the headless game with these arguments; the exit status.
int runGame(std::vector<std::string> args) {
    args.insert(args.begin(), NL_BINARY);
    // These pointers reach into the strings of args, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(NL_BINARY, argv.data());
        // Reached only if execv fails; _exit skips the exit handlers inherited from the test
        // process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, so a crash cannot pass for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The two showcase levels are won by their routes, and the cat gets past every hazard unhurt.
TEST(Showcases, EachRouteReachesTheExitUnhurt) {
    for (const char* level : {"HazardShowcase", "PlatformShowcase"}) {
        SCOPED_TRACE(level);
        const auto dir = std::filesystem::temp_directory_path() /
                         ("nl-showcase-" + std::to_string(getpid()) + "-" + level);
        std::filesystem::create_directories(dir);
        const std::string dump = (dir / "dump.json").string();
        const std::string route = std::string(NL_SOURCE_DIR) + "/assets/routes/" + level + ".input";
        ASSERT_EQ(runGame({"--headless", "--scene", level, "--store", (dir / "s.db").string(),
                           "--input", route, "--dump", dump}),
                  0);
        std::ifstream in(dump);
        // With exceptions off, malformed JSON yields a discarded value.
        const json d = json::parse(in, nullptr, false);
        ASSERT_FALSE(d.is_discarded());
        // Both starting values fail the checks below, so a dump lacking either object fails too.
        bool complete = false;
        float health = -1;
        for (const json& o : d["objects"]) {
            const std::string path = o["path"];
            if (path == "GameManager") complete = o["components"]["GameManager"]["isLevelComplete"];
            if (path == "PlayerCanvas") health = o["components"]["PlayerCanvas"]["health"];
        }
        EXPECT_TRUE(complete);
        EXPECT_FLOAT_EQ(health, 5);
        EXPECT_EQ(d["timeScale"], 0.0);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
}  // namespace nl
