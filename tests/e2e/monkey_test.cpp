// The monkey player: seeded random input on every level, with the invariants a player relies on
// checked after every frame. Runs, jumps both ways, slides, idles, pauses and resumes, holds both
// run keys, and puts thumbs on the on-screen buttons. Seed 0 plays as a new player would: hold
// right and jump now and then.
//
// Budget: NL_MONKEY_SEEDS seeds of NL_MONKEY_FRAMES frames per level (3 x 2400; under the
// sanitizers 1 x 600). NL_MONKEY_ONLY="LEVEL:SEED" replays one run, as a failure names it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/options.hpp"
#include "engine/app/script.hpp"
#include "engine/app/session.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/flow/game_manager.hpp"
#include "game/level/level_bounds.hpp"
#include "game/player/player.hpp"
#include "game/stats/player_canvas.hpp"
#include "monkey_player.hpp"

namespace nl {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultSeeds = 1, kDefaultFrames = 600;
#else
constexpr int kDefaultSeeds = 3, kDefaultFrames = 2400;
#endif

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

constexpr float kCatHeight = 0.86f;  // feet to the top of the head
constexpr float kMaxLives = 9;
constexpr int kGraceFrames = 3;  // frames a zone may take to hear of the cat (see below)
constexpr float kSlack = 0.05f;  // units
// How deep the cat may sit in what it stands on or leans against, as drawn: resting contact
// leaves none, a landing a few thousandths for a step; a mover that steps into the cat presses
// it deeper.
constexpr float kPressSlack = 0.01f;

struct RunResult {
    long long frames = 0;
    int violations = 0;
    std::string first;  // the first violation, with what replays it
};

// How deep the cat's solid shapes sit in ground moved by its transform (platforms, lifts, turning
// bars; a swing's seat is a body of the physics, which gives way itself).
float pressDepth(Engine& engine, const GameObject& cat) {
    float deepest = 0;
    for (const Collider* c : cat.getComponents<Collider>())
        if (!c->isTrigger && c->isActiveAndEnabled())
            deepest =
                std::max(deepest, PhysicsWorld::of(engine).pressDepth(*c, "MovingPlatform", true));
    return deepest;
}

bool finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Whether the cat's body centre lies inside a solid box of ground, fixed or moving (the level's
// ground, walls, belts and platforms are boxes; a belt's zone on the same object is no solid).
bool insideSolid(Engine& engine, const GameObject& cat) {
    const float a = cat.rotation() * kDegToRad;
    const Vec2 centre = cat.position().xy() + Vec2{-std::sin(a), std::cos(a)} * 0.2f;
    for (GameObject* o : PhysicsWorld::of(engine).overlapCircle(centre, 0.02f)) {
        if (o == &cat || !(o->compareTag("Platform") || o->compareTag("MovingPlatform"))) continue;
        const Vec2 local = o->toLocal(centre);
        for (const BoxCollider* box : o->getComponents<BoxCollider>()) {
            if (box->isTrigger || !box->isActiveAndEnabled()) continue;
            const Vec2 d = local - box->offset;
            if (std::fabs(d.x) < box->size.x / 2 && std::fabs(d.y) < box->size.y / 2) return true;
        }
    }
    return false;
}

RunResult playLevel(int level, int seed, int frames) {
    RunResult r;
    Options options = test::unscriptedRun(level, seed);
    AppSession session;
    std::ostringstream where;
    where << "level " << level << " seed " << seed;
    if (!session.setUp(options, true, AppSession::ClockMode::Frames, "") ||
        !session.loadFirstScene()) {
        r.violations = 1;
        r.first = where.str() + ": the level does not load";
        return r;
    }
    Engine& engine = session.engine();
    test::Monkey monkey(engine, level, seed);
    int outsideFor = 0;  // frames in a row
    // NL_MONKEY_TRACE="FROM:TO" prints the cat's state over those frames of a replayed run.
    long long traceFrom = -1, traceTo = -2;
    if (const char* t = std::getenv("NL_MONKEY_TRACE"))
        if (std::sscanf(t, "%lld:%lld", &traceFrom, &traceTo) != 2) traceFrom = -1;
    auto fail = [&](long long frame, const std::string& what) {
        if (r.violations++ == 0) {
            std::ostringstream s;
            s << where.str() << " frame " << frame << ": " << what
              << " (replay: NL_MONKEY_ONLY=" << level << ":" << seed << ")";
            r.first = s.str();
        }
    };
    for (long long f = 0; f < frames; ++f) {
        monkey.play();
        engine.frame(1.0f / 60.0f);
        ++r.frames;
        GameObject* cat = engine.find("Player");
        GameManager* gm = engine.service<GameManager>();
        if (!cat || !gm) {
            fail(f, "the cat or the game manager is gone");
            break;
        }
        if (gm->isLevelComplete || gm->isLevelOver) break;
        Player* p = cat->getComponent<Player>();
        const Vec3 pos = cat->position();
        if (f >= traceFrom && f <= traceTo)
            std::printf(
                "frame %lld: (%.3f, %.3f) rot %.1f dead %d grounded %d hit %d sliding %d scale "
                "%.1f\n",
                f, pos.x, pos.y, cat->rotation(), p->isDead, p->isGrounded, p->isHit, p->isSliding,
                engine.time().timeScale);
        if (!finite(pos)) {
            fail(f, "the cat's position is not a number");
            break;
        }
        if (PlayerCanvas* stats = p->GetPlayerCanvas()) {
            if (stats->GetLives() < 0 || stats->GetLives() > kMaxLives)
                fail(f, "lives out of range");
            if (stats->GetHealth() < 0 || stats->GetHealth() > stats->GetMaxHealth() + 1e-3f)
                fail(f, "health out of range");
        }
        if (p->isDead) {  // dead and about to respawn: wherever it fell
            outsideFor = 0;
            continue;
        }
        if (auto* bounds = cat->getComponent<LevelBounds>(); bounds && bounds->m_closed) {
            const Vec2 c = pos.xy();
            // A zone hears of a body a physics step or two after it arrives: a few frames of grace.
            const bool outside = c.x < bounds->m_min.x - kSlack || c.x > bounds->m_max.x + kSlack ||
                                 c.y < bounds->m_min.y + LevelBounds::kBottomReach - kSlack ||
                                 c.y > bounds->m_max.y + kSlack;
            outsideFor = outside ? outsideFor + 1 : 0;
            if (outsideFor > kGraceFrames)
                fail(f, "alive outside the level at (" + std::to_string(c.x) + ", " +
                            std::to_string(c.y) + ")");
        } else {
            fail(f, "the level is not closed");
            break;
        }
        if (insideSolid(engine, *cat))
            fail(f, "inside solid ground at (" + std::to_string(pos.x) + ", " +
                        std::to_string(pos.y) + ")");
        if (const float depth = pressDepth(engine, *cat); depth > kPressSlack)
            fail(f, "pressed " + std::to_string(depth) + " into a moving platform at (" +
                        std::to_string(pos.x) + ", " + std::to_string(pos.y) + ")");
        if (p->isGrounded && (p->isJumping || p->isFalling || p->hasDoubleJumped))
            fail(f, "grounded, yet jumping, falling or with its air jump used");
        if (p->isGrounded && !cat->parent() && std::fabs(cat->rotation()) > 0.5f)
            fail(f, "grounded on its own but tilted by " + std::to_string(cat->rotation()));
        if (Camera* camera = activeCamera(engine)) {
            const Vec2 s = camera->worldToScreen(pos.xy() + Vec2{0, kCatHeight / 2});
            if (s.x < 0 || s.x > Renderer::kLogicalWidth || s.y < 0 ||
                s.y > Renderer::kLogicalHeight)
                fail(f, "alive but off screen at (" + std::to_string(pos.x) + ", " +
                            std::to_string(pos.y) + "), the view centred on (" +
                            std::to_string(camera->object().position().x) + ", " +
                            std::to_string(camera->object().position().y) + ")");
        }
    }
    return r;
}

class MonkeyPlayer : public ::testing::TestWithParam<int> {};

TEST_P(MonkeyPlayer, EveryLevelOfTheWorldHoldsItsInvariants) {
    const int world = GetParam();
    const int seeds = envInt("NL_MONKEY_SEEDS", kDefaultSeeds);
    const int frames = envInt("NL_MONKEY_FRAMES", kDefaultFrames);
    int onlyLevel = 0, onlySeed = -1;
    if (const char* only = std::getenv("NL_MONKEY_ONLY"))
        if (std::sscanf(only, "%d:%d", &onlyLevel, &onlySeed) != 2) onlyLevel = 0;
    Log::setEcho(false);
    int runs = 0, violations = 0;
    long long played = 0;
    std::vector<std::string> failures;
    for (int level = (world - 1) * 45 + 1; level <= world * 45; ++level) {
        if (onlyLevel && level != onlyLevel) continue;
        for (int seed = 0; seed < seeds || (onlyLevel && seed <= onlySeed); ++seed) {
            if (onlyLevel && seed != onlySeed) continue;
            const RunResult r = playLevel(level, seed, frames);
            ++runs;
            played += r.frames;
            violations += r.violations;
            if (r.violations)
                failures.push_back(r.first + " [" + std::to_string(r.violations) + " frames]");
        }
    }
    Log::setEcho(true);
    std::printf("monkey, world %d: %d runs, %lld frames, %d violations\n", world, runs, played,
                violations);
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_EQ(violations, 0);
}

INSTANTIATE_TEST_SUITE_P(Worlds, MonkeyPlayer, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace nl
