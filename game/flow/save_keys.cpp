#include "game/flow/save_keys.hpp"

#include <limits>
#include <map>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/number_text.hpp"
#include "engine/store/save_store.hpp"
#include "game/catalogue/level_catalogue.hpp"

namespace nl::keys {

std::string levelScoreKey(int sceneNumber) {
    return "Level" + std::to_string(sceneNumber) + "Score";
}

std::string levelGhostKey(int sceneNumber) {
    return "Level" + std::to_string(sceneNumber) + "Ghost";
}

std::string worldKeyOfLevel(int sceneNumber) {
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    const CatalogueLevel* level = catalogue.numbered(sceneNumber);
    const CatalogueWorld* world = level ? catalogue.worldOf(*level) : nullptr;
    return world ? world->unlockKey : std::string();
}

namespace {

using Rule = SaveStore::KeyRule;
using Type = Rule::Type;
constexpr double kIntMax = std::numeric_limits<int>::max();
constexpr double kIntMin = std::numeric_limits<int>::min();
// Far beyond any real play, yet well inside a float: a timer of a hundred years is no timer.
constexpr double kSecondsMax = 100.0 * 365.25 * 24 * 3600;

Rule intRule(double min, double max, int fallback) { return {Type::Int, min, max, fallback}; }
Rule floatRule(double min, double max, float fallback) { return {Type::Float, min, max, fallback}; }
Rule stringRule() { return {Type::String, 0, 0, std::string()}; }
Rule anyInt() { return intRule(kIntMin, kIntMax, 0); }

// The fixed keys. Fallbacks are the values of a first start, so that a key that falls back
// never makes the game take the save for a first run (a missing "World1PlayerLevel" would).
const std::map<std::string, Rule, std::less<>>& fixedRules() {
    static const std::map<std::string, Rule, std::less<>> rules = [] {
        std::map<std::string, Rule, std::less<>> r;
        // Any other value than 1 means a first start-up, so every int is a real value.
        r[kIsFirstStartup] = anyInt();
        // Each level raises the XP needed by half: past a few hundred levels it overflows.
        r[kPlayerLevel] = intRule(1, 1000, 1);
        r[kXP] = floatRule(0, 3e38, 0);
        r[kNextLevel] = floatRule(1, 3e38, 20);
        // A cat with no lives left keeps the damage that took its last one.
        r[kPlayerHealth] = intRule(-1e6, 1e6, 5);
        r[kMaxHealth] = intRule(1, 1e6, 5);
        r[kPlayerLives] = intRule(0, 1000, 9);
        r[kExpBoost] = intRule(0, 1e6, 0);
        r[kExpDuration] = floatRule(-kSecondsMax, kSecondsMax, 0);
        for (const char* k : {kDateTime, kPlayerDateTime, kLatestDateTime, kActiveChar,
                              kLevel1TutStartTriggered, kLevel1TutJumpSlideTriggered})
            r[k] = stringRule();
        r[kSkip] = intRule(0, kIntMax, 0);
        r[kCoins] = intRule(0, kIntMax, 0);
        r[kGems] = intRule(0, kIntMax, 0);
        r[kMusicMuted] = intRule(-1, 1, 1);
        r[kSFXMuted] = intRule(-1, 1, 1);
        r[kMusicVolume] = floatRule(0, 1, 1);
        r[kSoundVolume] = floatRule(0, 1, 1);
        r[kGhosts] = intRule(-1, 1, 1);

        // The four home objects: the same keys under their own prefixes, with their first
        // prices as the fallback of the price.
        struct Home {
            const char* prefix;
            int firstCost;
            const char* second;
            bool cooldown;
        };
        for (const Home& h : {Home{"b", 100, "UpCap", false}, Home{"cb", 200, "UpDur", true},
                              Home{"f", 0, "UpSpd", true}, Home{"tv", 500, "UpSpd", true}}) {
            const std::string p = h.prefix;
            r[p + "UpCost"] = intRule(0, kIntMax, h.firstCost);
            r[p + "Level"] = intRule(1, kIntMax, 1);
            r[p + "UpRank"] = intRule(0, 3, 0);
            r[p + "UpPow"] = intRule(0, kIntMax, 0);
            r[p + h.second] = intRule(0, kIntMax, 0);
            r[p + "UpTime"] = floatRule(0, kSecondsMax, 7200);
            // Flags are compared with 1 exactly: any other int is a real "no".
            r[p + "IsUp"] = anyInt();
            r[p + "UpTimer"] = floatRule(-kSecondsMax, kSecondsMax, 0);
            r[p + "DateTime"] = stringRule();
            if (h.cooldown) {
                r[p + "IsOnCd"] = anyInt();
                r[p + "CdTimer"] = floatRule(-kSecondsMax, kSecondsMax, 0);
            }
        }
        r["bGoldGen"] = intRule(0, kIntMax, 0);
        r["bRegTimer"] = floatRule(-kSecondsMax, kSecondsMax, 0);
        return r;
    }();
    return rules;
}

// "Level<N><tail>" for a level that exists: N a numbered level of the catalogue, written without
// leading zeros.
bool isLevelKey(std::string_view key, std::string_view kTail) {
    constexpr std::string_view kHead = "Level";
    if (key.size() <= kHead.size() + kTail.size() || key.substr(0, kHead.size()) != kHead ||
        key.substr(key.size() - kTail.size()) != kTail)
        return false;
    const std::string_view digits =
        key.substr(kHead.size(), key.size() - kHead.size() - kTail.size());
    const std::optional<int> n = wholeNumber(digits);
    return n && digits[0] != '0' && LevelCatalogue::get().numbered(*n) != nullptr;
}

}  // namespace

std::optional<SaveStore::KeyRule> ruleFor(const std::string& key) {
    const auto& rules = fixedRules();
    if (const auto it = rules.find(key); it != rules.end()) return it->second;
    // An unlock count: the world's size + 1 once its last level is done; 0 while closed (the
    // first world too, locked by the developer panel). The first world falls back open, as a
    // first run opens it; a pack's first level is always open.
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    for (int w = 1; w <= static_cast<int>(catalogue.worlds().size()); ++w)
        if (key == catalogue.worlds()[static_cast<size_t>(w - 1)].unlockKey) {
            const bool pack = w > catalogue.numberedWorlds();
            return intRule(pack ? 1 : 0, catalogue.worldSize(w) + 1, w == 1 || pack ? 1 : 0);
        }
    for (const CatalogueLevel& l : catalogue.levels())
        if (l.number == 0 && key == catalogue.scoreKey(l)) return anyInt();
    // A best score is a score: any int the level's scoring gives.
    if (isLevelKey(key, "Score")) return anyInt();
    // A best run is a run code, text the race reads (and refuses when it cannot).
    if (isLevelKey(key, "Ghost")) return stringRule();
    return std::nullopt;
}

// The store checks every value it loads against these, wherever the game runs.
const bool kRulesRegistered = (SaveStore::setGameRules(&ruleFor), true);

namespace {
void writeFirstRun(SaveStore& store, bool missingOnly) {
    auto setInt = [&](const char* key, int value) {
        if (!missingOnly || !store.has(key)) store.setInt(key, value);
    };
    setInt(kWorld1PlayerLevel, 1);
    setInt(kWorld2PlayerLevel, 0);
    setInt(kWorld3PlayerLevel, 0);
    setInt(kMusicMuted, 1);  // 1 is sound on
    setInt(kSFXMuted, 1);
    setInt(kCoins, 0);
    setInt(kDefaultCharacter, 1);
    if (!missingOnly || !store.has(kActiveChar)) store.setString(kActiveChar, kDefaultCharacter);
}
}  // namespace

void writeFirstRunDefaults(SaveStore& store) { writeFirstRun(store, false); }
void writeMissingFirstRunDefaults(SaveStore& store) { writeFirstRun(store, true); }

}  // namespace nl::keys

namespace nl {

TimeAway timeAwayFrom(const std::string& savedText, double now) {
    TimeAway away;
    auto saved = Clock::parse(savedText);
    if (!saved) return away;
    away.parsed = true;
    double seconds = now - *saved;
    if (seconds < 0) {
        away.clamped = true;
        seconds = 0;
    }
    away.seconds = static_cast<float>(seconds);
    return away;
}

DateTime rewardNow(Engine& engine) {
    // Where this run has got to: the time it counts by, and the run's own real time then.
    struct Reached {
        unsigned long long engine = 0;
        const SaveStore* store = nullptr;
        DateTime at = 0;
        double realTime = 0;
    };
    static Reached reached;
    const SaveStore& store = engine.store();
    const double realTime = engine.time().unscaledTime;
    const DateTime wall = Clock::now();
    if (reached.engine != engine.run() || reached.store != &store || realTime < reached.realTime) {
        // A new run (or a new save): the latest time seen is the latest stamp saved.
        constexpr double kBeyondReal = 10.0 * 365.25 * 24 * 3600;
        DateTime latest = wall;
        for (const char* key : {keys::kDateTime, keys::kPlayerDateTime, "bDateTime", "cbDateTime",
                                "fDateTime", "tvDateTime"})
            if (const auto stamp = Clock::parse(store.getString(key));
                stamp && *stamp > latest && *stamp - wall < kBeyondReal)
                latest = *stamp;
        if (latest > wall)
            Log::line("The latest time the game has seen (" + Clock::format(latest) +
                      ") is later than the clock (" + Clock::format(wall) +
                      "; set back?): no time away is counted, and time runs on from the "
                      "latest time seen, never back.");
        reached = {engine.run(), &store, latest, realTime};
        return latest;
    }
    // The clock at or past the latest time seen is the time; behind it, the time runs on.
    reached.at = wall >= reached.at ? wall : reached.at + (realTime - reached.realTime);
    reached.realTime = realTime;
    return reached.at;
}

}  // namespace nl
