#pragma once
// The monkey player's hands: seeded random input, one stretch of one kind at a time. Seed 0 plays
// as a new player would: hold right and jump now and then. Shared by the monkey test (invariants
// on every level) and the all-levels check (deaths and stars of an unscripted player).
#include <optional>
#include <random>
#include <string>

#include "engine/app/options.hpp"
#include "engine/app/script.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"

namespace nl::test {

// A headless run of one level for an unscripted player: the seed it plays with and a fixed date,
// so a run replays exactly.
inline Options unscriptedRun(int level, int seed) {
    Options options;
    options.headless = true;
    options.scene = std::to_string(level);
    options.seed = static_cast<unsigned>(seed + 1);
    options.now = "2026-12-20T10:00:00Z";
    return options;
}

// Random input, one stretch of one kind at a time.
class Monkey {
  public:
    // `plain` plays as seed 0 does, whatever the seed.
    Monkey(Engine& engine, int level, int seed, bool plain)
        : m_engine(engine),
          m_rng(static_cast<unsigned>(level * 7919 + seed * 104729 + 1)),
          m_plain(plain) {}
    Monkey(Engine& engine, int level, int seed) : Monkey(engine, level, seed, seed == 0) {}

    // Feeds this frame's input to the engine.
    void play() {
        if (--m_left <= 0) next();
        switch (m_kind) {
            case Kind::Run:
            case Kind::JumpAlong:
                if (chance(m_kind == Kind::JumpAlong ? 1.0f / 10 : 1.0f / 45)) tapKey(Key::Space);
                if (!m_plain && chance(1.0f / 120)) tapKey(Key::S);
                break;
            case Kind::Thumbs:
                if (chance(1.0f / 30)) tapButton("HUD/Controls/JumpButton");
                if (chance(1.0f / 90)) tapButton("HUD/Controls/SpecialButton");
                break;
            case Kind::Pause:
                if (m_left == m_length) tapButton("HUD/ControllerBar/PauseButton");
                if (m_left == 1) tapButton("HUD/Pause Menu/ResumeButton");
                break;
            default:
                break;
        }
    }

  private:
    enum class Kind { Run, JumpAlong, Idle, Slide, BothKeys, Thumbs, Pause };

    bool chance(float p) { return std::uniform_real_distribution<float>(0, 1)(m_rng) < p; }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    void setKey(Key k, bool down) {
        Input& in = m_engine.input();
        if (in.held(k) != down) in.keyEvent(k, down);
    }
    void tapKey(Key k) {
        // Down and up between two frames count as a press this frame and a release the next.
        m_engine.input().keyEvent(k, true);
        m_engine.input().keyEvent(k, false);
    }
    std::optional<Vec2> centreOf(const std::string& path) {
        ControlLocator locate = controlLocator();
        return locate ? locate(m_engine, path) : std::nullopt;
    }
    void tapButton(const std::string& path) {
        if (auto c = centreOf(path)) {
            m_engine.input().pointerEvent({PointerInput::Type::Press, 2, *c});
            m_engine.input().pointerEvent({PointerInput::Type::Release, 2, *c});
        }
    }
    void thumb(bool down, const std::string& path) {
        Input& in = m_engine.input();
        if (!down) {
            if (m_thumbDown) in.pointerEvent({PointerInput::Type::Release, 1, m_thumbAt});
            m_thumbDown = false;
            return;
        }
        if (auto c = centreOf(path)) {
            in.pointerEvent(
                {m_thumbDown ? PointerInput::Type::Move : PointerInput::Type::Press, 1, *c});
            m_thumbAt = *c;
            m_thumbDown = true;
        }
    }

    void next() {
        setKey(Key::D, false);
        setKey(Key::A, false);
        thumb(false, "");
        if (m_plain) {
            // Hold right; jump now and then.
            m_kind = Kind::Run;
            m_length = between(60, 240);
            setKey(Key::D, true);
        } else {
            const int roll = between(0, 99);
            m_kind = roll < 34   ? Kind::Run
                     : roll < 46 ? Kind::JumpAlong
                     : roll < 58 ? Kind::Idle
                     : roll < 68 ? Kind::Slide
                     : roll < 74 ? Kind::BothKeys
                     : roll < 94 ? Kind::Thumbs
                                 : Kind::Pause;
            m_length = between(10, 150);
            const bool right = chance(0.75f);
            switch (m_kind) {
                case Kind::Run:
                case Kind::JumpAlong:
                    setKey(right ? Key::D : Key::A, true);
                    break;
                case Kind::Slide:
                    tapKey(Key::S);
                    if (chance(0.5f)) setKey(right ? Key::D : Key::A, true);
                    break;
                case Kind::BothKeys:
                    setKey(Key::D, true);
                    setKey(Key::A, true);
                    break;
                case Kind::Thumbs:
                    thumb(true, right ? "HUD/Controls/RightButton" : "HUD/Controls/LeftButton");
                    break;
                case Kind::Pause:
                    m_length = between(8, 60);
                    break;
                default:
                    break;
            }
        }
        m_left = m_length;
    }

    Engine& m_engine;
    std::mt19937 m_rng;
    bool m_plain;
    Kind m_kind = Kind::Idle;
    int m_length = 0, m_left = 0;
    bool m_thumbDown = false;
    Vec2 m_thumbAt;
};

}  // namespace nl::test
