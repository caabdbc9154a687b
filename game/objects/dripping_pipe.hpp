#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Player;
class Rigidbody;

// On the drop ("Drip") below a pipe: it falls, is put back by the TrapCatcher it reaches, waits
// and falls again. The wait is counted per rendered frame in physics-step units, not by frame
// time, so it also runs on while the game is paused.
class DrippingPipe : public Component {
  public:
    void onBegin() override;
    void onFrame() override;

    void Fall();
    void Reset();

    // Where the drop is in its cycle. Idle: not started. Falling: out of the pipe. Waiting:
    // caught and back under the pipe, the pause counting down. Due: the pause is over; the next
    // onFrame lets it fall again.
    enum class State { Idle, Falling, Waiting, Due };
    // What happens to the drop: let go, put back by the catcher, the pause run out.
    enum class Event { Release, Caught, PauseOver };
    static State Next(State s, Event e);
    State state() const { return m_state; }

    // The flags scenes and dumps have always named, worked out from the state: "isActive" (the
    // drop is out, or about to be) and "isActivated" (released and not yet re-armed).
    bool Out() const { return m_state == State::Falling || m_state == State::Due; }
    bool Released() const { return m_state == State::Falling || m_state == State::Waiting; }
    void SetOut(bool on);
    void SetReleased(bool on);

    float maxDelayTimer = 2.0f;  // the pause between drops, in physics-step units per frame

    static constexpr float kDripSpeed = -0.25f;  // units/s the drop leaves the pipe with

    // Private to the drop in spirit; reflected so the dump shows the cycle.
    float resetTimer = 0.0f;
    Vec3 resetPosition;

  private:
    void Go(Event e) { m_state = Next(m_state, e); }

    State m_state = State::Idle;
    Ref<Player> player;
    Ref<Rigidbody> rb2d;
};

}  // namespace nl
