// A writer killed at any moment must leave a store that opens as it is and holds whole frames:
// every key of the last frame on disk, none of a frame that did not finish, nothing lost that
// commit() had returned for.
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 30;
constexpr int kMaxDelayMs = 30;
constexpr int kKeysPerFrame = 20;
// Every this many frames the writer clears the store and writes the frame again from scratch.
constexpr int kClearEvery = 37;

std::vector<std::string> frameKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeysPerFrame; ++i) keys.push_back("key" + std::to_string(i));
    return keys;
}

// A long text makes every frame span several pages, so that the log fills and checkpoints
// (the log folded into the main file) happen often enough for kills to land inside them.
std::string bulkText(int frame) {
    return std::string(3000, 'a' + frame % 26) + std::to_string(frame);
}

// Runs in the child: frames for ever, each one reported on `report` once commit() returned.
[[noreturn]] void writeFrames(const std::string& path, int report) {
    const auto keys = frameKeys();
    auto store = SaveStore::open(path);
    int frame = store->getInt("frame");
    for (;;) {
        ++frame;
        if (frame % kClearEvery == 0) store->removeAll();
        for (const auto& key : keys) store->setInt(key, frame);
        store->setFloat("float", static_cast<float>(frame) + 0.5f);
        store->setString("text", bulkText(frame));
        store->setInt("frame", frame);
        store->commit();
        if (write(report, &frame, sizeof frame) != sizeof frame) _exit(1);
    }
}

TEST(SaveStoreKill, AKilledWriterLeavesWholeFramesAndLosesNoCommittedOne) {
    char pattern[] = "/tmp/nl-store-kill-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string path = dir + "/save.db";
    Log::setEcho(false);

    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayMs(0, kMaxDelayMs);
    const auto keys = frameKeys();
    int lastFrame = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            writeFrames(path, fds[1]);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
        int reported = 0, frame = 0;
        while (read(fds[0], &frame, sizeof frame) == sizeof frame) reported = frame;
        close(fds[0]);

        Log::clear();
        auto store = SaveStore::open(path);
        EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
        ASSERT_FALSE(fs::exists(path + ".corrupt-1"));
        const int stored = store->getInt("frame");
        EXPECT_GE(stored, lastFrame) << "a committed frame went missing";
        EXPECT_GE(stored, reported) << "a committed frame went missing";
        if (stored == 0) {
            EXPECT_TRUE(store->values().empty());
            continue;
        }
        for (const auto& key : keys) ASSERT_EQ(store->getInt(key), stored) << key;
        EXPECT_EQ(store->getFloat("float"), static_cast<float>(stored) + 0.5f);
        EXPECT_EQ(store->getString("text"), bulkText(stored));
        EXPECT_EQ(store->values().size(), keys.size() + 3);
        lastFrame = stored;
    }
    EXPECT_GT(lastFrame, kClearEvery) << "the writer barely ran; the test proved little";
    fs::remove_all(dir);
    Log::setEcho(true);
}

}  // namespace
}  // namespace nl
