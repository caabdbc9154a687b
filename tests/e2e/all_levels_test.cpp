#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "engine/app/options.hpp"
#include "engine/app/session.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "game/flow/game_manager.hpp"
#include "game/level/score_tracker.hpp"
#include "game/player/player.hpp"
#include "monkey_player.hpp"

namespace nl {
namespace {

using json = nlohmann::json;

constexpr int kLevels = 135;

struct Result {
    int level = 0;
    bool ran = false;
    bool complete = false;
    int stars = 0;
    float time = 0;
    float score = 0;
    int maxTime = 0;
    float tilt = 0;  // the cat's turn at the end, degrees
    std::string pieces;
    // What the level asks of a player, measured from the level and its route.
    int jumps = 0, slides = 0;        // presses on the route
    int gaps = 0;                     // gaps the route crosses (plain, wide and air-jump ones)
    int hazards = 0;                  // hazard pieces in the level
    int deaths = 0;                   // lives the unscripted players lost (see below)
    float difficulty = 0;             // the figures above in one (see rateDifficulty)
    std::string plain;                // the hold-right players' wins, and their best stars
    int coins = 0, coinsInLevel = 0;  // coin value the route took, of what the level holds
    float damage = 0, maxHealth = 0;
};

// Pieces that hurt the cat.
const std::set<std::string> kHazards = {
    "Spikes",    "HiddenSpikes",  "MovingSaw",    "FallingSpikes",   "SpikeCrusher",
    "SpikeJaws", "ElectricFence", "DrippingPipe", "ExplosiveBarrel", "FlyingBall"};

int worldOf(int n) { return n <= 45 ? 1 : n <= 90 ? 2 : 3; }

// The level pieces a scene places, by prefab, without the furniture every level carries.
std::string piecesOf(const json& scene) {
    static const std::set<std::string> furniture = {
        "Singletons", "LevelHUD", "Player", "Controls", "CoinBronze", "CoinSilver", "CoinGold"};
    std::set<std::string> found;
    // A pad set to throw another way than up is named by its way, so the table shows where
    // each kind is met.
    auto padWay = [](const json& o) -> std::string {
        if (!o.contains("components")) return "";
        for (const json& c : o["components"]) {
            if (c.value("type", "") != "LaunchPad" || !c.contains("fields")) continue;
            for (const char* way : {"Down", "Left", "Right"})
                if (c["fields"].value(std::string("m_move") + way, false))
                    return std::string(" (") + static_cast<char>(std::tolower(way[0])) + (way + 1) +
                           ")";
        }
        return "";
    };
    std::function<void(const json&)> walk = [&](const json& o) {
        if (o.contains("prefab") && !furniture.count(o["prefab"].get<std::string>()))
            found.insert(o["prefab"].get<std::string>() + padWay(o));
        if (o.contains("children"))
            for (const json& c : o["children"]) walk(c);
    };
    for (const json& o : scene["objects"]) walk(o);
    std::string out;
    for (const std::string& p : found) out += (out.empty() ? "" : ", ") + p;
    return out;
}

int hazardsOf(const json& scene) {
    int n = 0;
    std::function<void(const json&)> walk = [&](const json& o) {
        if (o.contains("prefab") && kHazards.count(o["prefab"].get<std::string>())) ++n;
        if (o.contains("children"))
            for (const json& c : o["children"]) walk(c);
    };
    for (const json& o : scene["objects"]) walk(o);
    return n;
}

// Presses and gaps of a route. Its opening comment lists the segments it crosses (the drafted
// levels) or says in words what it does (the first three): gaps are counted from it.
void readRoute(const std::string& file, Result& r) {
    std::ifstream in(file);
    std::string line;
    auto count = [](const std::string& text, const std::string& word) {
        int n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    };
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) {
            r.gaps += count(line, "gap") + count(line, "air_jump");
            continue;
        }
        if (line.find(" key down Space") != std::string::npos) ++r.jumps;
        if (line.find(" key down S") != std::string::npos &&
            line.find("Space") == std::string::npos)
            ++r.slides;
    }
}

int starsOf(float score) {
    return (score > ScoreTracker::kStar1) + (score >= ScoreTracker::kStar2) +
           (score >= ScoreTracker::kStar3);
}

// A run that takes the route's coins and damage but this many times its time.
constexpr float kLateShare = 1.15f;

// Unscripted players: seeds 0 to kPlainSeeds - 1 hold right and jump now and then, each with its
// own timing; seed kPlainSeeds plays at random. Deaths count seed 0 and the random one. Under
// the sanitizers they would take too long: that build checks only the routes.
constexpr int kPlainSeeds = 8;
constexpr int kUnscriptedSeeds = kPlainSeeds + 1;
constexpr float kExtraSeconds = 10;  // each plays the level's clock and this much more
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasurePlayers = false;
#else
constexpr bool kMeasurePlayers = true;
#endif

struct Unscripted {
    int deaths = 0;
    bool complete = false;
    int stars = 0;
};

// One unscripted run: the monkey's hands, no invariants (the monkey test checks those), only
// what the level did to the player.
Unscripted playUnscripted(int level, int seed, bool plain) {
    Unscripted u;
    Options options = test::unscriptedRun(level, seed);
    AppSession session;
    if (!session.setUp(options, true, AppSession::ClockMode::Frames, "") ||
        !session.loadFirstScene())
        return u;
    Engine& engine = session.engine();
    test::Monkey monkey(engine, level, seed, plain);
    GameObject* hud = engine.find("HUD");
    const ScoreTracker* clock = hud ? hud->getComponent<ScoreTracker>() : nullptr;
    const int frames = static_cast<int>(((clock ? clock->maxTime : 60.0f) + kExtraSeconds) * 60);
    bool wasDead = false;
    for (int f = 0; f < frames; ++f) {
        monkey.play();
        engine.frame(1.0f / 60.0f);
        GameObject* cat = engine.find("Player");
        GameManager* gm = engine.service<GameManager>();
        if (!cat || !gm) break;
        const bool dead = cat->getComponent<Player>()->isDead;
        if (dead && !wasDead) ++u.deaths;
        wasDead = dead;
        if (gm->isLevelComplete || gm->isLevelOver) {
            u.complete = gm->isLevelComplete;
            engine.frame(1.0f / 60.0f);  // the end of the level is scored on the next frame
            break;
        }
    }
    if (hud = engine.find("HUD"); hud)
        if (const ScoreTracker* st = hud->getComponent<ScoreTracker>(); st && u.complete)
            u.stars = starsOf(st->score);
    return u;
}

// One figure for how hard a level is: each measure against its mean over all levels, averaged,
// so that a level of average demands scores 10.
void rateDifficulty(std::vector<Result>& results) {
    auto measures = [](const Result& r) {
        return std::array<float, 5>{float(r.jumps + r.slides), float(r.hazards), float(r.gaps),
                                    std::floor(r.time), float(r.deaths)};
    };
    std::array<float, 5> mean{};
    for (const Result& r : results)
        for (size_t k = 0; k < mean.size(); ++k) mean[k] += measures(r)[k] / results.size();
    for (Result& r : results) {
        float sum = 0;
        for (size_t k = 0; k < mean.size(); ++k)
            if (mean[k] > 0) sum += measures(r)[k] / mean[k];
        r.difficulty = 10 * sum / mean.size();
    }
}

std::string decimals(float v, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// Scratch folders are numbered by a plain counter: make them one at a time.
std::mutex scratchMutex;

Result play(int level) {
    Result r;
    r.level = level;
    std::unique_ptr<test::Scratch> scratch;
    {
        std::lock_guard<std::mutex> lock(scratchMutex);
        scratch = std::make_unique<test::Scratch>();
    }
    const test::Scratch& dir = *scratch;
    const std::string n = std::to_string(level);
    const std::string src = NL_SOURCE_DIR;
    const std::string dump = dir.path("dump.json");
    const json scene = test::readJson(src + "/assets/scenes/" + n + ".json");
    if (!scene.is_discarded()) {
        r.pieces = piecesOf(scene);
        r.hazards = hazardsOf(scene);
    }
    readRoute(src + "/assets/routes/" + n + ".input", r);
    const int code =
        test::runGame({"--headless", "--scene", n, "--store", dir.path("s.db"), "--input",
                       src + "/assets/routes/" + n + ".input", "--dump", dump});
    const json d = test::readJson(dump);
    if (code != 0 || d.is_discarded()) return r;
    r.ran = true;
    for (const json& o : d["objects"]) {
        const std::string path = o["path"];
        if (path == "GameManager") r.complete = o["components"]["GameManager"]["isLevelComplete"];
        // The cat, wherever it rides.
        if (o["components"].contains("Player") && (path == "Player" || path.ends_with("/Player"))) {
            r.tilt = o.value("rotation", 0.0f);
            r.damage = o["components"]["Player"].value("damageTaken", 0.0f);
        }
        if (path == "PlayerCanvas")
            r.maxHealth = o["components"]["PlayerCanvas"].value("maxHealth", 0.0f);
        if (path == "HUD") {
            r.time = o["components"]["ScoreTracker"]["time"];
            r.score = o["components"]["ScoreTracker"]["score"];
            r.maxTime = static_cast<int>(o["components"]["ScoreTracker"]["maxTime"].get<float>());
            r.coins = o["components"]["ScoreTracker"].value("coinsTaken", 0);
            r.coinsInLevel = o["components"]["ScoreTracker"].value("coinsInLevel", 0);
        }
        if (path.rfind("HUD/LevelOverScreen/LevelCompleteScreen/Stars/Star", 0) == 0 &&
            o["active"].get<bool>())
            ++r.stars;
    }
    return r;
}

// The table of levels in docs/levels.md is this check's findings. The check writes its table
// into its own scratch folder and compares; `cmake --build build --target level_table` runs it
// with NL_LEVEL_TABLE naming the file to write instead.
void compareOrWriteTable(const std::string& table, const test::Scratch& dir) {
    const std::string docs = std::string(NL_SOURCE_DIR) + "/docs/levels.md";
    if (const char* out = std::getenv("NL_LEVEL_TABLE"); out && *out) {
        std::ofstream(out, std::ios::binary) << table;
        std::cout << "wrote " << out << "\n";
        return;
    }
    const std::string fresh = dir.write("levels.md", table);
    std::ifstream in(docs, std::ios::binary);
    std::stringstream committed;
    committed << in.rdbuf();
    if (committed.str() == table) return;
    // Name the first line that differs, so the report says what changed.
    std::istringstream a(committed.str()), b(table);
    std::string la, lb;
    int line = 1;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
    ADD_FAILURE() << "docs/levels.md is not the table of the levels as they play now; line " << line
                  << " reads\n  " << la << "\nbut the levels give\n  " << lb
                  << "\nRun `cmake --build build --target level_table` to write it.";
}

// Every level's route wins it from a fresh store with the stars the level was tuned for. The
// runs share the machine's cores; the table of levels is compared with docs/levels.md.
TEST(AllLevels, EveryRouteWinsItsLevelWithItsStars) {
    const json expected = test::readJson(std::string(NL_SOURCE_DIR) + "/levels/routed.json");
    ASSERT_FALSE(expected.is_discarded())
        << "levels/routed.json is missing; run tools/levels/make_levels.py";

    std::vector<Result> results(kLevels);
    std::atomic<int> next{0};
    const unsigned workers = 2;  // the machine's share for one test
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (int i = next++; i < kLevels; i = next++) results[i] = play(i + 1);
        });
    // The unscripted players run in this process, one at a time, while the routes play.
    std::vector<std::array<Unscripted, kUnscriptedSeeds>> unscripted(kLevels);
    if (kMeasurePlayers) {
        Log::setEcho(false);
        for (int i = 0; i < kLevels; ++i)
            for (int seed = 0; seed < kUnscriptedSeeds; ++seed)
                unscripted[i][seed] = playUnscripted(i + 1, seed, seed < kPlainSeeds);
        Log::setEcho(true);
    }
    for (auto& t : pool) t.join();
    int plainFinished = 0, plainBelowThree = 0;
    for (int i = 0; i < kLevels; ++i) {
        Result& r = results[i];
        r.deaths = unscripted[i][0].deaths + unscripted[i][kPlainSeeds].deaths;
        int wins = 0, best = 0;
        for (int seed = 0; seed < kPlainSeeds; ++seed) {
            const Unscripted& plain = unscripted[i][seed];
            if (!plain.complete) continue;
            ++wins;
            best = std::max(best, plain.stars);
            ++plainFinished;
            if (plain.stars < 3) ++plainBelowThree;
        }
        r.plain = wins ? std::to_string(wins) + " (" + std::to_string(best) + ")" : "0";
    }
    rateDifficulty(results);

    std::ostringstream md;
    md << "# Levels\n\nWritten by `cmake --build build --target level_table`, which runs the "
          "all-levels check (tests/e2e/all_levels_test.cpp) on the routes in assets/routes; the "
          "check compares its findings with this file. Par is the route's time in seconds; the "
          "clock's limit is the level's maxTime. Coins are the coin value the route took, of what "
          "the level holds (bronze 1, silver 2, gold 3).\n\n"
          "How hard a level is: the route's jump and slide presses, the gaps it crosses (plain, "
          "wide and air-jump ones), the hazard pieces in the level, its par, and the lives two "
          "unscripted players lost in it (one holds right and jumps now and then, one plays at "
          "random; each plays the level's clock and 10 s more). Difficulty puts them in one "
          "figure: each measure against its mean over all levels, averaged, so that a level of "
          "average demands scores 10; docs/difficulty.png plots it.\n\n"
          "![Difficulty by level, with the mean of five levels](difficulty.png)\n\n"
          "Late is the stars of the route's coins and damage at a time "
       << kLateShare << " times the route's. Plain is how many of " << kPlainSeeds
       << " hold-right-and-jump players (the same hands, each with its own timing) won the "
          "level, and the best stars among them.\n\n"
          "| level | world | pieces | par (s) | limit (s) | jumps | slides | gaps | hazards | "
          "deaths | difficulty | coins | score | stars | late | plain "
          "|\n|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    int won = 0, threeStars = 0, lateBelowThree = 0;
    for (const Result& r : results) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        EXPECT_TRUE(r.ran) << "the game did not run the route to its end";
        EXPECT_TRUE(r.complete) << "the route does not reach the open exit";
        EXPECT_LT(std::fabs(std::remainder(r.tilt, 360.0f)), 0.5f)
            << "the route ends with the cat tilted";
        // Levels drawn by hand before the generator (1 to 3) are not in the table: they need a
        // star.
        const std::string key = std::to_string(r.level);
        const bool tuned = expected.contains(key);
        const int want = tuned ? expected[key].value("stars", 3) : 1;
        if (tuned)
            EXPECT_EQ(r.stars, want);
        else
            EXPECT_GE(r.stars, want);
        if (r.complete && (tuned ? r.stars == want : r.stars >= want)) ++won;
        if (r.complete && r.stars == 3) ++threeStars;
        // The same coins and damage, later: the game's own score, with the clock read later.
        const float bars = r.maxHealth > 0 ? r.damage / r.maxHealth : 0.0f;
        const int late = starsOf(ScoreTracker::ScoreOf(
            r.time * kLateShare, static_cast<float>(r.maxTime), bars, r.coins, worldOf(r.level)));
        if (late < 3) ++lateBelowThree;
        md << "| " << r.level << " | " << worldOf(r.level) << " | "
           << (r.pieces.empty() ? "-" : r.pieces) << " | " << static_cast<int>(std::floor(r.time))
           << " | " << r.maxTime << " | " << r.jumps << " | " << r.slides << " | " << r.gaps
           << " | " << r.hazards << " | " << r.deaths << " | " << decimals(r.difficulty, 1) << " | "
           << r.coins << "/" << r.coinsInLevel << " | " << static_cast<int>(r.score) << " | "
           << r.stars << " | " << late << " | " << r.plain << " |\n";
    }
    md << "\n"
       << won << " of " << kLevels << " levels won with their stars; " << threeStars
       << " routes earn three stars.\n"
       << "Played " << kLateShare << " times as long, a route earns fewer than three stars in "
       << lateBelowThree << " levels.\n"
       << "The hold-right players won " << plainFinished << " runs and earned fewer than three "
       << "stars in " << plainBelowThree << " of them.\n";
    EXPECT_EQ(won, kLevels);
    // Every route earns three stars, and the coins alone do not carry a slower run there: each
    // world's coin worth (ScoreTracker::kCoinWorth) is small enough that most levels played a
    // little late fall short, where coins worth double and triple in the later worlds let them
    // through.
    EXPECT_EQ(threeStars, kLevels);
    EXPECT_GT(lateBelowThree, kLevels / 2)
        << "a run " << decimals(kLateShare, 2)
        << " times as long as the route still earns three stars in " << kLevels - lateBelowThree
        << " levels";
    if (kMeasurePlayers) {
        EXPECT_GT(plainFinished, 0) << "no hold-right player won a level";
        EXPECT_GT(plainBelowThree * 2, plainFinished)
            << "hold-right players earn three stars in most of the levels they win";
        test::Scratch dir;
        compareOrWriteTable(md.str(), dir);
    }
}

}  // namespace
}  // namespace nl
