/*
 * Checks SaveStore mostly against real files: a test writes through one store, lets it go, opens
 * the same path again and compares what comes back. The fixture gives each of its tests a fresh
 * temporary folder and an empty, silent Log, which the tests read to see what the store reported.
 * Where a store must end without its destructor, or under a file-size limit, the test forks a
 * child and judges it by its exit status. SmallDisk slips between SQLite and the real file layer
 * to play a disk that runs out of room. The last part damages or replaces store files and checks
 * which rows survive and where the old bytes go.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {

namespace fs = std::filesystem;

// Gives an empty string for a file that cannot be opened as well as for an empty one, so a test
// that needs the file to exist has to check for that.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream-buffer iterators take raw characters; formatted reading would skip whitespace bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream is a temporary, so it is flushed and closed at the end of
// the statement and the next open sees all the bytes.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Changes the file through a plain SQLite connection, behind the store's back, creating the file
// if there is none. The ASSERT macros need a void function, and a failure leaves only this helper:
// the calling test runs on.
void execSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Compares type first, so int 1 and float 1.0f differ. Floats are then compared by their bytes,
// because == would take -0.0f for 0.0f and hide a lost sign.
bool sameBits(const SaveStore::Value& a, const SaveStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (std::holds_alternative<float>(a)) {
        const float fa = std::get<float>(a), fb = std::get<float>(b);
        return std::memcmp(&fa, &fb, sizeof fa) == 0;
    }
    return a == b;
}

class SaveStoreFile : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
    void SetUp() override {
        char pattern[] = "/tmp/nl-store-test-XXXXXX";
        // mkdtemp writes the chosen name over the X's, hence a writable array and not a string
        // literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        Log::setEcho(false);
        Log::clear();
    }
    // Runs after the test body has returned, so stores held in its local variables are already
    // destroyed when the folder goes.
    void TearDown() override {
        fs::remove_all(m_dir);
        Log::setEcho(true);
    }
    std::string file(const std::string& name = "save.db") const { return m_dir + "/" + name; }

    std::string m_dir;
};

TEST_F(SaveStoreFile, ValuesRoundTripExactlyThroughTheFile) {
    // Limits of each type, both zeros, a NUL inside a text and keys that differ only in case:
    // values that a detour through text, a C string or a case-blind comparison would change.
    const std::vector<std::pair<std::string, SaveStore::Value>> cases = {
        {"zero", 0},
        {"negative", -1},
        {"intMin", std::numeric_limits<int>::min()},
        {"intMax", std::numeric_limits<int>::max()},
        {"floatZero", 0.0f},
        {"floatNegativeZero", -0.0f},
        {"floatTenth", 0.1f},
        {"floatSmallNegative", -3.25e-7f},
        {"floatMax", std::numeric_limits<float>::max()},
        {"floatLowest", std::numeric_limits<float>::lowest()},
        {"floatDenormal", std::numeric_limits<float>::denorm_min()},
        {"floatInfinity", std::numeric_limits<float>::infinity()},
        {"floatMinusInfinity", -std::numeric_limits<float>::infinity()},
        {"emptyString", std::string()},
        {"text", std::string("03/07/2021 18:45:02")},
        {"unicode", std::string("Ünïcødé 猫 🐈 ñ")},
        {"embeddedNul", std::string("a\0b", 3)},
        {"long", std::string(100000, 'x')},
        {"Coins", 1},
        {"coins", 2},  // keys are case-sensitive
        {"ключ 🔑", 7},
        {"", 9},  // even the empty key
    };
    {
        // The inner scope destroys this store before the file is opened again below; two live
        // stores on one file would have the second refused.
        auto store = SaveStore::open(file());
        for (const auto& [key, value] : cases) {
            // Each case holds one type, so one of the three get_if calls gives a pointer and the
            // others give null.
            if (auto* i = std::get_if<int>(&value)) store->setInt(key, *i);
            if (auto* f = std::get_if<float>(&value)) store->setFloat(key, *f);
            if (auto* s = std::get_if<std::string>(&value)) store->setString(key, *s);
        }
        store->commit();
    }
    auto store = SaveStore::open(file());
    // Catches keys that fell together: if "Coins" and "coins" shared a row, 21 values would come
    // back in place of 22.
    ASSERT_EQ(store->values().size(), cases.size());
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(store->has(key));
        EXPECT_TRUE(sameBits(store->values().at(key), value));
    }
    EXPECT_EQ(store->getInt("intMin"), std::numeric_limits<int>::min());
    EXPECT_EQ(store->getFloat("floatTenth"), 0.1f);
    EXPECT_EQ(store->getString("unicode"), "Ünïcødé 猫 🐈 ñ");
    EXPECT_TRUE(Log::lines().empty());
}

// Apart from the round-trip table because SQLite turns a NaN bound as a real into NULL. Only being
// NaN is asked for, not the same bit pattern.
TEST_F(SaveStoreFile, NanSurvivesAsNan) {
    // The temporary store dies at the end of the statement. With no commit() call, its destruction
    // is what has to save the value, and it also frees the file for the next line.
    SaveStore::open(file())->setFloat("x", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(SaveStore::open(file())->getFloat("x")));
}

// Getters do not convert: int 5 read with getFloat gives 0.0f, not 5.0f. A stored zero and a
// missing key therefore read alike, and has() is what tells them apart.
TEST(SaveStore, MissingKeysAndKeysOfAnotherTypeReadDefaults) {
    auto store = SaveStore::open("");
    EXPECT_EQ(store->getInt("missing"), 0);
    EXPECT_EQ(store->getFloat("missing"), 0.0f);
    EXPECT_EQ(store->getString("missing"), "");
    EXPECT_FALSE(store->has("missing"));

    store->setInt("k", 5);
    EXPECT_EQ(store->getFloat("k"), 0.0f);
    EXPECT_EQ(store->getString("k"), "");
    // Setting another type replaces the value: a key holds one value of one type.
    store->setString("k", "five");
    EXPECT_EQ(store->getInt("k"), 0);
    EXPECT_EQ(store->getString("k"), "five");
    store->setFloat("k", 5.5f);
    EXPECT_EQ(store->getString("k"), "");
    EXPECT_EQ(store->getFloat("k"), 5.5f);
    EXPECT_EQ(store->values().size(), 1u);
}

// The int is already on disk when the string replaces it, so the row in the file must change its
// type too, not just the value in memory.
TEST_F(SaveStoreFile, TypeReplacementIsWhatTheFileKeeps) {
    {
        auto store = SaveStore::open(file());
        store->setInt("k", 5);
        store->commit();
        // Left uncommitted on purpose: the end of the scope has to write it.
        store->setString("k", "five");
    }
    auto store = SaveStore::open(file());
    EXPECT_EQ(store->getInt("k"), 0);
    EXPECT_EQ(store->getString("k"), "five");
}

TEST_F(SaveStoreFile, RemoveAndRemoveAllReachTheFile) {
    {
        auto store = SaveStore::open(file());
        for (const char* key : {"a", "b", "c", "d"}) store->setInt(key, 1);
        store->commit();
        store->remove("b");
        EXPECT_FALSE(store->has("b"));
        // Removing an unknown key must leave the rest of the frame as it is; the count of 3 below
        // (a, c and d) confirms it.
        store->remove("never there");
        store->commit();
        store.reset();  // one copy at a time holds the file
        store = SaveStore::open(file());
        EXPECT_EQ(store->values().size(), 3u);

        // Clear, then sets in the same frame: the clear must not swallow them.
        store->setInt("c", 2);
        // c = 2 is still pending when the clear comes and must go with it, along with the
        // committed rows. Of what follows, a and new stay, while d is set and removed again, which
        // leaves the two values checked at the end.
        store->removeAll();
        EXPECT_TRUE(store->values().empty());
        store->setInt("a", 7);
        store->setString("new", "n");
        store->setInt("d", 3);
        store->remove("d");
        store->commit();
    }
    auto store = SaveStore::open(file());
    EXPECT_EQ(store->values().size(), 2u);
    EXPECT_EQ(store->getInt("a"), 7);
    EXPECT_EQ(store->getString("new"), "n");
    EXPECT_FALSE(store->has("c"));
    EXPECT_FALSE(store->has("d"));
}

// The writer has to be a child that leaves through _exit: a store destroyed in the normal way
// would save its pending changes, and x would read 2 on disk.
TEST_F(SaveStoreFile, UncommittedWritesAreReadFromMemoryButAreNotOnDisk) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = SaveStore::open(file());
        store->setInt("x", 1);
        store->commit();
        store->setInt("x", 2);
        store->setInt("y", 3);
        // gtest failures in a child do not reach the parent, so the result travels as the exit
        // code.
        const bool readsMemory = store->getInt("x") == 2 && store->getInt("y") == 3;
        _exit(readsMemory ? 0 : 1);  // ends without a commit
    }
    int status = 0;
    // Waiting comes before opening: while the child lives it still holds the file, and the reader
    // would be refused.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "uncommitted writes are read back from memory";
    auto reader = SaveStore::open(file());
    EXPECT_EQ(reader->getInt("x"), 1);
    EXPECT_FALSE(reader->has("y"));
}

// One copy of the game per save: a second one opening the same file is refused, reads
// nothing and writes nothing, so neither copy loses the other's changes.
TEST_F(SaveStoreFile, ASecondCopyOnTheSameFileIsRefusedAndWritesNothing) {
    auto first = SaveStore::open(file());
    first->setInt("Coins", 10);
    first->commit();
    auto second = SaveStore::open(file());
    EXPECT_TRUE(second->inUseElsewhere());
    EXPECT_TRUE(second->values().empty());
    EXPECT_TRUE(Log::contains("is in use by another copy of the game"));
    // This change lives only in the second store's memory. If closing wrote it out, or disturbed
    // the first store's hold on the file, the last check would not find 20.
    second->setInt("Coins", 99);
    second->close();
    first->setInt("Coins", 20);
    first->close();
    // Being in use must not be mistaken for damage, which would move the file away from under the
    // first store.
    EXPECT_FALSE(fs::exists(file() + ".corrupt-1"));
    Log::clear();
    auto after = SaveStore::open(file());
    EXPECT_FALSE(after->inUseElsewhere());
    EXPECT_EQ(after->getInt("Coins"), 20);
}

// After close() the store works on as a memory-only one: sets and commits are accepted but no
// longer reach the file.
TEST_F(SaveStoreFile, CloseCommitsAndLaterChangesStayInMemory) {
    auto store = SaveStore::open(file());
    store->setInt("kept", 1);
    store->close();
    store->setInt("later", 2);
    store->commit();
    EXPECT_EQ(store->getInt("later"), 2);

    // The first store still exists here, so this open also shows that close() let go of the file
    // and did not leave that to the destructor.
    auto reopened = SaveStore::open(file());
    EXPECT_EQ(reopened->getInt("kept"), 1);
    EXPECT_FALSE(reopened->has("later"));
}

// Whatever the last commit left beside the main file has to be picked up by the next open, and
// must not be taken for corruption.
TEST_F(SaveStoreFile, AProcessThatEndsWithoutClosingKeepsWhatItCommitted) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = SaveStore::open(file());
        store->setInt("committed", 1);
        store->setString("text", "yes");
        store->commit();
        store->setInt("uncommitted", 2);
        _exit(0);  // no close, no destructors
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));

    auto store = SaveStore::open(file());
    EXPECT_EQ(store->getInt("committed"), 1);
    EXPECT_EQ(store->getString("text"), "yes");
    EXPECT_FALSE(store->has("uncommitted"));
    EXPECT_FALSE(fs::exists(file() + ".corrupt-1"));
}

TEST_F(SaveStoreFile, CreatesMissingFolders) {
    const std::string path = file("a/b/c/save.db");
    SaveStore::open(path)->setInt("x", 4);
    EXPECT_EQ(SaveStore::open(path)->getInt("x"), 4);
}

TEST_F(SaveStoreFile, AFailedCommitKeepsItsChangesAndIsRetried) {
    // In a child, whose file-size limit makes every write fail for a while, as a full or
    // failing disk would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ kills the process. Ignored, an oversized write returns an
        // error instead, which is the failure the store has to handle.
        signal(SIGXFSZ, SIG_IGN);
        // One bit per check, combined into the exit status: 5, for example, means that the failure
        // message was missing (1) and that the number of log lines was wrong (4).
        int failures = 0;
        auto store = SaveStore::open(file());
        store->setInt("x", 1);
        // Commits once under the normal limit, so that the file is already set up and only the
        // later commits fail.
        store->commit();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        // Lowers just the soft limit. The hard limit stays, so the old value can be restored
        // without privileges.
        limit.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &limit);
        Log::clear();
        store->setInt("x", 2);
        store->setInt("y", 3);
        store->commit();
        if (!Log::contains("commit to " + file() + " failed")) failures |= 1;
        if (store->getInt("x") != 2) failures |= 2;
        store->commit();
        if (Log::lines().size() != 1u) failures |= 4;  // logged once, not every frame
        limit.rlim_cur = unlimited;
        setrlimit(RLIMIT_FSIZE, &limit);
        // Nothing was set since the failure, so this commit succeeds in saving x = 2 and y = 3
        // only if the store kept them as pending.
        store->commit();
        if (!Log::contains("work again")) failures |= 8;
        store->close();
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks, as bits";
    auto reopened = SaveStore::open(file());
    EXPECT_EQ(reopened->getInt("x"), 2);
    EXPECT_EQ(reopened->getInt("y"), 3);
}

// A disk with little room: a file system under SQLite whose files together may hold only so
// many bytes; a write that would grow them beyond that fails as a full disk does.
class SmallDisk {
  public:
    // Copies the default VFS and replaces its name, file size and xOpen; the remaining entries
    // still point at the real functions. SQLite keeps the address of m_vfs, so the object must
    // stay in place while registered. s_disk is set because the callbacks are static and have no
    // other way to the object.
    explicit SmallDisk(sqlite3_int64 room) : m_room(room) {
        s_disk = this;
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs = *m_real;
        m_vfs.zName = "smalldisk";
        // SQLite allocates this many bytes for each file it opens: room for the wrapper, followed
        // directly by the real layer's own file object.
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_real->szOsFile;
        m_vfs.xOpen = &SmallDisk::open;
        sqlite3_vfs_register(&m_vfs, 1);  // the default while it lives
    }
    // Stores that use the disk must be gone by now, since their open files point at m_methods and
    // their callbacks go through s_disk. Declaring the disk before the stores ensures that.
    ~SmallDisk() {
        sqlite3_vfs_unregister(&m_vfs);
        s_disk = nullptr;
    }
    // What is not used now, but `bytes`, is taken by others.
    void fillUpToWithin(sqlite3_int64 bytes) { m_room = m_used + bytes; }
    // Counts refused writes, so that a test can prove that the disk did, or did not, fill up.
    int fullWrites() const { return m_fullWrites; }

  private:
    // base must come first: SQLite knows only a sqlite3_file*, and the callbacks cast that pointer
    // back to File*. size is the share of this file in m_used.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        sqlite3_int64 size;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // Opens the real file in the memory just behind the wrapper, then gives SQLite a method table
    // that leads to SmallDisk's own functions.
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        File* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        int rc = s_disk->m_real->xOpen(s_disk->m_real, name, file->real, flags, out);
        if (rc != SQLITE_OK) {
            // Null methods tell SQLite that the open failed and that xClose must not be called on
            // this file.
            file->base.pMethods = nullptr;
            return rc;
        }
        // One table serves all open files. Each open fills it in again, and the functions find the
        // right real file through their argument, not through the table.
        s_disk->m_methods = *file->real->pMethods;
        s_disk->m_methods.xClose = &SmallDisk::close;
        s_disk->m_methods.xWrite = &SmallDisk::write;
        s_disk->m_methods.xTruncate = &SmallDisk::truncate;
        // Even the calls that only pass through need a forward: SQLite hands over the wrapper,
        // while the real functions expect their own file object.
        s_disk->m_methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xRead(real(f), b, n, o);
        };
        s_disk->m_methods.xSync = [](sqlite3_file* f, int flags) {
            return real(f)->pMethods->xSync(real(f), flags);
        };
        s_disk->m_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        s_disk->m_methods.xLock = [](sqlite3_file* f, int l) {
            return real(f)->pMethods->xLock(real(f), l);
        };
        s_disk->m_methods.xUnlock = [](sqlite3_file* f, int l) {
            return real(f)->pMethods->xUnlock(real(f), l);
        };
        s_disk->m_methods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
            return real(f)->pMethods->xCheckReservedLock(real(f), r);
        };
        s_disk->m_methods.xFileControl = [](sqlite3_file* f, int op, void* a) {
            return real(f)->pMethods->xFileControl(real(f), op, a);
        };
        s_disk->m_methods.xSectorSize = [](sqlite3_file* f) {
            return real(f)->pMethods->xSectorSize(real(f));
        };
        s_disk->m_methods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        // Exclusive locking keeps the log's index in memory; memory maps would bypass writes.
        s_disk->m_methods.iVersion = 1;
        file->base.pMethods = &s_disk->m_methods;
        // A file that already has content takes up room from the moment it is opened. The size
        // starts at 0 so that it is defined even if the query fails.
        file->size = 0;
        file->real->pMethods->xFileSize(file->real, &file->size);
        s_disk->m_used += file->size;
        return SQLITE_OK;
    }
    // Gives the file's share back, so m_used covers the files open at the moment; a later open
    // adds the size again.
    static int close(sqlite3_file* f) {
        File* file = reinterpret_cast<File*>(f);
        s_disk->m_used -= file->size;
        return file->real->pMethods->xClose(file->real);
    }
    static int write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
        File* file = reinterpret_cast<File*>(f);
        // Only bytes beyond the end count. With a size of 8192, writing 4096 bytes at offset 8192
        // grows the file by 4096, while the same write at 4096 grows it by 0 and so succeeds even
        // on a full disk.
        const sqlite3_int64 growth = std::max<sqlite3_int64>(0, offset + n - file->size);
        // Decided before anything is written, so a refused write changes neither the file nor the
        // counts. Filling the room exactly is allowed.
        if (s_disk->m_used + growth > s_disk->m_room) {
            ++s_disk->m_fullWrites;
            return SQLITE_FULL;
        }
        const int rc = file->real->pMethods->xWrite(file->real, data, n, offset);
        if (rc == SQLITE_OK) {
            file->size += growth;
            s_disk->m_used += growth;
        }
        return rc;
    }
    // Shrinking gives room back, which is how emptying the log can make a full disk writable
    // again.
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        File* file = reinterpret_cast<File*>(f);
        const int rc = file->real->pMethods->xTruncate(file->real, size);
        if (rc == SQLITE_OK && size < file->size) {
            s_disk->m_used -= file->size - size;
            file->size = size;
        }
        return rc;
    }

    // One disk at a time: a second one would take over the callbacks of the first.
    static inline SmallDisk* s_disk = nullptr;
    sqlite3_vfs* m_real = nullptr;
    sqlite3_vfs m_vfs{};
    // Open files point into this table, so it must outlive them.
    sqlite3_io_methods m_methods{};
    // The upper limit for m_used. fillUpToWithin(0) sets it to what is in use, after which any
    // growth is refused.
    sqlite3_int64 m_room = 0;
    sqlite3_int64 m_used = 0;
    int m_fullWrites = 0;
};

// With little room left on the disk the log must not take the last of it: when a commit
// finds no room, the store folds the log into the file and empties it, says so plainly, and
// goes on saving, without a restart.
TEST_F(SaveStoreFile, ANearlyFullDiskKeepsSavingAndSaysWhy) {
    // Under 4 MB free: a log left to grow to its default size would fill it.
    SmallDisk disk(600 * 1024);
    // Declared after the disk and so destroyed before it, as its files need the disk's methods
    // until they are closed.
    auto store = SaveStore::open(file());
    for (int i = 0; i < 20; ++i) store->setString("Level" + std::to_string(i) + "Score", "x");
    int coins = 0;
    // A thousand commits of at least one 4096-byte page each would append about 4 MB to a log that
    // only grew, against 614,400 bytes of room. No refused write therefore means that the log was
    // folded and reused on the way.
    for (; coins < 1000; ++coins) {
        store->setInt("Coins", coins);
        store->commit();
    }
    EXPECT_EQ(disk.fullWrites(), 0) << "the log took the last of the room";
    EXPECT_TRUE(Log::lines().empty()) << Log::lines()[0];

    // The room runs out (the device filled up elsewhere) while the log holds some of it.
    disk.fillUpToWithin(0);
    // Goes on from 1000, so the last value committed is 1999, which the reopened store must show.
    for (; coins < 2000; ++coins) {
        store->setInt("Coins", coins);
        store->commit();
    }
    // Without at least one refused write the checks below would pass on a disk that never ran
    // short.
    EXPECT_GT(disk.fullWrites(), 0) << "the disk never filled: the test shows nothing";
    EXPECT_TRUE(Log::contains("the disk is full")) << (Log::lines().empty() ? "" : Log::lines()[0]);
    EXPECT_FALSE(Log::contains("commit to")) << "a frame was not saved: " << Log::lines().back();
    EXPECT_EQ(Log::lines().size(), 1u) << "said once, not every time";
    store->close();
    EXPECT_FALSE(Log::contains("could not be written"));
    auto reopened = SaveStore::open(file());
    EXPECT_EQ(reopened->getInt("Coins"), 1999);
    EXPECT_EQ(reopened->getString("Level19Score"), "x");
}

// Two ways to be unusable: a plain file where a parent folder is needed, and a folder where the
// file should be. Both must give a working store, and neither may be altered or moved aside as
// corrupt.
TEST_F(SaveStoreFile, AnUnusablePathRunsInMemory) {
    writeBytes(file("plain.txt"), "not a folder");
    fs::create_directory(file("folder.db"));
    for (const std::string& path : {file("plain.txt/save.db"), file("folder.db")}) {
        SCOPED_TRACE(path);
        Log::clear();
        auto store = SaveStore::open(path);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(Log::contains("cannot use " + path));
        store->setInt("x", 1);
        store->commit();
        EXPECT_EQ(store->getInt("x"), 1);
    }
    EXPECT_EQ(readBytes(file("plain.txt")), "not a folder");
    EXPECT_TRUE(fs::is_directory(file("folder.db")));
    EXPECT_FALSE(fs::exists(file("folder.db.corrupt-1")));
}

// A real store file with enough values to span many pages, closed cleanly (no log beside it).
void writeRealStore(const std::string& path) {
    // 400 texts of 200 bytes make 80,000 bytes, about 20 pages of 4096. Each value follows from
    // its key (27 gives 200 times 'b'), so a reader can verify any row by itself.
    auto store = SaveStore::open(path);
    for (int i = 0; i < 400; ++i)
        store->setString("Level" + std::to_string(i) + "Score", std::string(200, 'a' + i % 26));
}

// One way to spoil a file. The name becomes part of the gtest name, so it must be unique and made
// of letters, digits or underscores.
struct CorruptCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    // A lower bound. Zero promises nothing about the count, as when the cut or damage decides how
    // many rows remain.
    size_t salvaged = 0;  // rows of writeRealStore that must come through
};

class CorruptStore : public SaveStoreFile, public ::testing::WithParamInterface<CorruptCase> {};

// The rows a file that is not a sound store still holds are kept in a new store that takes its
// place; the file itself is kept aside byte for byte.
TEST_P(CorruptStore, IsKeptAsideWithItsBytesAndItsReadableRowsGoOn) {
    const std::string path = file();
    GetParam().make(path);
    // Taken before the store opens the file, to compare with the copy kept aside. An empty result
    // would mean that the case made no file.
    const std::string bytes = readBytes(path);
    ASSERT_FALSE(bytes.empty());

    size_t kept = 0;
    {
        auto store = SaveStore::open(path);
        kept = store->values().size();
        EXPECT_GE(kept, GetParam().salvaged);
        // Whatever came through is what was written: nothing is made up of damaged bytes.
        for (const auto& [key, value] : store->values()) {
            // Dropping "Level" leaves "27Score", of which stoi reads 27. Building the key again
            // from that number catches altered keys. A row named "Coins" from the foreign tables
            // would make stoi throw and fail the test.
            const int i = std::stoi(key.substr(5));
            EXPECT_EQ(key, "Level" + std::to_string(i) + "Score");
            EXPECT_TRUE(sameBits(value, std::string(200, static_cast<char>('a' + i % 26)))) << key;
        }
        EXPECT_EQ(readBytes(path + ".corrupt-1"), bytes);
        ASSERT_FALSE(Log::lines().empty());
        const std::string& said = Log::lines().back();
        EXPECT_NE(said.find(path + " is not a valid store"), std::string::npos) << said;
        EXPECT_NE(said.find("moved it to " + path + ".corrupt-1"), std::string::npos) << said;
        store->setInt("fresh", 1);
    }
    Log::clear();
    // The replacement must itself be a sound store: the second open finds the kept rows plus
    // "fresh", logs nothing and moves nothing aside.
    auto store = SaveStore::open(path);
    EXPECT_EQ(store->getInt("fresh"), 1);
    EXPECT_EQ(store->values().size(), kept + 1);
    EXPECT_TRUE(Log::lines().empty());
    EXPECT_FALSE(fs::exists(path + ".corrupt-2"));
}

// The same seed gives the same bytes, so a test can compute the expected content again instead of
// keeping a copy.
std::string randomBytes(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptStore,
    ::testing::Values(
        CorruptCase{"RandomBytes",
                    [](const std::string& p) { writeBytes(p, randomBytes(8192, 1)); }},
        CorruptCase{"TextFile", [](const std::string& p) { writeBytes(p, "Coins=100\n"); }},
        CorruptCase{"OneByte", [](const std::string& p) { writeBytes(p, "x"); }},
        CorruptCase{"ExtraTrigger",
                    [](const std::string& p) {
                        writeRealStore(p);
                        // The rows are intact, yet the trigger would empty the table at the next
                        // insert. All 400 must move to a new store without it.
                        execSql(p,
                                "CREATE TRIGGER wipe AFTER INSERT ON store BEGIN "
                                "DELETE FROM store; END");
                    },
                    400},
        CorruptCase{"ExtraTable",
                    [](const std::string& p) {
                        writeRealStore(p);
                        execSql(p, "CREATE TABLE spy (k, v)");
                    },
                    400},
        CorruptCase{"ExtraIndex",
                    [](const std::string& p) {
                        writeRealStore(p);
                        execSql(p, "CREATE INDEX byType ON store (type)");
                    },
                    400},
        CorruptCase{"TruncatedToHalf",
                    [](const std::string& p) {
                        writeRealStore(p);
                        fs::resize_file(p, fs::file_size(p) / 2);
                    }},
        CorruptCase{"TruncatedInsideTheHeader",
                    [](const std::string& p) {
                        writeRealStore(p);
                        // An SQLite header is 100 bytes long, so 60 bytes end inside it.
                        fs::resize_file(p, 60);
                    }},
        CorruptCase{"PageDamaged",
                    [](const std::string& p) {
                        writeRealStore(p);
                        std::string bytes = readBytes(p);
                        // Overwrites bytes 4104 to 4295, inside the second page, and leaves that
                        // page's first 8 bytes as they were.
                        for (size_t i = 4096 + 8; i < 4096 + 200; ++i) bytes[i] = '\x5a';
                        writeBytes(p, bytes);
                    }},
        CorruptCase{"OtherDatabase",
                    [](const std::string& p) { execSql(p, "CREATE TABLE scores (a, b)"); }},
        CorruptCase{"WrongColumns",
                    [](const std::string& p) {
                        // The table has the expected name but no type column.
                        execSql(p, "CREATE TABLE store (key TEXT PRIMARY KEY, value)");
                    }},
        CorruptCase{"UnknownValueType",
                    [](const std::string& p) {
                        execSql(p,
                                "CREATE TABLE store (key TEXT PRIMARY KEY NOT NULL, type, value);"
                                "INSERT INTO store VALUES ('Coins', 'double', 1.0)");
                    }},
        CorruptCase{"IntegerOutOfRange",
                    [](const std::string& p) {
                        // 5000000000 is above the int maximum of 2147483647. Cut to 32 bits it
                        // would turn into 705032704, a made-up value, so the row must be dropped.
                        execSql(p,
                                "CREATE TABLE store (key TEXT PRIMARY KEY NOT NULL, type, value);"
                                "INSERT INTO store VALUES ('Coins', 'int', 5000000000)");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged page in the middle of the table stops a scan from the first key; the rows beyond
// it are still read, from the other end.
TEST_F(SaveStoreFile, RowsOnBothSidesOfADamagedPageAreKept) {
    const std::string path = file();
    writeRealStore(path);
    std::string bytes = readBytes(path);
    const size_t pages = bytes.size() / 4096;
    ASSERT_GT(pages, 10u);
    // Page n starts at (n - 1) * 4096, and its first byte is the page type. With 24 pages this
    // hits offset 45056, the start of page 12. More than 10 pages keeps the damage away from page
    // 1, which begins with the file header.
    bytes[(pages / 2 - 1) * 4096] = '\xff';  // no page has this type
    writeBytes(path, bytes);
    std::vector<std::string> keys;
    for (int i = 0; i < 400; ++i) keys.push_back("Level" + std::to_string(i) + "Score");
    // Sorted as text, the order of the table's keys, not by number: "Level0Score" comes first and
    // "Level9Score" last, after "Level99Score". These are the rows at the two ends of a scan.
    std::sort(keys.begin(), keys.end());

    auto store = SaveStore::open(path);
    EXPECT_LT(store->values().size(), 400u) << "the damage hit nothing";
    EXPECT_TRUE(store->has(keys.front()));
    EXPECT_TRUE(store->has(keys.back()));
    EXPECT_TRUE(fs::exists(path + ".corrupt-1"));
}

TEST_F(SaveStoreFile, EveryCorruptFileGetsItsOwnName) {
    const std::string path = file();
    writeBytes(path, randomBytes(4096, 2));
    // A log beside the corrupt file belongs to it and must move along under the matching name, or
    // the new store would find a foreign log.
    writeBytes(path + "-wal", "first log");
    SaveStore::open(path)->setInt("x", 1);
    // Overwrites the fresh store that the line above left at this path. With corrupt-1 taken, the
    // second file must get the next number and leave the first untouched.
    writeBytes(path, randomBytes(4096, 3));

    auto store = SaveStore::open(path);
    EXPECT_TRUE(store->values().empty());
    EXPECT_EQ(readBytes(path + ".corrupt-1"), randomBytes(4096, 2));
    EXPECT_EQ(readBytes(path + ".corrupt-1-wal"), "first log");
    EXPECT_EQ(readBytes(path + ".corrupt-2"), randomBytes(4096, 3));
    EXPECT_TRUE(Log::contains("moved it to " + path + ".corrupt-2"));
}

// SQLite takes a file of zero bytes for an empty database, so it counts as new: nothing is logged,
// unlike the one-byte file among the corrupt cases.
TEST_F(SaveStoreFile, EmptyFileIsAFreshStore) {
    writeBytes(file(), "");
    auto store = SaveStore::open(file());
    store->setInt("x", 1);
    store->close();
    EXPECT_EQ(SaveStore::open(file())->getInt("x"), 1);
    EXPECT_TRUE(Log::lines().empty());
}

}  // namespace
}  // namespace nl
