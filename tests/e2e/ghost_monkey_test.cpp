// Seeded random players against a ghost: one player's run is kept as the ghost, then another
// plays the level twice, ghosts on and off. Every frame the world (every object but the ghost,
// where it is and whether it is shown, the coins taken) is the same both times, and the ghost is
// where the first player's cat was at that moment of the clock. A failure names level, seeds and
// frame.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/options.hpp"
#include "engine/app/session.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "game/flow/game_manager.hpp"
#include "game/flow/save_keys.hpp"
#include "game/level/ghost_race.hpp"
#include "game/level/ghost_run.hpp"
#include "game/level/score_tracker.hpp"
#include "game/player/player.hpp"
#include "monkey_player.hpp"

namespace nl {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kFrames = 300;
#else
constexpr int kFrames = 1200;
#endif

// The world in one number: every object but the ghost, by name, shown or not, and place.
uint64_t worldHash(const Engine& engine) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    std::vector<const GameObject*> open;
    for (const GameObject* o : engine.roots())
        if (o->name() != GhostRace::kGhostName) open.push_back(o);
    while (!open.empty()) {
        const GameObject* o = open.back();
        open.pop_back();
        mix(o->name().data(), o->name().size());
        const bool active = o->activeInHierarchy();
        const Vec3 p = o->position();
        mix(&active, sizeof active);
        mix(&p, sizeof p);
        for (const auto& child : o->children()) open.push_back(child.get());
    }
    return h;
}

struct Frame {
    uint64_t world = 0;
    int coins = 0;
    float clock = 0;
    Vec3 cat;
};

// One random player on a level for kFrames frames: the world each frame. With `recorder`, the
// cat's track goes into it; with `ghost`, that code is the level's kept run.
std::vector<Frame> play(int level, int seed, bool ghostsOn, const std::string& ghost,
                        GhostRecorder* recorder, float* endClock) {
    std::vector<Frame> out;
    Options options = test::unscriptedRun(level, seed);
    AppSession session;
    if (!session.setUp(options, true, AppSession::ClockMode::Frames, "")) return out;
    Engine& engine = session.engine();
    if (!ghost.empty()) engine.store().setString(keys::levelGhostKey(level), ghost);
    if (!ghostsOn) engine.store().setInt(keys::kGhosts, -1);
    if (!session.loadFirstScene()) return out;
    test::Monkey monkey(engine, level, seed);
    GhostRace::PoseFlags kept;  // as the race keeps them, read again only on a change
    for (int f = 0; f < kFrames; ++f) {
        monkey.play();
        engine.frame(1.0f / 60.0f);
        GameObject* cat = engine.find("Player");
        GameObject* hud = engine.find("HUD");
        GameObject* gm = engine.find("GameManager");
        const ScoreTracker* clock = hud ? hud->getComponent<ScoreTracker>() : nullptr;
        Frame fr;
        fr.world = worldHash(engine);
        fr.coins = gm ? gm->getComponent<GameManager>()->tempCoinCounter : -1;
        fr.clock = clock ? clock->time : -1;
        fr.cat = cat ? cat->position() : Vec3{};
        if (GameObject* g = engine.find(GhostRace::kGhostName)) fr.cat = g->position();
        if (recorder && cat) {
            const Player& player = *cat->getComponent<Player>();
            const GhostPose pose = GhostRace::PoseOf(player);
            EXPECT_EQ(GhostRace::PoseOf(player, &kept).flags, pose.flags)
                << "frame " << f << ": the kept animator flags are not the cat's";
            recorder->add(fr.clock, pose);
            *endClock = fr.clock;
        }
        out.push_back(fr);
    }
    return out;
}

TEST(GhostMonkey, ARandomGhostNeverChangesTheWorldAndKeepsToTheClock) {
    Log::setEcho(false);
    struct Case {
        int level, ghostSeed, playerSeed;
    } cases[] = {{1, 0, 1}, {7, 2, 3}, {52, 1, 4}, {100, 5, 0}, {133, 3, 2}};
    for (const Case& c : cases) {
        std::ostringstream where;
        where << "level " << c.level << ", ghost seed " << c.ghostSeed << ", player seed "
              << c.playerSeed;
        SCOPED_TRACE(where.str());
        GhostRecorder rec;
        float end = 0;
        const std::vector<Frame> first = play(c.level, c.ghostSeed, true, "", &rec, &end);
        ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
        const GhostRun run = rec.finish(c.level, levelVersion(c.level), 1, end,
                                        GhostPose{first.back().cat.x, first.back().cat.y, 0, 0});
        const auto code = run.toKeptCode();
        ASSERT_TRUE(code);
        const auto kept = GhostRun::fromCode(*code);
        ASSERT_TRUE(kept);
        // The kept track is the first player's cat: between two samples (a twentieth of a second
        // apart) it cuts the cat's curve by a little, and by at most the way the cat went in
        // those frames where it was thrown or put back at the start.
        for (size_t f = 3; f + 3 < first.size(); ++f) {
            const GhostPose p = kept->at(first[f].clock);
            const Vec3 a = first[f - 3].cat, b = first[f + 3].cat;
            const float slack = 0.1f + std::hypot(b.x - a.x, b.y - a.y);
            ASSERT_LT(std::hypot(first[f].cat.x - p.x, first[f].cat.y - p.y), slack)
                << "frame " << f << ": the kept run is off the cat's track";
        }

        const std::vector<Frame> with = play(c.level, c.playerSeed, true, *code, nullptr, nullptr);
        const std::vector<Frame> without =
            play(c.level, c.playerSeed, false, *code, nullptr, nullptr);
        ASSERT_EQ(with.size(), without.size());
        for (size_t f = 0; f < with.size(); ++f) {
            ASSERT_EQ(with[f].world, without[f].world) << "frame " << f << ": the world differs";
            ASSERT_EQ(with[f].coins, without[f].coins) << "frame " << f;
            ASSERT_EQ(with[f].clock, without[f].clock) << "frame " << f;
            // Where the first player's cat was when its clock read the same.
            const GhostPose p = kept->at(with[f].clock);
            ASSERT_LT(std::hypot(with[f].cat.x - p.x, with[f].cat.y - p.y), 1e-3f)
                << "frame " << f << ": the ghost is off its track";
        }
    }
}

}  // namespace
}  // namespace nl
