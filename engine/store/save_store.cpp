#include "engine/store/save_store.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include <sqlite3.h>

#include "engine/core/log.hpp"

namespace nl {
namespace {

namespace fs = std::filesystem;

// How long a commit waits for a lock held by another connection to the same file (a second
// copy of the game, a developer's inspector) before it fails and is retried next frame.
constexpr int kBusyTimeoutMs = 250;

// The type check is spelled out with OR: an IN list would build a temporary table on every
// insert, which costs several times the insert itself.
constexpr const char* kCreateTable =
    "CREATE TABLE store ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type = 'int' OR type = 'float' OR type = 'string'),"
    " value"
    ") WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO store (key, type, value) VALUES (?1, ?2, ?3)";
constexpr const char* kDeleteOne = "DELETE FROM store WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM store";

constexpr const char* kTypeInt = "int";
constexpr const char* kTypeFloat = "float";
constexpr const char* kTypeString = "string";

// Why a file could not be taken as the store. NotAStore files are moved aside; files that
// merely cannot be used right now (locked, unreadable, no room) are left exactly as they are.
enum class Failure { None, NotAStore, CannotOpen, InUse };

struct Attempt {
    Failure failure = Failure::None;
    std::string reason;
};

Failure classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
            return Failure::NotAStore;
        default:
            return Failure::CannotOpen;
    }
}

Attempt failed(sqlite3* db, int rc) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return {classify(rc), message};
}

// Closes a connection without letting SQLite fold its write-ahead log into the main file: a
// file we are about to move aside (or could not use) must keep its exact bytes.
void closeUntouched(sqlite3* db) {
    if (!db) return;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
}

class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }
    int prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    }
    sqlite3_stmt* get() const { return m_stmt; }

  private:
    sqlite3_stmt* m_stmt = nullptr;
};

bool sameValue(const SaveStore::Value& a, const SaveStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        // Bitwise, so that 0.0 -> -0.0 is still written and NaN is not rewritten forever.
        const float fb = std::get<float>(b);
        return std::memcmp(fa, &fb, sizeof(float)) == 0;
    }
    return a == b;
}

// Runs a statement that returns at most one text row (the pragmas); empty when it has none.
int queryText(sqlite3* db, const char* sql, std::string& out) {
    Statement stmt;
    int rc = stmt.prepare(db, sql);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt.get());
    out.clear();
    if (rc == SQLITE_ROW) {
        if (const unsigned char* text = sqlite3_column_text(stmt.get(), 0))
            out = reinterpret_cast<const char*>(text);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Checks that the open file is a sound store and reads its values. Reads only: nothing is
// written before the file has passed, so a file that fails is moved aside byte for byte.
// `fresh` is set when the file holds no tables at all (a new or empty file).
Attempt checkAndLoad(sqlite3* db, std::map<std::string, SaveStore::Value>& values, bool& fresh) {
    std::string verdict;
    // The whole check, not the quick one: a store is a few hundred keys, so it costs well
    // under a millisecond and it also catches a file that was cut short.
    if (int rc = queryText(db, "PRAGMA integrity_check(1)", verdict); rc != SQLITE_OK)
        return failed(db, rc);
    if (verdict != "ok") return {Failure::NotAStore, "integrity check: " + verdict};

    // The file must hold our one table exactly as we make it: a trigger, a view or an index
    // somebody added would run or weigh on every write we make, so such a file is not ours.
    Statement schema;
    if (int rc = schema.prepare(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
        rc != SQLITE_OK)
        return failed(db, rc);
    int objects = 0;
    bool ours = false;
    int rc;
    while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
        ++objects;
        std::string column[4];
        for (int i = 0; i < 4; ++i)
            if (const unsigned char* t = sqlite3_column_text(schema.get(), i))
                column[i] = reinterpret_cast<const char*>(t);
        ours = column[0] == "table" && column[1] == "store" && column[2] == "store" &&
               column[3] == kCreateTable;
    }
    if (rc != SQLITE_DONE) return failed(db, rc);
    fresh = objects == 0;
    if (fresh) return {};
    if (objects != 1 || !ours)
        return {Failure::NotAStore, objects == 1 ? "its store table is not the one the game makes"
                                                 : "it holds " + std::to_string(objects) +
                                                       " schema objects, not only the store table"};

    Statement rows;
    if (rc = rows.prepare(db, "SELECT key, type, value FROM store"); rc != SQLITE_OK)
        return failed(db, rc);
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = rows.get();
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT)
            return {Failure::NotAStore, "a key is not text"};
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(row, 0)));
        const unsigned char* typeText = sqlite3_column_text(row, 1);
        const std::string type = typeText ? reinterpret_cast<const char*>(typeText) : "";
        const int storage = sqlite3_column_type(row, 2);
        if (type == kTypeInt && storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(row, 2);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return {Failure::NotAStore, "the value of \"" + key + "\" is out of range"};
            values.emplace(std::move(key), static_cast<int>(v));
        } else if (type == kTypeFloat && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            values.emplace(std::move(key), static_cast<float>(sqlite3_column_double(row, 2)));
        } else if (type == kTypeFloat && storage == SQLITE_NULL) {
            // SQLite keeps no NaN: binding one stores NULL.
            values.emplace(std::move(key), std::numeric_limits<float>::quiet_NaN());
        } else if (type == kTypeString && storage == SQLITE_TEXT) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
            values.emplace(std::move(key),
                           std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, 2))));
        } else {
            return {Failure::NotAStore, "the value of \"" + key + "\" does not match its type"};
        }
    }
    if (rc != SQLITE_DONE) return failed(db, rc);
    return {};
}

// Any file that is not empty starts with SQLite's 16-byte header; a shorter or different
// start (a file cut down to a byte, a text file) is not a store, though SQLite would take a
// file shorter than its header for a new empty one and write over it.
bool hasDatabaseHeader(const std::string& path, bool& empty) {
    static const char kHeader[] = "SQLite format 3";  // and its NUL: 16 bytes
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    empty = ec || size == 0;
    if (empty) return true;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return true;  // unreadable: opening says why
    char start[sizeof kHeader] = {};
    const size_t got = std::fread(start, 1, sizeof start, f);
    std::fclose(f);
    return got == sizeof start && std::memcmp(start, kHeader, sizeof kHeader) == 0;
}

// Anything but a clear "not there" counts as taken, an error while looking included.
bool pathTaken(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Moves a bad store file (and its -wal and -shm companions, which belong to it) to the first
// free "<path>.corrupt-<n>". Never overwrites: a name is taken only when all three are free.
bool moveAside(const std::string& path, std::string& movedTo, std::string& error) {
    static const char* const kCompanions[] = {"-wal", "-shm"};
    for (int n = 1; n < 100000; ++n) {
        const std::string target = path + ".corrupt-" + std::to_string(n);
        if (pathTaken(target) || pathTaken(target + "-wal") || pathTaken(target + "-shm")) continue;
        std::error_code ec;
        fs::rename(path, target, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        movedTo = target;
        for (const char* suffix : kCompanions) {
            if (!pathTaken(path + suffix)) continue;
            fs::rename(path + suffix, target + suffix, ec);
            if (ec) {
                // A stale log left beside a new store could be replayed into it: stop here.
                error = "could not move " + path + suffix + ": " + ec.message();
                return false;
            }
        }
        return true;
    }
    error = "no free .corrupt-<n> name";
    return false;
}

}  // namespace

struct SaveStore::Statements {
    Statement begin, commit, rollback, upsert, deleteOne, deleteAll;

    int prepare(sqlite3* db) {
        for (auto [stmt, sql] :
             {std::pair{&begin, "BEGIN IMMEDIATE"}, std::pair{&commit, "COMMIT"},
              std::pair{&rollback, "ROLLBACK"}, std::pair{&upsert, kUpsert},
              std::pair{&deleteOne, kDeleteOne}, std::pair{&deleteAll, kDeleteAll}}) {
            if (int rc = stmt->prepare(db, sql); rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }
};

namespace {

// Steps a statement that returns no rows and makes it ready for the next use.
int run(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

std::unique_ptr<SaveStore> SaveStore::open(const std::string& path) {
    std::unique_ptr<SaveStore> store(new SaveStore());
    store->m_path = path;
    if (path.empty()) return store;

    const auto inMemory = [&](const std::string& why) {
        Log::line("SaveStore: cannot use " + path + " (" + why +
                  "); the store stays in memory and nothing is saved");
        return std::move(store);
    };

    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) return inMemory("cannot create its folder: " + ec.message());
    if (const auto status = fs::status(path, ec);
        fs::exists(status) && !fs::is_regular_file(status))
        return inMemory("it is not a regular file");

    // The second round runs only on a fresh file, after a bad one was moved aside.
    for (int round = 0; round < 2; ++round) {
        sqlite3* db = nullptr;
        Attempt attempt;
        std::map<std::string, Value> values;
        bool fresh = false;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        bool empty = false;
        if (!hasDatabaseHeader(path, empty)) {
            attempt = {Failure::NotAStore, "it does not begin as a store file does"};
        } else if (int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr); rc != SQLITE_OK) {
            attempt = failed(db, rc);
            attempt.failure = Failure::CannotOpen;
        } else {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            // One copy of the game per save: this connection takes the file's lock for as
            // long as it is open, so that two copies never write over each other's changes.
            // Set before the first read, so that the log's index lives in this process alone.
            sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
            attempt = checkAndLoad(db, values, fresh);
            if (attempt.failure == Failure::None) {
                int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
                if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                if (rc != SQLITE_OK) attempt = failed(db, rc);
            }
            if ((attempt.failure != Failure::None) && (sqlite3_errcode(db) & 0xff) == SQLITE_BUSY)
                attempt = {Failure::InUse, "another copy of the game has it open"};
        }
        if (attempt.failure == Failure::InUse) {
            closeUntouched(db);
            Log::line("SaveStore: " + path +
                      " is in use by another copy of the game; close that copy and start again. "
                      "This copy does not start, so that neither loses the other's progress.");
            store->m_inUseElsewhere = true;
            return store;
        }

        if (attempt.failure == Failure::None && sqlite3_db_readonly(db, "main") == 1) {
            closeUntouched(db);
            store->m_values = std::move(values);
            Log::line("SaveStore: " + path +
                      " is read-only; its values are loaded but changes are not saved");
            return store;
        }

        if (attempt.failure == Failure::None) {
            // WAL: a commit appends to the log and is complete once its last frame is written,
            // so a kill mid-commit leaves the previous frame intact. NORMAL syncs only at
            // checkpoints: a killed process loses nothing the OS already holds, and a power
            // cut can at worst drop the last few frames, never corrupt the file.
            std::string mode;
            int rc = queryText(db, "PRAGMA journal_mode=WAL", mode);
            if (rc == SQLITE_OK && mode != "wal")
                Log::line("SaveStore: " + path + " runs with journal mode " + mode +
                          " (no write-ahead log on this file system)");
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            // The log is folded into the file at 128 pages, on leaving a scene and on
            // app pause, and cut back to 64 KB then: a bounded log, and a sync every hundred
            // or so frames of writes rather than every few.
            if (rc == SQLITE_OK) rc = sqlite3_exec(db, kLogPragmas, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK && fresh)
                rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
            auto stmts = std::make_unique<Statements>();
            if (rc == SQLITE_OK) rc = stmts->prepare(db);
            if (rc == SQLITE_OK) {
                store->m_db = db;
                store->m_stmts = std::move(stmts);
                store->m_values = std::move(values);
                return store;
            }
            attempt = failed(db, rc);
            stmts.reset();
        }

        closeUntouched(db);
        if (attempt.failure == Failure::CannotOpen || round > 0) return inMemory(attempt.reason);

        std::string movedTo, error;
        if (!moveAside(path, movedTo, error)) {
            Log::line("SaveStore: " + path + " is not a valid store (" + attempt.reason +
                      ") and could not be moved aside (" + error +
                      "); the store stays in memory and nothing is saved");
            return store;
        }
        Log::line("SaveStore: " + path + " is not a valid store (" + attempt.reason +
                  "); moved it to " + movedTo + " and started an empty store");
    }
    return store;
}

SaveStore::~SaveStore() { close(); }

int SaveStore::getInt(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return 0;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

float SaveStore::getFloat(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return 0.0f;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : 0.0f;
}

std::string SaveStore::getString(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return {};
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

void SaveStore::set(const std::string& key, Value value) {
    auto it = m_values.find(key);
    if (it != m_values.end()) {
        // Parts of the game store the same value again and again; those frames cost nothing.
        if (sameValue(it->second, value)) return;
        it->second = value;
    } else {
        m_values.emplace(key, value);
    }
    queue(key, std::move(value));
}

void SaveStore::queue(const std::string& key, std::optional<Value> value) {
    if (m_pendingCount == m_pending.size()) m_pending.emplace_back();
    PendingWrite& w = m_pending[m_pendingCount++];
    w.key.assign(key);
    w.value = std::move(value);
}

const std::vector<uint32_t>& SaveStore::pendingByKey() {
    m_pendingOrder.resize(m_pendingCount);
    for (uint32_t i = 0; i < m_pendingCount; ++i) m_pendingOrder[i] = i;
    std::stable_sort(m_pendingOrder.begin(), m_pendingOrder.end(),
                     [&](uint32_t a, uint32_t b) { return m_pending[a].key < m_pending[b].key; });
    // Of the entries of one key, the last queued counts.
    size_t kept = 0;
    for (size_t i = 0; i < m_pendingOrder.size(); ++i) {
        const bool last = i + 1 == m_pendingOrder.size() ||
                          m_pending[m_pendingOrder[i + 1]].key != m_pending[m_pendingOrder[i]].key;
        if (last) m_pendingOrder[kept++] = m_pendingOrder[i];
    }
    m_pendingOrder.resize(kept);
    return m_pendingOrder;
}

void SaveStore::setInt(const std::string& key, int value) { set(key, value); }
void SaveStore::setFloat(const std::string& key, float value) { set(key, value); }
void SaveStore::setString(const std::string& key, const std::string& value) { set(key, value); }

bool SaveStore::has(const std::string& key) const { return m_values.count(key) != 0; }

void SaveStore::remove(const std::string& key) {
    if (m_values.erase(key) == 0) return;
    queue(key, std::nullopt);
}

void SaveStore::removeAll() {
    m_values.clear();
    // The clear comes first in the next commit, so what was queued before it is moot.
    m_pendingCount = 0;
    m_clearPending = true;
}

bool SaveStore::writePending() {
    Statements& s = *m_stmts;
    int rc = run(s.begin.get());
    if (rc == SQLITE_OK && m_clearPending) rc = run(s.deleteAll.get());
    const std::vector<uint32_t>& order = pendingByKey();
    for (auto it = order.begin(); rc == SQLITE_OK && it != order.end(); ++it) {
        const PendingWrite& w = m_pending[*it];
        const std::string& key = w.key;
        if (!w.value) {
            sqlite3_stmt* stmt = s.deleteOne.get();
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            rc = run(stmt);
            continue;
        }
        sqlite3_stmt* stmt = s.upsert.get();
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const Value& value = *w.value;
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_text(stmt, 2, kTypeInt, -1, SQLITE_STATIC);
            sqlite3_bind_int(stmt, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            sqlite3_bind_text(stmt, 2, kTypeFloat, -1, SQLITE_STATIC);
            sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text(stmt, 2, kTypeString, -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        rc = run(stmt);
    }
    if (rc == SQLITE_OK) rc = run(s.commit.get());
    if (rc == SQLITE_OK) return true;

    m_lastFailure = rc;
    m_lastFailureText = sqlite3_errmsg(m_db);
    if (!sqlite3_get_autocommit(m_db)) run(s.rollback.get());
    return false;
}

void SaveStore::commit() {
    if (!m_clearPending && m_pendingCount == 0) return;
    if (m_db) {
        bool written = writePending();
        if (!written && (m_lastFailure & 0xff) == SQLITE_FULL) {
            // The disk is full: fold the log into the file and empty it, which frees the room
            // the log held, and try once more. Later frames do the same if need be.
            if (!m_diskFullSaid)
                Log::line("SaveStore: the disk is full, so " + m_path +
                          " could not be saved; freeing the room its log holds and trying "
                          "again. Free some space on the device if this goes on.");
            m_diskFullSaid = true;
            sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            written = writePending();
        }
        if (!written) {
            if (!m_commitFailing)
                Log::line("SaveStore: commit to " + m_path + " failed (" + m_lastFailureText +
                          "); the changes are kept and written with the next commit");
            m_commitFailing = true;
            return;
        }
        ++m_writes;
        if (m_commitFailing) Log::line("SaveStore: commits to " + m_path + " work again");
        m_commitFailing = false;
    }
    m_pendingCount = 0;
    m_clearPending = false;
}

void SaveStore::checkpoint() {
    if (m_db) sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void SaveStore::close() {
    if (!m_db) return;
    commit();
    if (m_clearPending || m_pendingCount != 0)
        Log::line("SaveStore: closing " + m_path + " with " +
                  std::to_string(pendingByKey().size()) + " changes that could not be written");
    m_stmts.reset();
    // Last connection closing: SQLite folds the log into the main file and removes it.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

}  // namespace nl
