// The operating system backgrounds the app inside a level and then kills it: everything the
// pause saved is in the store when the game opens it again.
#include <filesystem>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "game/flow/game_manager.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {
namespace {

namespace fs = std::filesystem;

// Runs in the child: level 7 of the game's own assets, statistics changed in memory only, the
// app paused; then it reports and plays on until it is killed.
[[noreturn]] void playUntilKilled(const std::string& store, int report) {
    Log::setEcho(false);
    Clock::setSource([] { return *Clock::parseIso("2026-12-22T10:00:00Z"); });
    Engine engine;
    engine.setStore(SaveStore::open(store));
    if (!engine.loadSceneNow("7")) _exit(3);
    for (int i = 0; i < 30; ++i) engine.frame(1.0f / 60);
    PlayerCanvas* stats = engine.service<PlayerCanvas>();
    if (!stats) _exit(4);
    stats->lives = 4;  // fields only: nothing but a save puts them in the store
    stats->health = 2.5f;
    stats->level = 3;
    engine.appPause(true);
    char done = engine.service<GameManager>() && engine.service<GameManager>()->isPaused ? 1 : 0;
    if (write(report, &done, 1) != 1) _exit(5);
    for (;;) engine.frame(1.0f / 60);
}

TEST(SpineAppPause, AKillAfterTheAppPauseLosesNothingThePauseSaved) {
    char pattern[] = "/tmp/nl-pause-kill-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    std::string store = (dir / "save.db").string();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipeFds[0]);
        playUntilKilled(store, pipeFds[1]);
    }
    close(pipeFds[1]);
    char paused = 0;
    ASSERT_EQ(read(pipeFds[0], &paused, 1), 1) << "the level did not start";
    EXPECT_EQ(paused, 1);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    Log::setEcho(false);
    auto s = SaveStore::open(store);
    EXPECT_EQ(s->getInt("isFirstStartup"), 1);
    EXPECT_EQ(s->getInt("PlayerLives"), 4);
    EXPECT_EQ(s->getInt("PlayerHealth"), 2);
    EXPECT_EQ(s->getInt("PlayerLevel"), 3);
    EXPECT_EQ(s->getFloat("NextLevel"), 20);
    EXPECT_EQ(s->getString("DateTime"), "12/22/2026 10:00:00");
    s->close();
    Log::setEcho(true);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace nl
