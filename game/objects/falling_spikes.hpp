#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class AudioManager;
class MoveObject;
class Player;
class Rigidbody;

// Spikes on the ceiling that drop under doubled gravity when the cat passes below. Their hurting
// child "FallingSpikes" is caught by a TrapCatcher, which puts them back one unit above their
// start; from there they slide down into place on their mover and re-arm.
class FallingSpikes : public Component {
  public:
    void onBegin() override;
    void onFrame() override;
    void onZoneEnter(const Collision& c) override;
    void onZoneStay(const Collision& c) override;

    void Fall();
    void Reset();
    // The catcher has the spikes: a cycle is under way (even one no cat began), and they go
    // back above their start.
    void Catch();

    // Where the trap is in its fall cycle. Idle: armed. Triggered: a cat passed below; the next
    // onFrame releases them. Released: let go, but in the frame of the release still hanging at
    // the start, where a cat still below must not release them again. Away: gone from the
    // start; they re-arm once home again.
    enum class State { Idle, Triggered, Released, Away };
    // What happens to the trap: a living cat below, the release, a frame that finds the spikes
    // away from their start, one that finds them home, the catcher taking them.
    enum class Event { Cat, Release, Left, Home, Caught };
    static State Next(State s, Event e);
    State state() const { return m_state; }

    // The flags scenes and dumps have always named, worked out from the state: "isActivated" (a
    // cycle is under way; the cat is ignored), "isActive" (the next onFrame releases them),
    // "hasLeftStart" (they have been away from their start in this cycle).
    bool CycleUnderWay() const { return m_state != State::Idle; }
    bool ReleaseDue() const { return m_state == State::Triggered; }
    bool HasLeftStart() const { return m_state == State::Away; }
    void SetCycleUnderWay(bool on);
    void SetReleaseDue(bool on);
    void SetHasLeftStart(bool on);

    float moveSpeed = 0.0f;  // speed of the slide back into place, units per second

    static constexpr float kFallKick = 2.0f;     // units/s added downwards at the release
    static constexpr float kFallGravity = 2.0f;  // gravity scale while falling
    static constexpr float kResetHeight = 1.0f;  // units above the start a caught trap reappears

    // Private to the trap in spirit; reflected so the dump shows the cycle.
    float moveVertical = -1.0f;  // slide distance along local Y
    Vec3 startPosition, resetPosition;
    std::string sfxSpikesFalling, sfxSpikesMoving;

  private:
    void OnCat(const Collision& c);
    void PlayOnce(const std::string& clip);
    void Go(Event e) { m_state = Next(m_state, e); }

    State m_state = State::Idle;

    Ref<Player> player;
    Ref<Rigidbody> rb2d;
    Ref<MoveObject> moveObject;
    Ref<AudioManager> audioManager;
};

}  // namespace nl
