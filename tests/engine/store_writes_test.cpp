// SaveStore::writes(): the count a front end watches to copy the save file elsewhere (the
// browser's storage) only when a commit has really changed it.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
}  // namespace nl
