// SaveStore::writes(): the count a front end watches to copy the save file elsewhere (the
// browser's storage) only when a commit has really changed it.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {

class StoreWrites : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/nl-store-writes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        Log::setEcho(false);
        Log::clear();
    }
    void TearDown() override {
        std::filesystem::remove_all(m_dir);
        Log::setEcho(true);
    }
    std::string m_dir;
};

TEST_F(StoreWrites, CountsTheCommitsThatReachedTheFileAndNoOthers) {
    auto store = SaveStore::open(m_dir + "/save.db");
    EXPECT_EQ(store->writes(), 0u);
    store->commit();
    EXPECT_EQ(store->writes(), 0u) << "nothing changed, nothing written";
    store->setInt("Coins", 3);
    store->commit();
    EXPECT_EQ(store->writes(), 1u);
    store->setInt("Coins", 3);
    store->commit();
    EXPECT_EQ(store->writes(), 1u) << "the same value again writes nothing";

    // A commit that fails (here the file may not grow, as on a full disk) is not counted; its
    // retry is. The store holds its file for itself, so the failure is made in a child process
    // that owns the store from then on.
    store.reset();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        auto mine = SaveStore::open(m_dir + "/save.db");
        int failures = 0;
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &limit);
        mine->remove("Coins");
        mine->commit();
        if (mine->writes() != 0u) failures |= 1;
        limit.rlim_cur = unlimited;
        setrlimit(RLIMIT_FSIZE, &limit);
        mine->commit();
        if (mine->writes() != 1u) failures |= 2;
        mine->removeAll();
        mine->commit();
        if (mine->writes() != 2u) failures |= 4;
        mine->close();
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a failed commit counted, 2: its retry not counted, "
                                         "4: a clear-all not counted";
}

TEST_F(StoreWrites, AStoreInMemoryNeverWrites) {
    auto store = SaveStore::open("");
    store->setString("ActiveChar", "Beta");
    store->commit();
    EXPECT_EQ(store->writes(), 0u);
}

// The main file alone (a copy without its log): what a reader sees of `key` there, -1 if none.
int inMainFile(const std::string& path, const std::string& key) {
    const std::string copy = path + ".main-only";
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM store WHERE key = ?1", -1, &q, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(q) == SQLITE_ROW) value = sqlite3_column_int(q, 0);
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    std::filesystem::remove(copy);
    return value;
}

// Frames of writes append to the log, which is folded into the file now and then: it stays
// bounded however long the game runs, and an app pause (the app may never come back) or a scene
// change folds it at once. Syncs happen at the folds only, so they are few.
TEST_F(StoreWrites, TheLogStaysBoundedAndIsFoldedInOnPauseAndOnLeavingAScene) {
    const std::string path = m_dir + "/save.db";
    Engine engine;
    engine.setStore(SaveStore::open(path));
    SaveStore& store = engine.store();
    uintmax_t largest = 0;
    bool folded = false;
    uintmax_t last = 0;
    for (int frame = 1; frame <= 1500; ++frame) {
        for (int k = 0; k < 60; ++k) store.setInt("key" + std::to_string(k), frame);
        store.commit();
        const uintmax_t wal = std::filesystem::file_size(path + "-wal");
        largest = std::max(largest, wal);
        folded = folded || wal < last;
        last = wal;
    }
    EXPECT_TRUE(folded) << "the log was never folded into the file";
    EXPECT_LT(largest, uintmax_t{700} * 1024) << "the log grew past its bound";

    store.setInt("Coins", 7);
    engine.appPause(true);
    EXPECT_EQ(inMainFile(path, "Coins"), 7) << "a pause left the save in the log only";
    engine.appPause(false);

    store.setInt("Coins", 8);
    store.commit();
    EXPECT_EQ(inMainFile(path, "Coins"), 7) << "an ordinary frame folds the log (a sync a frame)";
    engine.loadScene("Nowhere");  // leaving the scene, even for one that fails to load
    Log::setEcho(false);
    engine.frame(1.0f / 60);
    EXPECT_EQ(inMainFile(path, "Coins"), 8) << "leaving a scene left the save in the log only";
}

}  // namespace
}  // namespace nl
