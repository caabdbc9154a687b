// SaveStore::writes(): the count a front end watches to copy the save file elsewhere (the
// browser's storage) only when a commit has really changed it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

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

    // A commit that fails (another connection holds the lock) is not counted; its retry is.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((m_dir + "/save.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->remove("Coins");
    store->commit();
    EXPECT_EQ(store->writes(), 1u);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    store->commit();
    EXPECT_EQ(store->writes(), 2u);

    store->removeAll();
    store->commit();
    EXPECT_EQ(store->writes(), 3u);
}

TEST_F(StoreWrites, AStoreInMemoryNeverWrites) {
    auto store = SaveStore::open("");
    store->setString("ActiveChar", "Beta");
    store->commit();
    EXPECT_EQ(store->writes(), 0u);
}

}  // namespace
}  // namespace nl
