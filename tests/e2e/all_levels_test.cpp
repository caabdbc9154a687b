#include <atomic>
#include <cmath>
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
};

int worldOf(int n) { return n <= 45 ? 1 : n <= 90 ? 2 : 3; }

// The level pieces a scene places, by prefab, without the furniture every level carries.
std::string piecesOf(const json& scene) {
    static const std::set<std::string> furniture = {"Singletons", "LevelHUD", "Player", "Controls",
                                                    "CoinBronze", "CoinSilver", "CoinGold"};
    std::set<std::string> found;
    std::function<void(const json&)> walk = [&](const json& o) {
        if (o.contains("prefab") && !furniture.count(o["prefab"].get<std::string>()))
            found.insert(o["prefab"].get<std::string>());
        if (o.contains("children"))
            for (const json& c : o["children"]) walk(c);
    };
    for (const json& o : scene["objects"]) walk(o);
    std::string out;
    for (const std::string& p : found) out += (out.empty() ? "" : ", ") + p;
    return out;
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
    if (!scene.is_discarded()) r.pieces = piecesOf(scene);
    const int code = test::runGame({"--headless", "--scene", n, "--store", dir.path("s.db"), "--input",
                                    src + "/assets/routes/" + n + ".input", "--dump", dump});
    const json d = test::readJson(dump);
    if (code != 0 || d.is_discarded()) return r;
    r.ran = true;
    for (const json& o : d["objects"]) {
        const std::string path = o["path"];
        if (path == "GameManager") r.complete = o["components"]["GameManager"]["isLevelComplete"];
        // The cat, wherever it rides.
        if (o["components"].contains("Player") && (path == "Player" || path.ends_with("/Player")))
            r.tilt = o.value("rotation", 0.0f);
        if (path == "HUD") {
            r.time = o["components"]["ScoreTracker"]["time"];
            r.score = o["components"]["ScoreTracker"]["score"];
            r.maxTime = static_cast<int>(o["components"]["ScoreTracker"]["maxTime"].get<float>());
        }
        if (path.rfind("HUD/LevelOverScreen/LevelCompleteScreen/Stars/Star", 0) == 0 && o["active"].get<bool>())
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
    ASSERT_FALSE(expected.is_discarded()) << "levels/routed.json is missing; run tools/levels/make_levels.py";

    std::vector<Result> results(kLevels);
    std::atomic<int> next{0};
    const unsigned workers = 2;  // the machine's share for one test
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (int i = next++; i < kLevels; i = next++) results[i] = play(i + 1);
        });
    for (auto& t : pool) t.join();

    std::ostringstream md;
    md << "# Levels\n\nWritten by `cmake --build build --target level_table`, which runs the "
          "all-levels "
          "check (tests/e2e/all_levels_test.cpp) on the routes in assets/routes; the check "
          "compares its "
          "findings with this file. Par is the route's time in seconds; the clock's limit is the "
          "level's "
          "maxTime.\n\n"
          "| level | world | pieces | par (s) | limit (s) | score | stars "
          "|\n|---|---|---|---|---|---|---|\n";
    int won = 0;
    for (const Result& r : results) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        EXPECT_TRUE(r.ran) << "the game did not run the route to its end";
        EXPECT_TRUE(r.complete) << "the route does not reach the open exit";
        EXPECT_LT(std::fabs(std::remainder(r.tilt, 360.0f)), 0.5f) << "the route ends with the cat tilted";
        // Levels drawn by hand before the generator (1 to 3) are not in the table: they need a star.
        const std::string key = std::to_string(r.level);
        const bool tuned = expected.contains(key);
        const int want = tuned ? expected[key].value("stars", 3) : 1;
        if (tuned)
            EXPECT_EQ(r.stars, want);
        else
            EXPECT_GE(r.stars, want);
        if (r.complete && (tuned ? r.stars == want : r.stars >= want)) ++won;
        md << "| " << r.level << " | " << worldOf(r.level) << " | " << (r.pieces.empty() ? "-" : r.pieces)
           << " | " << static_cast<int>(std::floor(r.time)) << " | " << r.maxTime << " | "
           << static_cast<int>(r.score) << " | " << r.stars << " |\n";
    }
    md << "\n" << won << " of " << kLevels << " levels won with their stars.\n";
    EXPECT_EQ(won, kLevels);
    test::Scratch dir;
    compareOrWriteTable(md.str(), dir);
}

}  // namespace
}  // namespace nl
