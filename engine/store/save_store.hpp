#pragma once
// SaveStore: the game's persistent key-value store on SQLite.
//
// Values are 32-bit ints, 32-bit floats or strings under case-sensitive keys; a key holds one
// value of one type. A missing key (or one holding another type) reads as 0, 0.0 or "".
// Reads come from memory. Writes are held until commit(), which writes them all in one
// transaction: the engine commits at the end of every frame and at once on app pause and
// quit, so the writes of one frame are on disk all together or not at all.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace nl {

class SaveStore {
  public:
    using Value = std::variant<int, float, std::string>;

    // Opens (or creates) the store file. A file that is not a valid store is moved aside to
    // "<path>.corrupt-<n>" (never deleted), a log line says so, and the store starts empty.
    // An empty path keeps the store in memory only (tests, headless runs without --store).
    static std::unique_ptr<SaveStore> open(const std::string& path);
    ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    int getInt(const std::string& key) const;
    float getFloat(const std::string& key) const;
    std::string getString(const std::string& key) const;
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    bool has(const std::string& key) const;
    void remove(const std::string& key);
    void removeAll();

    // Writes every change since the last commit in one transaction. Cheap when nothing changed.
    void commit();
    // Folds what is committed into the file itself (the few syncs a save costs); what is not
    // committed yet stays queued. The engine calls it when a scene is left and when the app is
    // paused; between those the log folds itself in once it holds 128 pages.
    void checkpoint();

    // The log's settings: folded in at 128 pages (about 512 KB, little enough never to take the
    // last of a nearly full disk), cut back to 64 KB after.
    // Commits are synced at the folds only, so a kill loses at most the frame in flight and a
    // power cut at worst the frames since the last fold, never the file.
    static constexpr const char* kLogPragmas =
        "PRAGMA wal_autocheckpoint=128; PRAGMA journal_size_limit=65536";
    // Commits and closes the file; later calls change memory only.
    void close();

    // Another copy of the game holds this file: the store is empty and saves nothing, and the
    // app must not start on it (it says so and ends).
    bool inUseElsewhere() const { return m_inUseElsewhere; }

    const std::map<std::string, Value>& values() const { return m_values; }
    // How many commits have reached the file, for a front end that mirrors it elsewhere.
    unsigned long long writes() const { return m_writes; }
    const std::string& path() const { return m_path; }

  private:
    SaveStore() = default;
    void set(const std::string& key, Value value);
    // One transaction with every queued change; false (rolled back, queue kept) on failure.
    bool writePending();
    std::string m_path;
    sqlite3* m_db = nullptr;
    std::map<std::string, Value> m_values;
    // Keys changed since the last commit, in the order they changed (a key may come more than
    // once: the last counts); nullopt marks a deletion. The first m_pendingCount entries are in
    // use; the others keep their strings' room for the next frames, so a frame's writes cost no
    // allocations once the keys have been seen.
    struct PendingWrite {
        std::string key;
        std::optional<Value> value;
    };
    std::vector<PendingWrite> m_pending;
    size_t m_pendingCount = 0;
    std::vector<uint32_t> m_pendingOrder;  // the entries that count, by key
    void queue(const std::string& key, std::optional<Value> value);
    const std::vector<uint32_t>& pendingByKey();
    bool m_clearPending = false;
    // Set while commits fail, so that the failure is logged once rather than every frame.
    bool m_commitFailing = false;
    bool m_diskFullSaid = false;  // once per open
    int m_lastFailure = 0;        // of the last commit that failed, and why
    std::string m_lastFailureText;
    bool m_inUseElsewhere = false;
    unsigned long long m_writes = 0;
    // Prepared statements, kept for the life of the file.
    struct Statements;
    std::unique_ptr<Statements> m_stmts;
};

}  // namespace nl
