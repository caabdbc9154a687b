#pragma once
// SaveStore: the game's persistent key-value store on SQLite.
//
// Values are 32-bit ints, 32-bit floats or strings under case-sensitive keys; a key holds one
// value of one type. A missing key (or one holding another type) reads as 0, 0.0 or "".
// Reads come from memory. Writes are held until commit(), which writes them all in one
// transaction: the engine commits at the end of every frame and at once on app pause and
// quit, so the writes of one frame are on disk all together or not at all.
#include <cstdint>
#include <functional>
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

    // What the game accepts under one key: the type it reads the key as and, for numbers, the
    // range a real game can reach. A stored value outside that (another type, NaN, Coins at
    // -2147483648) is impossible and loads as `fallback`, with a log line naming the key.
    struct KeyRule {
        enum class Type { Int, Float, String };
        Type type = Type::Int;
        double min = -1e300;
        double max = 1e300;
        Value fallback = 0;
    };
    // The rule of a key; nullopt for keys the game does not know ahead (items, test keys),
    // which load as they were stored.
    using KeyRules = std::function<std::optional<KeyRule>(const std::string& key)>;

    // Opens (or creates) the store file, loading its values checked against `rules`.
    // A file that fails its checks (damaged pages, a foreign schema, an unreadable row, a
    // header that stops all writing) is salvaged: every row that can still be read goes into
    // a fresh file that takes its place in one rename, and the damaged file is kept as
    // "<path>.corrupt-<n>" (never deleted); a log line says what was kept and what was not.
    // A file or folder that cannot be written is read as it stands and nothing is saved
    // (cannotSave()). An empty path keeps the store in memory only (tests, headless runs
    // without --store).
    static std::unique_ptr<SaveStore> open(const std::string& path, const KeyRules& rules = {});
    // The game's rules, registered once by the game as its components are; the app opens the
    // player's save with them (an engine test opens files without any).
    static void setGameRules(KeyRules rules);
    static const KeyRules& gameRules();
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
    // A save file that was asked for but cannot be written (read-only file, folder or medium,
    // or no usable file at all): the values were loaded, changes stay in memory. The words
    // tell the player why, for the window to show once; empty while saving works.
    bool cannotSave() const { return !m_cannotSaveWords.empty(); }
    const std::string& cannotSaveWords() const { return m_cannotSaveWords; }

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
    std::string m_cannotSaveWords;
    unsigned long long m_writes = 0;
    // Prepared statements, kept for the life of the file.
    struct Statements;
    std::unique_ptr<Statements> m_stmts;
};

}  // namespace nl
