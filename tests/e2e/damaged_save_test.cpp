// Saves damaged in the ways a device damages them, opened as the game opens them: every value a
// plain read-only SELECT of the damaged file still returns is kept (an impossible one falls
// back to its key's default, and the log names the key), the damaged file stays beside the new
// one byte for byte, a save that cannot be written is played read-only and says so, and the
// next session saves again.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_support.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "game/flow/save_keys.hpp"

namespace nl {
namespace {

namespace fs = std::filesystem;
using Value = SaveStore::Value;
using Values = std::map<std::string, Value>;

constexpr size_t kPage = 4096;
constexpr const char* kReadOnlyWords = "Progress can't be saved: the save file is read-only";

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void execSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

bool same(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a))
        return std::memcmp(fa, &std::get<float>(b), sizeof(float)) == 0;
    return a == b;
}

std::string show(const Value& v) {
    if (const int* i = std::get_if<int>(&v)) return "int " + std::to_string(*i);
    if (const float* f = std::get_if<float>(&v)) return "float " + std::to_string(*f);
    return "string \"" + std::get<std::string>(v) + "\"";
}

// What a plain read-only SELECT of the file returns, as far as it gets, each row taken as the
// game's types take it (nullopt: a row whose value does not match its type). It reads a copy,
// since opening the file itself, even read-only, would add an index file beside it.
std::map<std::string, std::optional<Value>> selectReadOnly(const std::string& path,
                                                           const std::string& scratch) {
    fs::create_directories(scratch);
    const std::string copy = scratch + "/copy.db";
    writeBytes(copy, readBytes(path));
    if (fs::exists(path + "-wal")) writeBytes(copy + "-wal", readBytes(path + "-wal"));
    std::map<std::string, std::optional<Value>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM store", -1, &stmt, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) continue;
                const std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                      static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
                const unsigned char* t = sqlite3_column_text(stmt, 1);
                const std::string type = t ? reinterpret_cast<const char*>(t) : "";
                const int storage = sqlite3_column_type(stmt, 2);
                std::optional<Value> v;
                const sqlite3_int64 i = sqlite3_column_int64(stmt, 2);
                if (type == "int" && storage == SQLITE_INTEGER && i == static_cast<int>(i))
                    v = static_cast<int>(i);
                else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER))
                    v = static_cast<float>(sqlite3_column_double(stmt, 2));
                else if (type == "float" && storage == SQLITE_NULL)
                    v = std::numeric_limits<float>::quiet_NaN();
                else if (type == "string" && storage == SQLITE_TEXT)
                    v = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
                                    static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
                rows.emplace(key, v);
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// Whether the game takes `v` under a key with `rule`.
bool takes(const SaveStore::KeyRule& rule, const Value& v) {
    using Type = SaveStore::KeyRule::Type;
    if (rule.type == Type::String) return std::holds_alternative<std::string>(v);
    double n = 0;
    if (rule.type == Type::Int && std::holds_alternative<int>(v))
        n = std::get<int>(v);
    else if (rule.type == Type::Float && std::holds_alternative<float>(v))
        n = std::get<float>(v);
    else
        return false;
    return std::isfinite(n) && n >= rule.min && n <= rule.max;
}

// What one session saw on opening the save.
struct Opened {
    Values values;
    bool cannotSave = false;
    std::string words;
    std::vector<std::string> log;
    bool skipped = false;
};

// The child's findings cross a pipe as lines of hex fields: keys and texts may be any bytes.
std::string hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out = "x";  // never empty, so that every field is a word
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    for (size_t i = 1; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

std::string encode(const Value& v) {
    if (const int* i = std::get_if<int>(&v)) return "i " + std::to_string(*i);
    if (const float* f = std::get_if<float>(&v)) {
        unsigned bits = 0;
        std::memcpy(&bits, f, sizeof bits);
        return "f " + std::to_string(bits);
    }
    return "s " + hex(std::get<std::string>(v));
}

Value decode(const std::string& kind, const std::string& text) {
    if (kind == "i") return std::stoi(text);
    if (kind == "f") {
        const unsigned bits = static_cast<unsigned>(std::stoul(text));
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    return unhex(text);
}

// Opens the save as the game does and closes it again, in a child process that runs as an
// ordinary user when the tests run as root (root may write a read-only file). `skipped` when
// this machine has no user to become.
Opened openAsPlayer(const std::string& path, bool ordinaryUser) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (ordinaryUser && geteuid() == 0) {
            const passwd* pw = getpwnam("nobody");
            if (!pw || setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 ||
                setuid(pw->pw_uid) != 0)
                _exit(77);
        }
        Log::setEcho(false);
        Log::clear();
        std::string text;
        {
            auto store = SaveStore::open(path, SaveStore::gameRules());
            for (const auto& [key, value] : store->values())
                text += "value " + hex(key) + " " + encode(value) + "\n";
            text += "cannotSave " + std::to_string(store->cannotSave()) + "\n";
            text += "words " + hex(store->cannotSaveWords()) + "\n";
        }
        for (const std::string& line : Log::lines()) text += "log " + hex(line) + "\n";
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) _exit(3);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Opened opened;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        opened.skipped = true;
        return opened;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the session opening " << path << " ended with status " << status;
        return opened;
    }
    std::istringstream lines(text);
    for (std::string what; lines >> what;) {
        std::string a, b, c;
        if (what == "value" && lines >> a >> b >> c) opened.values[unhex(a)] = decode(b, c);
        if (what == "cannotSave" && lines >> a) opened.cannotSave = a == "1";
        if (what == "words" && lines >> a) opened.words = unhex(a);
        if (what == "log" && lines >> a) opened.log.push_back(unhex(a));
    }
    return opened;
}

// A game that ends without closing its save (killed), leaving its last commits in the log.
void commitAndDie(const std::string& path, const std::function<void(SaveStore&)>& change) {
    const pid_t pid = fork();
    if (pid == 0) {
        Log::setEcho(false);
        auto store = SaveStore::open(path, SaveStore::gameRules());
        change(*store);
        store->commit();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(fs::exists(path + "-wal"));
}

enum class Access { Writable, ReadOnlyFile, ReadOnlyFolder };

struct DamageCase {
    std::string name;
    std::function<void(const std::string& path)> damage;
    Access access = Access::Writable;
    // Whether the damaged file must be kept aside; nullopt where a flip may or may not be
    // noticed (free space), which the values then show either way.
    std::optional<bool> setAside;
    bool keepsEverything = false;  // damage that loses no value at all
};

std::function<void(const std::string&)> flipByte(size_t at, unsigned char mask = 0xff) {
    return [at, mask](const std::string& path) {
        std::string bytes = readBytes(path);
        ASSERT_LT(at, bytes.size());
        bytes[at] = static_cast<char>(bytes[at] ^ mask);
        writeBytes(path, bytes);
    };
}

std::function<void(const std::string&)> sql(std::string statement) {
    return [statement](const std::string& path) { execSql(path, statement); };
}

std::function<void(const std::string&)> both(std::function<void(const std::string&)> a,
                                             std::function<void(const std::string&)> b) {
    return [a, b](const std::string& path) {
        a(path);
        b(path);
    };
}

const auto kWalLeftBehind = [](const std::string& path) {
    commitAndDie(path, [](SaveStore& s) {
        s.setInt("Coins", 500);
        s.setInt("Level2Score", 1234);
    });
};

class DamagedSave : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A real save: the first start at home, then level 1 played to its exit.
        test::Scratch dir;
        const std::string store = dir.path("save.db");
        ASSERT_EQ(test::runGame({"--headless", "--scene", "Main", "--store", store, "--now",
                                 "2026-12-22T10:00:00Z", "--frames", "5"}),
                  0);
        ASSERT_EQ(test::runGame({"--headless", "--scene", "1", "--store", store, "--now",
                                 "2026-12-22T10:05:00Z", "--input",
                                 std::string(NL_SOURCE_DIR) + "/assets/routes/1.input"}),
                  0);
        s_save = readBytes(store);
        s_original = SaveStore::open(store)->values();
    }
    void SetUp() override {
        Log::setEcho(false);
        char pattern[] = "/tmp/nl-damaged-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // Open to the ordinary user that the read-only cases run as.
        fs::permissions(m_dir, fs::perms::all);
    }
    void TearDown() override {
        fs::permissions(m_dir, fs::perms::owner_all);
        fs::remove_all(m_dir);
        Log::setEcho(true);
    }

    static std::string s_save;
    static Values s_original;
    std::string m_dir;
};

std::string DamagedSave::s_save;
Values DamagedSave::s_original;

TEST_F(DamagedSave, KeepsEveryValueThatCanStillBeReadAndSavesAgain) {
    ASSERT_GE(s_original.size(), 15u) << "the real save holds too little to show anything";
    ASSERT_EQ(s_save.size() % kPage, 0u);
    const size_t pages = s_save.size() / kPage;
    ASSERT_GE(pages, 2u);

    std::vector<DamageCase> cases;
    // One byte flipped on each side of every page boundary, in the first cell bytes of each
    // page's header, at both ends of the file and where a player's save was found flipped.
    std::set<size_t> flips = {0, 20, 100, 8000, s_save.size() - 1};
    for (size_t p = 1; p < pages; ++p)
        for (size_t at : {p * kPage - 1, p * kPage, p * kPage + 1, p * kPage + 3, p * kPage + 8})
            flips.insert(at);
    for (size_t at : flips)
        if (at < s_save.size())
            cases.push_back({"ByteFlippedAt" + std::to_string(at), flipByte(at), Access::Writable,
                             std::nullopt, false});
    // And bytes anywhere, flipped by a seeded draw (NL_SAVE_SEED replays one): the case's name
    // carries the seed, the offset and the mask.
    const char* env = std::getenv("NL_SAVE_SEED");
    const unsigned seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 7u;
    std::mt19937 rng(seed);
    for (int i = 0; i < 40; ++i) {
        const size_t at = std::uniform_int_distribution<size_t>(0, s_save.size() - 1)(rng);
        const auto mask =
            static_cast<unsigned char>(1u << std::uniform_int_distribution<>(0, 7)(rng));
        cases.push_back({"Seed" + std::to_string(seed) + "Flip" + std::to_string(i) + "At" +
                             std::to_string(at) + "Mask" + std::to_string(mask),
                         flipByte(at, mask), Access::Writable, std::nullopt, false});
    }
    cases.push_back({"HeaderTextFlipped",
                     [](const std::string& p) {
                         for (size_t i = 0; i < 16; ++i) flipByte(i)(p);
                     },
                     Access::Writable, true, true});
    cases.push_back({"HeaderForbidsWriting",
                     [](const std::string& p) {
                         std::string bytes = readBytes(p);
                         bytes[18] = '\xfd';
                         writeBytes(p, bytes);
                     },
                     Access::Writable, true, true});
    cases.push_back({"CoinsHoldTextOfItsOwnType",
                     sql("UPDATE store SET type = 'string', value = 'lots' WHERE key = 'Coins'"),
                     Access::Writable, false});
    cases.push_back({"CoinsHoldTextUnderTheIntType",
                     sql("UPDATE store SET value = 'lots' WHERE key = 'Coins'"), Access::Writable,
                     true});
    cases.push_back({"CoinsBeyondAnInt",
                     sql("UPDATE store SET value = 99999999999 WHERE key = 'Coins'"),
                     Access::Writable, true});
    cases.push_back({"CoinsAtTheLeastInt",
                     sql("UPDATE store SET value = -2147483648 WHERE key = 'Coins'"),
                     Access::Writable, false});
    cases.push_back({"WorldCountBeyondItsLevels",
                     sql("UPDATE store SET value = 999 WHERE key = 'World1PlayerLevel'"),
                     Access::Writable, false});
    cases.push_back({"ExperienceNotANumber", sql("UPDATE store SET value = NULL WHERE key = 'XP'"),
                     Access::Writable, false});
    cases.push_back({"ReadOnlyFile", [](const std::string&) {}, Access::ReadOnlyFile, false, true});
    cases.push_back(
        {"ReadOnlyFolder", [](const std::string&) {}, Access::ReadOnlyFolder, false, true});
    cases.push_back({"WalLeftBehind", kWalLeftBehind, Access::Writable, false, true});
    cases.push_back(
        {"WalLeftBehindInAReadOnlyFolder", kWalLeftBehind, Access::ReadOnlyFolder, false, true});
    cases.push_back({"WalLeftBehindWithTheHeaderTextFlipped",
                     both(kWalLeftBehind,
                          [](const std::string& p) {
                              for (size_t i = 0; i < 16; ++i) flipByte(i)(p);
                          }),
                     Access::Writable, true, true});

    std::vector<std::string> skipped;
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = m_dir + "/" + c.name;
        const std::string path = dir + "/save.db";
        fs::create_directories(dir);
        writeBytes(path, s_save);
        c.damage(path);
        const std::string bytes = readBytes(path);
        const bool hadLog = fs::exists(path + "-wal");
        const std::string logBytes = hadLog ? readBytes(path + "-wal") : "";
        const auto select = selectReadOnly(path, m_dir + "/oracle-" + c.name);
        // What the save held before the damage, its log's commits included.
        Values before = s_original;
        if (hadLog) {
            before["Coins"] = 500;
            before["Level2Score"] = 1234;
        }

        // An ordinary user may read but not write what the case makes read-only.
        const bool readOnly = c.access != Access::Writable;
        fs::permissions(dir, fs::perms::all);
        for (const std::string& f : {path, path + "-wal", path + "-shm"})
            if (fs::exists(f))
                fs::permissions(
                    f, c.access == Access::ReadOnlyFile
                           ? fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read
                           : fs::perms::all);
        if (c.access == Access::ReadOnlyFolder)
            fs::permissions(dir,
                            fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                               fs::perms::others_write));
        const Opened opened = openAsPlayer(path, readOnly);
        fs::permissions(dir, fs::perms::all);
        for (const std::string& f : {path, path + "-wal", path + "-shm"})
            if (fs::exists(f)) fs::permissions(f, fs::perms::all);
        if (opened.skipped) {
            skipped.push_back(c.name);
            continue;
        }
        std::string log;
        for (const std::string& line : opened.log) log += line + "\n";
        SCOPED_TRACE(log);

        // Every row the SELECT returns is kept, or falls back by the game's rule, named.
        for (const auto& [key, value] : select) {
            const auto rule = keys::ruleFor(key);
            const auto kept = opened.values.find(key);
            if (value && (!rule || takes(*rule, *value))) {
                ASSERT_NE(kept, opened.values.end()) << key << " was lost";
                EXPECT_TRUE(same(kept->second, *value))
                    << key << ": " << show(kept->second) << ", the file held " << show(*value);
            } else if (rule) {
                ASSERT_NE(kept, opened.values.end()) << key << " was lost";
                EXPECT_TRUE(same(kept->second, rule->fallback))
                    << key << ": " << show(kept->second);
                EXPECT_NE(log.find("\"" + key + "\" held"), std::string::npos)
                    << key << " fell back without a word";
            } else {
                EXPECT_EQ(kept, opened.values.end()) << key << " could not be read, yet was kept";
            }
        }
        // Whatever was kept beyond the SELECT's rows is what the save held before the damage.
        for (const auto& [key, value] : opened.values) {
            if (select.count(key)) continue;
            const auto was = before.find(key);
            ASSERT_NE(was, before.end()) << key << " was made up";
            const auto rule = keys::ruleFor(key);
            EXPECT_TRUE(same(value, was->second) || (rule && same(value, rule->fallback)))
                << key << ": " << show(value) << ", the save held " << show(was->second);
        }
        if (c.keepsEverything) {
            EXPECT_EQ(opened.values.size(), before.size());
            for (const auto& [key, value] : before)
                EXPECT_TRUE(opened.values.count(key) && same(opened.values.at(key), value))
                    << key << " was lost";
        }

        // The damaged file stays beside the new one, as it was.
        const std::string aside = path + ".corrupt-1";
        if (c.setAside) {
            EXPECT_EQ(fs::exists(aside), *c.setAside);
        }
        if (fs::exists(aside)) {
            EXPECT_EQ(readBytes(aside), bytes);
            if (hadLog) {
                EXPECT_EQ(readBytes(aside + "-wal"), logBytes);
            }
        }
        EXPECT_FALSE(fs::exists(path + ".salvage"));
        EXPECT_EQ(opened.cannotSave, readOnly);
        if (readOnly) {
            EXPECT_EQ(opened.words, kReadOnlyWords);
            EXPECT_NE(log.find("chmod u+w"), std::string::npos) << "the log says what to do";
            EXPECT_EQ(readBytes(path), bytes) << "a read-only save was changed";
        }

        // The next session saves (the permissions given back), and the one after finds it.
        {
            Log::clear();
            auto next = SaveStore::open(path, SaveStore::gameRules());
            EXPECT_FALSE(next->cannotSave());
            for (const auto& [key, value] : opened.values)
                EXPECT_TRUE(next->has(key) && same(next->values().at(key), value)) << key;
            next->setInt("Coins", 4321);
        }
        Log::clear();
        auto after = SaveStore::open(path, SaveStore::gameRules());
        EXPECT_EQ(after->getInt("Coins"), 4321);
        EXPECT_EQ(after->values().size(), opened.values.size() + !opened.values.count("Coins"));
        EXPECT_TRUE(Log::lines().empty()) << Log::lines()[0];
    }
    if (!skipped.empty())
        std::printf("No ordinary user to become, so these cases ran nothing: %s\n",
                    ::testing::PrintToString(skipped).c_str());
}

// The damage table above judges kept values by the game's own rules; this pins what those rules
// must accept, from what the values mean: gold is never negative, a world's unlock count runs to
// 46, loudness is a share of full, and a mute flag is -1, 0 or 1.
TEST(SaveRules, TakeWhatTheGameCanMeanAndNothingElse) {
    struct Case {
        const char* key;
        Value value;
        bool taken;
    } cases[] = {
        {"Coins", 19, true},
        {"Coins", 0, true},
        {"Coins", -1, false},
        {"Coins", -2147483647 - 1, false},
        {"Coins", 19.0f, false},
        {"Coins", std::string("lots"), false},
        {"World1PlayerLevel", 46, true},
        {"World1PlayerLevel", 47, false},
        {"World2PlayerLevel", -1, false},
        {"MusicMuted", -1, true},
        {"MusicMuted", 2, false},
        {"MusicVolume", 0.5f, true},
        {"MusicVolume", 1.5f, false},
        {"SoundVolume", -0.1f, false},
        {"XP", 20.4f, true},
        {"XP", -1.0f, false},
        {"Level12Score", -175, true},
        {"bUpRank", 4, false},
        {"Ghosts", -1, true},
        {"Ghosts", 2, false},
        {"Level7Ghost", std::string("a run"), true},
        {"Level7Ghost", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + show(c.value));
        const auto rule = keys::ruleFor(c.key);
        ASSERT_TRUE(rule);
        EXPECT_EQ(takes(*rule, c.value), c.taken);
        // What a refused value falls back to is itself taken.
        EXPECT_TRUE(takes(*rule, rule->fallback));
    }
}

// The player's view: the save of a first level with one key's byte flipped (so that its rows
// are no longer in order and the file fails its check) still opens at home with the gold and
// the open levels that level earned.
TEST_F(DamagedSave, ThePlayerKeepsTheProgressOfADamagedSave) {
    const std::string path = m_dir + "/save.db";
    writeBytes(path, s_save);
    const size_t key = s_save.find("MaxHealthint");
    ASSERT_NE(key, std::string::npos);
    flipByte(key, 0x20)(path);
    const std::string dump = m_dir + "/dump.json";
    ASSERT_EQ(test::runGame({"--headless", "--scene", "Main", "--store", path, "--now",
                             "2026-12-22T11:00:00Z", "--frames", "5", "--dump", dump}),
              0);
    const auto j = test::readJson(dump);
    EXPECT_EQ(j["store"]["World1PlayerLevel"], std::get<int>(s_original.at("World1PlayerLevel")));
    EXPECT_GT(j["store"]["Coins"].get<int>(), 0);
    EXPECT_EQ(j["store"]["Coins"], std::get<int>(s_original.at("Coins")));
    EXPECT_TRUE(fs::exists(path + ".corrupt-1"));
    EXPECT_NE(j["log"].dump().find("moved it to"), std::string::npos) << j["log"].dump();
}

}  // namespace
}  // namespace nl
