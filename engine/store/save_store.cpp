#include "engine/store/save_store.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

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

// Checks that the open file is a sound store: the whole integrity check and our one table.
// Reads only: nothing is written before the file has passed, so a file that fails is kept
// aside byte for byte. `fresh` is set when the file holds no tables at all (new or empty).
Attempt checkFile(sqlite3* db, bool& fresh) {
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
    return {};
}

// The values read from a file, checked key by key.
struct Loaded {
    std::map<std::string, SaveStore::Value> values;
    // Keys whose stored value the game cannot take: they load as their fallback, and the
    // fallback is written back. Kept apart so that a sound file gets them as plain writes.
    std::map<std::string, SaveStore::Value> fallbacks;
    std::vector<std::string> notes;  // one per key that fell back or was left out, for the log
    std::string damage;              // the first fault of the file itself; empty when sound
    bool tableRead = false;          // the store table could be read at all
};

// The stored value as text, for a log line (cut short: it may be anything).
std::string shownValue(sqlite3_stmt* row) {
    if (sqlite3_column_type(row, 2) == SQLITE_NULL) return "nothing";
    const unsigned char* text = sqlite3_column_text(row, 2);
    std::string shown = text ? reinterpret_cast<const char*>(text) : "";
    if (shown.size() > 40) shown.replace(40, std::string::npos, "...");
    return "\"" + shown + "\"";
}

std::string shownValue(const SaveStore::Value& v) {
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (const float* f = std::get_if<float>(&v)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(*f));
        return buf;
    }
    return "\"" + std::get<std::string>(v) + "\"";
}

bool fits(const SaveStore::KeyRule& rule, const SaveStore::Value& v) {
    using Type = SaveStore::KeyRule::Type;
    switch (rule.type) {
        case Type::Int: {
            const int* i = std::get_if<int>(&v);
            return i && *i >= rule.min && *i <= rule.max;
        }
        case Type::Float: {
            const float* f = std::get_if<float>(&v);
            // NaN fails both comparisons, and infinities lie outside any range a rule gives.
            return f && std::isfinite(*f) && *f >= rule.min && *f <= rule.max;
        }
        case Type::String:
            return std::holds_alternative<std::string>(v);
    }
    return false;
}

// One row as the game's types allow; nullopt when its value does not match its type.
std::optional<SaveStore::Value> decodeRow(sqlite3_stmt* row) {
    const unsigned char* typeText = sqlite3_column_text(row, 1);
    const std::string type = typeText ? reinterpret_cast<const char*>(typeText) : "";
    const int storage = sqlite3_column_type(row, 2);
    if (type == kTypeInt && storage == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(row, 2);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(v);
    }
    if (type == kTypeFloat && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER))
        return static_cast<float>(sqlite3_column_double(row, 2));
    // SQLite keeps no NaN: binding one stores NULL.
    if (type == kTypeFloat && storage == SQLITE_NULL)
        return std::numeric_limits<float>::quiet_NaN();
    if (type == kTypeString && storage == SQLITE_TEXT) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
        return std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, 2)));
    }
    return std::nullopt;
}

void takeRow(sqlite3_stmt* row, const SaveStore::KeyRules& rules, Loaded& out) {
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
        if (out.damage.empty()) out.damage = "a key is not text";
        return;
    }
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(row, 0)));
    if (out.values.count(key)) return;  // met already, by the scan from the other end
    std::optional<SaveStore::Value> value = decodeRow(row);
    if (!value && out.damage.empty())
        out.damage = "the value of \"" + key + "\" does not match its type";
    const std::optional<SaveStore::KeyRule> rule = rules ? rules(key) : std::nullopt;
    if (value && (!rule || fits(*rule, *value))) {
        out.values.emplace(std::move(key), std::move(*value));
        return;
    }
    if (!rule) {
        out.notes.push_back("\"" + key + "\" (" + shownValue(row) +
                            ") could not be read and is left out");
        return;
    }
    out.notes.push_back("\"" + key + "\" held " + shownValue(row) +
                        ", which the game cannot take, so it is " + shownValue(rule->fallback));
    out.values.emplace(key, rule->fallback);
    out.fallbacks.emplace(std::move(key), rule->fallback);
}

// Reads every row of the store table that can still be read. A scan that meets a damaged page
// stops there, so a second scan from the other end picks up the rows beyond it.
void readRows(sqlite3* db, const SaveStore::KeyRules& rules, Loaded& out) {
    for (const char* sql : {"SELECT key, type, value FROM store",
                            "SELECT key, type, value FROM store ORDER BY key DESC"}) {
        Statement rows;
        if (rows.prepare(db, sql) != SQLITE_OK) return;
        int rc;
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) takeRow(rows.get(), rules, out);
        out.tableRead = true;
        if (rc == SQLITE_DONE) return;
        if (out.damage.empty()) out.damage = std::string("reading it: ") + sqlite3_errmsg(db);
    }
}

// A save is a few hundred keys; a file far bigger than that is not worth copying to salvage.
constexpr std::uintmax_t kMaxSalvageBytes = 64u << 20;

// A private folder under the system's temporary one, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "ninelives-salvage-XXXXXX").string();
        if (ec) pattern = "/tmp/ninelives-salvage-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) m_path = buf.data();
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

// Puts back the parts of page 1's header that have one right value for every store the game
// writes: the format text, the read and write versions (which, set past 2, make SQLite refuse
// to read or to write the file) and the payload fractions. Bytes of a file that is not one of
// ours are not helped by this, and reading them then simply finds nothing.
void repairHeader(std::string& bytes, bool hasLog) {
    static const char kMagic[] = "SQLite format 3";
    if (bytes.size() < 100) return;
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    const char version = hasLog ? 2 : 1;
    for (size_t at : {18u, 19u})
        if (bytes[at] != 1 && bytes[at] != 2) bytes[at] = version;
    bytes[21] = 64;
    bytes[22] = 32;
    bytes[23] = 32;
}

bool readWhole(const std::string& path, std::string& out) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxSalvageBytes) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.resize(static_cast<size_t>(size));
    const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    std::fclose(f);
    out.resize(got);
    return true;
}

bool writeWhole(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Reads what can be read of the file at `path` (and of its write-ahead log, which holds the
// latest commits) from a copy, so that the file itself is never touched: it may be read-only,
// or damaged and about to be kept aside byte for byte. The copy's header is repaired first.
// `checks` receives the verdict of the file checks on the copy.
void readCopy(const std::string& path, const SaveStore::KeyRules& rules, Loaded& out,
              Attempt& checks) {
    std::string bytes, log;
    if (!readWhole(path, bytes)) {
        checks = {Failure::CannotOpen, "it cannot be read"};
        return;
    }
    const bool hasLog = pathTaken(path + "-wal") && readWhole(path + "-wal", log);
    const std::string original = bytes;
    repairHeader(bytes, hasLog);
    ScratchFolder scratch;
    if (scratch.path().empty()) {
        checks = {Failure::CannotOpen, "no room for a copy to read it from"};
        return;
    }
    const std::string copy = scratch.path() + "/save.db";
    if (!writeWhole(copy, bytes) || (hasLog && !writeWhole(copy + "-wal", log))) {
        checks = {Failure::CannotOpen, "no room for a copy to read it from"};
        return;
    }
    // First as the game opens its save. A connection that will only read also takes a file
    // whose table definition was damaged (SQLite then leaves out what it cannot parse of
    // it), so rows that the first could not reach are looked for with such a one.
    for (const int flags : {SQLITE_OPEN_READWRITE, SQLITE_OPEN_READONLY}) {
        sqlite3* db = nullptr;
        if (int rc = sqlite3_open_v2(copy.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
            rc != SQLITE_OK) {
            if (flags == SQLITE_OPEN_READWRITE) checks = failed(db, rc);
            sqlite3_close_v2(db);
            return;
        }
        sqlite3_extended_result_codes(db, 1);
        bool fresh = false;
        if (flags == SQLITE_OPEN_READWRITE) {
            sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
            checks = checkFile(db, fresh);
            if (checks.failure == Failure::None && bytes != original)
                checks = {Failure::NotAStore, "its header was damaged"};
        }
        if (!fresh) readRows(db, rules, out);
        sqlite3_close_v2(db);
        if (fresh || (out.tableRead && out.damage.empty())) return;
    }
}

// Writes `values` into a new store file at `path` in one transaction, with no log beside it.
bool writeFreshStore(const std::string& path, const std::map<std::string, SaveStore::Value>& values,
                     std::string& error) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path + suffix, ec);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    {
        Statement upsert;
        if (rc == SQLITE_OK) rc = upsert.prepare(db, kUpsert);
        for (auto it = values.begin(); rc == SQLITE_OK && it != values.end(); ++it) {
            sqlite3_stmt* stmt = upsert.get();
            const std::string& key = it->first;
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (const int* i = std::get_if<int>(&it->second)) {
                sqlite3_bind_text(stmt, 2, kTypeInt, -1, SQLITE_STATIC);
                sqlite3_bind_int(stmt, 3, *i);
            } else if (const float* f = std::get_if<float>(&it->second)) {
                sqlite3_bind_text(stmt, 2, kTypeFloat, -1, SQLITE_STATIC);
                sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
            } else {
                const std::string& text = std::get<std::string>(it->second);
                sqlite3_bind_text(stmt, 2, kTypeString, -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()),
                                  SQLITE_STATIC);
            }
            rc = sqlite3_step(stmt);
            sqlite3_reset(stmt);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) fs::remove(path, ec);
    return rc == SQLITE_OK;
}

// Keeps the damaged file at `path` as the first free "<path>.corrupt-<n>" (with its log and
// index) and puts the salvaged store `fresh` in its place. The damaged file is linked (or
// copied) aside before anything moves, and the new one arrives by one rename, so a kill at any
// moment leaves either the damaged file or the salvaged one at `path`, never nothing.
bool setAsideAndReplace(const std::string& path, const std::string& fresh, std::string& movedTo,
                        std::string& error) {
    for (int n = 1; n < 100000; ++n) {
        const std::string target = path + ".corrupt-" + std::to_string(n);
        if (pathTaken(target) || pathTaken(target + "-wal") || pathTaken(target + "-shm")) continue;
        std::error_code ec;
        fs::create_hard_link(path, target, ec);
        if (ec) fs::copy_file(path, target, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        movedTo = target;
        for (const char* suffix : {"-wal", "-shm"}) {
            if (!pathTaken(path + suffix)) continue;
            fs::rename(path + suffix, target + suffix, ec);
            if (ec) {
                // A stale log left beside the new store could be replayed into it: stop here.
                error = "could not move " + path + suffix + ": " + ec.message();
                return false;
            }
        }
        fs::rename(fresh, path, ec);
        if (ec) {
            error = "could not put the salvaged store in its place: " + ec.message();
            return false;
        }
        return true;
    }
    error = "no free .corrupt-<n> name";
    return false;
}

// Whether this process may write the store file and what it keeps beside it: the file, its
// log and index if they exist, and the folder (where the log, the index and a salvaged copy
// are made). Empty when it may; otherwise why not, in a few words.
std::string whyNotWritable(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    const std::string folder = parent.empty() ? "." : parent.string();
    for (const std::string& p : {path, path + "-wal", path + "-shm"})
        if (pathTaken(p) && access(p.c_str(), W_OK) != 0)
            return errno == EROFS ? "it is on a read-only medium" : p + " is read-only";
    if (access(folder.c_str(), W_OK) != 0)
        return errno == EROFS ? "it is on a read-only medium"
                              : "its folder " + folder + " is read-only";
    return {};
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

namespace {
void logNotes(const std::string& path, const std::vector<std::string>& notes) {
    for (const std::string& note : notes) Log::line("SaveStore: in " + path + ", " + note);
}
std::string valueCount(size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }
}  // namespace

std::unique_ptr<SaveStore> SaveStore::open(const std::string& path, const KeyRules& rules) {
    std::unique_ptr<SaveStore> store(new SaveStore());
    store->m_path = path;
    if (path.empty()) return store;

    const auto inMemory = [&](const std::string& why) {
        Log::line("SaveStore: cannot use " + path + " (" + why +
                  "); the store stays in memory and nothing is saved");
        store->m_cannotSaveWords = "Progress can't be saved: the save file cannot be used";
        return std::move(store);
    };

    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) return inMemory("cannot create its folder: " + ec.message());
    if (const auto status = fs::status(path, ec);
        fs::exists(status) && !fs::is_regular_file(status))
        return inMemory("it is not a regular file");

    // Where nothing can be written, the values are read from a copy and played with: the
    // player keeps what was saved, and is told that this session's progress is not.
    if (const std::string why = whyNotWritable(path); !why.empty()) {
        Loaded loaded;
        Attempt checks;
        if (pathTaken(path)) readCopy(path, rules, loaded, checks);
        logNotes(path, loaded.notes);
        store->m_values = std::move(loaded.values);
        Log::line("SaveStore: " + path + " cannot be written (" + why + "); its " +
                  valueCount(store->m_values.size()) +
                  " are loaded, but nothing is saved while it stays so. To keep your progress, "
                  "make the file and its folder writable again (chmod u+w), or start the game "
                  "with --store naming a writable place.");
        store->m_cannotSaveWords = "Progress can't be saved: the save file is read-only";
        return store;
    }

    // The second round runs only on the new file that replaced a damaged one.
    for (int round = 0; round < 2; ++round) {
        sqlite3* db = nullptr;
        Attempt attempt;
        Loaded loaded;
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
            attempt = checkFile(db, fresh);
            if (attempt.failure == Failure::None && !fresh) {
                readRows(db, rules, loaded);
                if (!loaded.damage.empty()) attempt = {Failure::NotAStore, loaded.damage};
            }
            // The folder and the file are writable (checked above), so a file SQLite will
            // only read has a header that forbids writing: it is repaired like any damage.
            if (attempt.failure == Failure::None && sqlite3_db_readonly(db, "main") == 1)
                attempt = {Failure::NotAStore, "its header forbids writing to it"};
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
                store->m_values = std::move(loaded.values);
                // Impossible values of a sound file are put right with the first commit.
                logNotes(path, loaded.notes);
                for (auto& [key, value] : loaded.fallbacks) store->queue(key, value);
                return store;
            }
            attempt = failed(db, rc);
            stmts.reset();
        }

        closeUntouched(db);
        if (attempt.failure == Failure::CannotOpen || round > 0) return inMemory(attempt.reason);

        // Salvage: every row that can still be read goes into a new store that takes the
        // damaged file's place; the damaged file itself is kept beside it.
        Loaded salvaged;
        Attempt copyChecks;
        readCopy(path, rules, salvaged, copyChecks);
        logNotes(path, salvaged.notes);
        const std::string fresher = path + ".salvage";
        std::string movedTo, error;
        if (!writeFreshStore(fresher, salvaged.values, error) ||
            !setAsideAndReplace(path, fresher, movedTo, error)) {
            fs::remove(fresher, ec);
            store->m_values = std::move(salvaged.values);
            Log::line("SaveStore: " + path + " is not a valid store (" + attempt.reason +
                      ") and could not be replaced (" + error + "); its " +
                      valueCount(store->m_values.size()) +
                      " that could be read are loaded, but nothing is saved");
            store->m_cannotSaveWords = "Progress can't be saved: the save file is damaged";
            return store;
        }
        const size_t kept = salvaged.values.size();
        Log::line("SaveStore: " + path + " is not a valid store (" + attempt.reason +
                  "); moved it to " + movedTo +
                  (kept ? " and kept the " + valueCount(kept) + " it still held in a new store"
                        : " and started an empty store"));
    }
    return store;
}

namespace {
SaveStore::KeyRules& gameRulesSlot() {
    static SaveStore::KeyRules rules;
    return rules;
}
}  // namespace

void SaveStore::setGameRules(KeyRules rules) { gameRulesSlot() = std::move(rules); }
const SaveStore::KeyRules& SaveStore::gameRules() { return gameRulesSlot(); }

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
