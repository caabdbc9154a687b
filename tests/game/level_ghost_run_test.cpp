// A played run as the ghost keeps it: recorded against the clock at any frame rate, packed and
// read back exactly, refused whole when damaged, and small enough that a best run of every level
// fits in a save of a few hundred KB.
#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "engine/store/save_store.hpp"
#include "game/flow/save_keys.hpp"
#include "game/level/ghost_run.hpp"

namespace nl {
namespace {

// A seeded player's cat: runs and stops, jumps under gravity, turns, gets hit, dies, hides, as
// often a second as a busy player does, whatever the frame rate.
struct RandomCat {
    std::mt19937 rng;
    float x = 1, y = 0, vx = 0, vy = 0, rot = 0;
    uint16_t flags = 0;
    explicit RandomCat(unsigned seed) : rng(seed) {}
    bool chance(float perSecond, float dt) {
        return std::uniform_real_distribution<float>(0, 1)(rng) < perSecond * dt;
    }
    GhostPose step(float dt) {
        if (chance(1.5f, dt)) vx = vx == 0 ? (rng() % 2 ? 5.0f : -5.0f) : 0.0f;
        if (chance(1.0f, dt) && y <= 0) vy = 8.0f;
        if (chance(1.0f, dt)) flags ^= static_cast<uint16_t>(1u << (rng() % 8));
        if (chance(0.3f, dt)) rot = static_cast<float>(rng() % 30) - 15.0f;
        if (chance(0.5f, dt))
            flags = static_cast<uint16_t>((flags & ~GhostRun::kHeadMask) |
                                          ((rng() % 3) << GhostRun::kHeadShift));
        vy -= 20.0f * dt;
        x += vx * dt;
        y = std::max(0.0f, y + vy * dt);
        if (y <= 0) vy = 0;
        return {x, y, rot, flags};
    }
};

GhostRun recordRandom(unsigned seed, float seconds, float frameTime) {
    RandomCat cat(seed);
    GhostRecorder rec;
    float t = 0;
    GhostPose pose = cat.step(0);
    while (t < seconds) {
        rec.add(t, pose);
        t += frameTime;
        pose = cat.step(frameTime);
    }
    return rec.finish(7, 0x1234abcdu, 1234, t, pose);
}

TEST(GhostRun, PackedRunsReadBackExactlyAndStaySmall) {
    struct Case {
        unsigned seed;
        float seconds, frameTime;
    };
    const Case cases[] = {{1, 0.0f, 1 / 60.0f},   {2, 20.0f, 1 / 60.0f}, {3, 60.0f, 1 / 60.0f},
                          {4, 60.0f, 1 / 144.0f}, {5, 60.0f, 1 / 24.0f}, {6, 45.5f, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.seconds) + " s");
        const GhostRun recorded = recordRandom(c.seed, c.seconds, c.frameTime);
        const auto code = recorded.toKeptCode();
        ASSERT_TRUE(code);
        EXPECT_LE(code->size(), GhostRun::kMaxCodeChars);
        const auto back = GhostRun::fromCode(*code);
        ASSERT_TRUE(back);
        // A long noisy run is kept at a coarser rate: the same run with fewer samples.
        GhostRun run = recorded;
        while (run.rate > back->rate) run = run.halved();
        EXPECT_GE(back->rate, GhostRun::kCoarsestRate);
        EXPECT_EQ(back->level, 7);
        EXPECT_EQ(back->version, 0x1234abcdu);
        EXPECT_EQ(back->score, 1234);
        EXPECT_FLOAT_EQ(back->endTime, run.endTime);
        ASSERT_EQ(back->samples.size(), run.samples.size());
        for (size_t i = 0; i < run.samples.size(); ++i)
            ASSERT_EQ(back->samples[i], run.samples[i]) << "sample " << i;
        // One sample per 1/20 s of clock as recorded, whatever the frame rate, plus the end.
        EXPECT_EQ(recorded.samples.size(),
                  static_cast<size_t>(std::floor(recorded.endTime * 20.0f + 1e-4f)) + 2);
    }
}

// The same cat recorded at different frame rates replays to the same place at the same clock.
TEST(GhostRun, TheTrackFollowsTheClockNotTheFrames) {
    const auto cat = [](float t) {
        return GhostPose{2.0f * t, 3.0f * t - 0.5f * t * t, 0, GhostRun::kRunning};
    };
    for (float frameTime : {1 / 30.0f, 1 / 60.0f, 1 / 144.0f, 1 / 17.0f}) {
        SCOPED_TRACE("frame time " + std::to_string(frameTime));
        GhostRecorder rec;
        float t = 0;
        for (; t < 5.0f; t += frameTime) rec.add(t, cat(t));
        const GhostRun run = rec.finish(1, 1, 100, t, cat(t));
        for (float at : {0.0f, 0.5f, 1.25f, 2.0f, 3.3f, 4.9f}) {
            const GhostPose p = run.at(at);
            // Linear between samples of a curve, on a grid of 1/256 unit.
            EXPECT_NEAR(p.x, cat(at).x, 0.02f) << "at " << at;
            EXPECT_NEAR(p.y, cat(at).y, 0.02f) << "at " << at;
        }
        EXPECT_NEAR(run.at(t + 10).x, cat(t).x, 1.0f / 256);  // after the end: where it ended
    }
}

// A code from a stranger: every cut, every flipped character, oversized and hand-made codes are
// refused, never read wrongly into a run that was not sent.
TEST(GhostRun, DamagedTruncatedOversizedAndHandMadeCodesAreRefused) {
    const GhostRun run = recordRandom(11, 30.0f, 1 / 60.0f);
    const std::string code = *run.toCode();
    for (size_t cut = 0; cut < code.size(); cut += 1 + cut / 16)
        EXPECT_FALSE(GhostRun::fromCode(code.substr(0, cut))) << "cut at " << cut;
    std::mt19937 rng(5);
    int read = 0;
    for (int i = 0; i < 400; ++i) {
        std::string bad = code;
        const size_t at = rng() % bad.size();
        const char was = bad[at];
        bad[at] = "AZaz09-_+/=%"[rng() % 12];
        if (bad[at] == was) continue;
        // A flipped character either breaks the code or reads as a whole, consistent run (which
        // packs again); never a crash, never a half-read run.
        if (auto r = GhostRun::fromCode(bad)) {
            ++read;
            EXPECT_TRUE(r->toCode()) << "flip at " << at;
        }
    }
    EXPECT_LT(read, 400);
    const std::string oversized(GhostRun::kMaxCodeChars + 4, 'A');
    const std::string cases[] = {
        "", "!", "AAAA", "RwE", oversized, code + "A", code + "AAAA", "#run=", "R wE" + code,
        // The right head with counts that promise more samples than follow.
        *GhostRun{1, 1, 1, 0.0f, GhostRun::kSampleRate, {{}, {}}}.toCode() + "AA"};
    for (const std::string& c : cases) EXPECT_FALSE(GhostRun::fromCode(c)) << c.substr(0, 40);
    // A well-made code for a level no game can have (0, or past any level number) is refused.
    for (int level : {0, 100000}) {
        GhostRun odd = run;
        odd.level = level;
        const auto oddCode = odd.toCode();
        ASSERT_TRUE(oddCode) << level;
        EXPECT_FALSE(GhostRun::fromCode(*oddCode)) << level;
    }
    // The whole link, or the code with spaces around it, reads as the code.
    EXPECT_TRUE(GhostRun::fromCode("https://example.org/#run=" + code));
    EXPECT_TRUE(GhostRun::fromCode("  " + code + "\n"));
}

TEST(GhostRun, ARunTooLongToKeepIsNotPacked) {
    GhostRecorder rec;
    float t = 0;
    for (; t < 400.0f; t += 0.05f) rec.add(t, {t, 0, 0, 0});
    EXPECT_TRUE(rec.overflowed());
    EXPECT_FALSE(rec.finish(1, 1, 1, t, {t, 0, 0, 0}).toCode());
}

// The longest runs the ghost keeps, one for every level, in a save file on disk.
TEST(GhostRun, ASaveWithABestRunOfEveryLevelStaysWithinAFewHundredKB) {
    test::Scratch dir;
    const std::string path = dir.path("s.db");
    size_t biggest = 0;
    {
        auto store = SaveStore::open(path);
        ASSERT_TRUE(store);
        for (int level = 1; level <= 135; ++level) {
            // A seeded noisy player for the whole of a long clock, cut where the code reaches
            // the most that is kept.
            float seconds = 300.0f;
            std::optional<std::string> code;
            while (!(
                code = recordRandom(static_cast<unsigned>(level), seconds, 1 / 60.0f).toKeptCode()))
                seconds *= 0.9f;
            biggest = std::max(biggest, code->size());
            store->setString(keys::levelGhostKey(level), *code);
            store->setInt(keys::levelScoreKey(level), 1000);
        }
        store->close();
    }
    size_t bytes = 0;
    for (const auto& f :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        bytes += std::filesystem::file_size(f.path());
    }
    EXPECT_GT(biggest, GhostRun::kMaxCodeChars * 9 / 10);
    // 135 runs at the most a run may take: one page of 4 KB each, and the rest of the save.
    EXPECT_LE(bytes, 640u * 1024) << "save of " << bytes << " bytes";
}

}  // namespace
}  // namespace nl
