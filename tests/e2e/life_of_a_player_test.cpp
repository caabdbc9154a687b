// The life of a player: a week of play on one save through the real binary, many starts with
// the clock moving on between them (and within a level), home visits and level 1, app pauses,
// quits and kills at random frames. The test keeps its own account of real time, gold and the
// timers, and after every start checks the save against it:
//   - gold = earned (levels, bank collections) - spent (upgrades), exactly;
//   - the bank's savings and its next tick, and the fridge's upgrade, are where the real time
//     passed puts them (to a second): never lost, never paid twice;
//   - unlocks, best scores and the player level never go back; the first start-up stays done;
//   - the cat figure is always inside the house.
// Seeded (NL_LIFE_SEED overrides); a failure names the seed and the start, so it replays.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "engine/core/clock.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {

constexpr const char* kMenu = "HUD/MainMenuScreen/";
constexpr double kFrame = 1.0 / 60;  // headless frame time
constexpr double kTick = 60;         // seconds per bank coin
constexpr int kBankCapacity = 100;   // the bank is never upgraded here

std::string routeOfLevel1() {
    std::ifstream in(std::string(NL_SOURCE_DIR) + "/assets/routes/1.input");
    std::stringstream out;
    std::string line;
    while (std::getline(in, line))
        if (line.find("app quit") == std::string::npos) out << line << "\n";
    return out.str();
}

// The account the test keeps of the player's life.
struct Model {
    double firstTick = NAN;  // the bank's ticks come at firstTick + 60 k (real time)
    double savingsAt = 0;    // savings are `savings` as of this time
    int savings = 0;
    long long coins = 0;
    bool upgrading = false;     // the fridge
    double due = 0;             // when its upgrade ends (real time)
    int price = 100, rank = 0;  // the first upgrade costs 100 gold; each one after 100 more
    float length = 7200;        // seconds of the next upgrade
    int world1 = 0, best = 0, playerLevel = 0;
    bool started = false;

    long long ticksIn(double a, double b) const {  // ticks in (a, b]
        if (std::isnan(firstTick)) return 0;
        auto k = [&](double t) {
            return static_cast<long long>(std::floor((t - firstTick) / kTick));
        };
        return std::max(0LL, k(b) - k(a));
    }
    void advance(double t) {
        if (t <= savingsAt) return;
        savings =
            static_cast<int>(std::min<long long>(kBankCapacity, savings + ticksIn(savingsAt, t)));
        savingsAt = t;
    }
    double nextTick(double t) const {
        return firstTick + kTick * (std::floor((t - firstTick) / kTick) + 1);
    }
    // Seconds from t to the nearest tick (large when the bank has not ticked yet).
    double nearTick(double t) const {
        if (std::isnan(firstTick)) return 1e9;
        const double next = nextTick(t);
        return std::min(next - t, t - (next - kTick));
    }
};

// Input scripts go in frame order. A start's events are written by concern (the route, the taps,
// a clock jump, the pause and the end) and merged here, each frame's own lines kept in order.
std::string inFrameOrder(const std::string& script) {
    std::vector<std::pair<long, std::string>> lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        lines.emplace_back(std::strtol(line.c_str(), nullptr, 10), line);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& line : lines) out += line.second + "\n";
    return out;
}

struct Life {
    unsigned seed = 0;
    int starts = 0, kills = 0, pauses = 0, homeVisits = 0, levelRuns = 0, clockJumps = 0;
    int checks = 0, violations = 0;
    std::string where;

    void check(bool ok, const std::string& what) {
        ++checks;
        if (ok) return;
        ++violations;
        ADD_FAILURE() << "seed " << seed << ", " << where << ": " << what;
    }
};

TEST(LifeOfAPlayer, AWeekOfStartsKillsAndClockJumpsLosesNothingAndPaysNothingTwice) {
    const char* env = std::getenv("NL_LIFE_SEED");
    Life life;
    life.seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 14u;
    std::mt19937 rng(life.seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto between = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };

    test::Scratch dir;
    const std::string store = dir.path("life.db");
    const std::string route = routeOfLevel1();
    Model m;
    double now = *Clock::parseIso("2026-12-21T08:00:00Z");
    const double weekEnd = now + 7 * 86400;
    const char* houseObjects[] = {"Fridge", "Wardrobe", "Bank", "Computer", "TV", "CatBed", "Door"};

    for (int start = 0; now < weekEnd && start < 90; ++start) {
        life.where = "start " + std::to_string(start) + " at " + Clock::formatIso(now);
        const double t0 = now;
        // What this start does. The first one is at home, as a player's first start is.
        enum Kind { Look, Collect, Upgrade, Walk, Level } kind;
        const double pick = std::uniform_real_distribution<double>(0, 1)(rng);
        kind = start == 0    ? Look
               : pick < 0.12 ? Look
               : pick < 0.35 ? Collect
               : pick < 0.52 ? Upgrade
               : pick < 0.65 ? Walk
                             : Level;
        const bool atHome = kind != Level;
        std::ostringstream script;
        int endFrame = 0;
        int clockFrame = -1;
        double clockTo = 0;
        int collectFrame = -1, acceptFrame = -1;
        if (atHome) {
            // The fridge's upgrade, when due, is applied in the first frame at home.
            if (m.upgrading && m.due <= t0) {
                m.upgrading = false;
                m.price += 100;
                m.length += 3600;
                m.rank = (m.rank + 1) % 4;  // three rank steps, then a level step
            }
            endFrame = between(200, 420);
            if (kind == Collect) {
                script << "10 tap " << kMenu << "House/Bank\n";
                // Never within a few frames of a tick, where the coin in between is a toss-up.
                collectFrame = 160;
                while (m.nearTick(t0 + collectFrame * kFrame) < 1.0) collectFrame += 6;
                script << collectFrame << " tap " << kMenu << "BankObject/Window/UseButton\n";
            } else if (kind == Upgrade) {
                script << "10 tap " << kMenu << "House/Fridge\n160 tap " << kMenu
                       << "FridgeObject/Window/UpgradeButton\n";
                acceptFrame = 170;
                script << acceptFrame << " tap " << kMenu
                       << "UpgradeConfirmation/FridgePanel/Accept\n";
            } else if (kind == Walk) {
                int f = 5;
                for (int taps = between(2, 5); taps > 0; --taps) {
                    f += between(5, 60);
                    const char* o = houseObjects[between(0, chance(0.1) ? 6 : 5)];
                    script << f << " tap " << kMenu << "House/" << o << "\n";
                }
                endFrame = std::max(endFrame, f + 180);  // time to arrive
            }
        } else {
            script << route;
            endFrame = chance(0.5) ? 980 : between(60, 1000);
            if (chance(0.3)) {  // a long break in the level
                clockFrame = 40;
                clockTo = std::floor(t0 + clockFrame * kFrame) + between(600, 3 * 3600);
                script << clockFrame << " clock " << Clock::formatIso(clockTo) << "\n";
                ++life.clockJumps;
            }
        }
        // The clock at a frame of this start.
        auto at = [&](int frame) {
            return clockFrame < 0 || frame < clockFrame ? t0 + frame * kFrame
                                                        : clockTo + (frame - clockFrame) * kFrame;
        };
        const double ending = std::uniform_real_distribution<double>(0, 1)(rng);
        const bool kill = ending < 0.45;
        if (ending > 0.3 && ending < 0.6) {
            script << endFrame - 8 << " app pause\n";
            ++life.pauses;
        }
        script << endFrame << (kill ? " app kill\n" : " app quit\n");

        // The account of what this start does before it ends.
        if (atHome && std::isnan(m.firstTick)) {
            m.firstTick = t0;  // a fresh bank gives its first coin in its first frame
            m.savingsAt = t0 - 1;
        }
        if (collectFrame >= 0 && collectFrame < endFrame) {
            m.advance(at(collectFrame));
            m.coins += m.savings;
            m.savings = 0;
        }
        if (acceptFrame >= 0 && acceptFrame < endFrame && !m.upgrading && m.coins >= m.price) {
            m.coins -= m.price;
            m.upgrading = true;
            m.due = at(acceptFrame) + m.length;
        }

        int coinsBefore = 0;
        {
            auto s = SaveStore::open(store);
            coinsBefore = s->getInt("Coins");
        }
        const std::string dump = dir.path("d.json");
        std::filesystem::remove(dump);
        const int code =
            test::runGame({"--headless", "--scene", atHome ? "Main" : "1", "--store", store,
                           "--now", Clock::formatIso(t0), "--input",
                           dir.write("in.txt", inFrameOrder(script.str())), "--dump", dump});
        ++life.starts;
        atHome ? ++life.homeVisits : ++life.levelRuns;
        life.check(kill ? code == 128 + SIGKILL : code == 0,
                   "the run ended with " + std::to_string(code));
        if (kill) ++life.kills;
        const double end = at(endFrame);

        // The next start comes after a gap: seconds, minutes, hours or a night. It keeps clear
        // of the bank's ticks and of the fridge's end, where a frame decides the outcome.
        double gap = chance(0.25)   ? between(2, 120)
                     : chance(0.75) ? between(600, 3 * 3600)
                                    : between(3 * 3600, 11 * 3600);
        // Whole seconds: --now takes no fraction.
        double next = std::floor(end + gap);
        for (int i = 0;
             i < 200 && (m.nearTick(next) < 1.5 || (m.upgrading && std::fabs(m.due - next) < 12));
             ++i)
            next += 3;

        if (std::getenv("NL_LIFE_VERBOSE"))  // each start's script, to replay one by hand
            std::printf("%d kind %d end %d kill %d clock %d\n%s", start, int(kind), endFrame,
                        int(kill), clockFrame,
                        script.str().size() < 400 ? script.str().c_str() : "");
        auto s = SaveStore::open(store);
        const auto has = [&](const char* k) { return s->has(k); };
        // Gold: a level's earnings are what it stored; nothing else changes gold in a level.
        if (!atHome) {
            const int earned = s->getInt("Coins") - coinsBefore;
            life.check(earned >= 0, "a level took gold away: " + std::to_string(earned));
            m.coins += earned;
        }
        life.check(s->getInt("Coins") == m.coins, "gold " + std::to_string(s->getInt("Coins")) +
                                                      " where earned - spent is " +
                                                      std::to_string(m.coins));
        // The bank, carried forward to the next start as its catch-up will.
        if (has("bDateTime")) {
            const double stamp = Clock::parse(s->getString("bDateTime")).value_or(NAN);
            double left = s->getFloat("bRegTimer") - (next - stamp);
            int savings = s->getInt("bGoldGen");
            if (left <= 0) {
                const int ticks = 1 + static_cast<int>(std::floor(-left / kTick));
                savings = std::min(kBankCapacity, savings + ticks);
                left += ticks * kTick;
            }
            m.advance(next);
            life.check(savings == m.savings, "bank savings " + std::to_string(savings) +
                                                 " at the next start where real time gives " +
                                                 std::to_string(m.savings));
            const double wanted = m.nextTick(next) - next;
            life.check(std::fabs(left - wanted) < 1.0, "the bank's next coin in " +
                                                           std::to_string(left) + " s, not " +
                                                           std::to_string(wanted) + " s");
        }
        // The fridge's upgrade.
        life.check((s->getInt("fIsUp") == 1) == m.upgrading,
                   "fridge upgrading " + std::to_string(s->getInt("fIsUp")));
        if (m.upgrading && has("fDateTime")) {
            const double stamp = Clock::parse(s->getString("fDateTime")).value_or(NAN);
            const double left = s->getFloat("fUpTimer") - (next - stamp);
            life.check(std::fabs(left - (m.due - next)) < 1.0,
                       "fridge upgrade " + std::to_string(left) + " s from its end, not " +
                           std::to_string(m.due - next));
        }
        if (has("fUpCost")) {
            life.check(s->getInt("fUpCost") == m.price && s->getInt("fUpRank") == m.rank,
                       "fridge price " + std::to_string(s->getInt("fUpCost")) + " rank " +
                           std::to_string(s->getInt("fUpRank")));
        }
        // Progress never goes back.
        life.check(s->getInt("World1PlayerLevel") >= m.world1, "level 1's world closed again");
        life.check(s->getInt("Level1Score") >= m.best, "level 1's best score went down");
        life.check(s->getInt("PlayerLevel") >= m.playerLevel, "the player level went down");
        if (m.started) life.check(s->getInt("isFirstStartup") == 1, "a first start-up again");
        m.world1 = std::max(m.world1, s->getInt("World1PlayerLevel"));
        m.best = std::max(m.best, s->getInt("Level1Score"));
        m.playerLevel = std::max(m.playerLevel, s->getInt("PlayerLevel"));
        m.started = true;
        // The cat figure, wherever the walks left it.
        if (atHome && !kill) {
            const auto d = test::readJson(dump);
            const auto* cat = test::dumpObject(d, std::string(kMenu) + "House/PlayerMain");
            life.check(cat != nullptr, "no cat figure in the dump");
            if (cat) {
                const float x = (*cat)["position"][0], y = (*cat)["position"][1];
                const bool onFloor = std::fabs(y + 5.0f) < 0.02f || std::fabs(y - 0.47f) < 0.02f;
                // The stairs run from (-2.81, -5) up to (-8.28, 0.47) at 45 degrees.
                const bool onStairs =
                    x >= -8.29f && x <= -2.80f && std::fabs((y + 5.0f) - (-2.81f - x)) < 0.02f;
                life.check(x >= -8.3f && x <= 7.95f && (onFloor || onStairs),
                           "the cat stands at " + std::to_string(x) + ", " + std::to_string(y));
            }
        }
        now = next;
    }
    std::printf(
        "life of a player (seed %u): %d starts (%d at home, %d in level 1), %d kills, %d app "
        "pauses, %d clock jumps in levels; %d invariant checks, %d violations; %lld gold held\n",
        life.seed, life.starts, life.homeVisits, life.levelRuns, life.kills, life.pauses,
        life.clockJumps, life.checks, life.violations, m.coins);
    EXPECT_GE(life.starts, 60);
    EXPECT_GT(life.kills, 10);
    EXPECT_EQ(life.violations, 0);
}

}  // namespace
}  // namespace nl
