// The save store's end-of-frame commit against the bare SQLite transaction it wraps: 60 changed
// keys, half ints and half floats, on a file with the same table and pragmas.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/store/save_store.hpp"

namespace {

constexpr int kChangedKeys = 60;

// The keys, "benchKey0" to "benchKey59", are built before either timed loop starts, so making the
// strings costs neither benchmark anything.
std::vector<std::string> benchKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kChangedKeys; ++i) keys.push_back("benchKey" + std::to_string(i));
    return keys;
}

// The process id keeps two runs at the same time off each other's file, and the name keeps the two
// benchmarks apart within one run.
std::string benchFile(const char* name) {
    return "/tmp/ninelives-bench-" + std::to_string(getpid()) + "-" + name + ".db";
}

// The empty suffix is the database itself; the other two are the side files SQLite adds in
// write-ahead mode. A file that is not there is no error, so this serves before a run as well as
// after it.
void removeStoreFiles(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

void BM_StoreCommit(benchmark::State& state) {
    const std::string path = benchFile("store");
    removeStoreFiles(path);
    const auto keys = benchKeys();
    {
        // The inner block drops the store handle before the files under it are removed.
        auto store = nl::SaveStore::open(path);
        int frame = 0;
        for (auto _ : state) {
            // A new frame number moves the values on, so a commit is not handed the ones just
            // written: key 3 gets 3.25 in frame 1 and 3.5 in frame 2.
            ++frame;
            for (int i = 0; i < kChangedKeys; ++i) {
                if (i % 2 == 0)
                    store->setInt(keys[i], frame + i);
                else
                    store->setFloat(keys[i], static_cast<float>(frame) * 0.25f + i);
            }
            store->commit();
        }
    }
    removeStoreFiles(path);
}
BENCHMARK(BM_StoreCommit);

// What the store does on disk, written by hand: same table, same pragmas (the write-ahead log,
// its syncs and when it is folded into the file), same statements.
void BM_StoreCommit_Baseline(benchmark::State& state) {
    const std::string path = benchFile("baseline");
    removeStoreFiles(path);
    const auto keys = benchKeys();
    sqlite3* db = nullptr;
    // One thread uses this connection, so NOMUTEX leaves out SQLite's own locking of it.
    if (sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the baseline file");
        return;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, nl::SaveStore::kLogPragmas, nullptr, nullptr, nullptr);
    // The table must exist before the upsert is prepared, as SQLite checks a statement against the
    // schema when it compiles it.
    sqlite3_exec(db,
                 "CREATE TABLE store (key TEXT PRIMARY KEY NOT NULL,"
                 " type TEXT NOT NULL CHECK (type = 'int' OR type = 'float' OR type = 'string'),"
                 " value) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    // Compiled once outside the loop, so the timing covers running the statements and not parsing
    // their SQL.
    sqlite3_stmt *begin, *commit, *upsert;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO store (key, type, value) VALUES (?1, ?2, ?3)",
                       -1, &upsert, nullptr);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // IMMEDIATE takes the write lock here rather than at the first upsert. The reset readies
        // the statement for the next frame.
        sqlite3_step(begin);
        sqlite3_reset(begin);
        for (int i = 0; i < kChangedKeys; ++i) {
            // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text; keys
            // outlives each step that reads it.
            sqlite3_bind_text(upsert, 1, keys[i].data(), static_cast<int>(keys[i].size()),
                              SQLITE_STATIC);
            if (i % 2 == 0) {
                sqlite3_bind_text(upsert, 2, "int", -1, SQLITE_STATIC);
                sqlite3_bind_int(upsert, 3, frame + i);
            } else {
                sqlite3_bind_text(upsert, 2, "float", -1, SQLITE_STATIC);
                sqlite3_bind_double(upsert, 3, static_cast<float>(frame) * 0.25f + i);
            }
            sqlite3_step(upsert);
            sqlite3_reset(upsert);
        }
        if (sqlite3_step(commit) != SQLITE_DONE) state.SkipWithError("commit failed");
        sqlite3_reset(commit);
    }
    // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while one is
    // still open.
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    removeStoreFiles(path);
}
BENCHMARK(BM_StoreCommit_Baseline);

}  // namespace
