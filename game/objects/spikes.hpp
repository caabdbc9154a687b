#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class AudioManager;
class MoveObject;
class Player;

// Spikes: a solid block that knocks back the cat. Fixed spikes only switch their collider back
// on when a living cat comes near; hidden spikes pop out on their mover when the cat enters their
// zone, stay out for a while, sink back slowly and re-arm once they are home.
class Spikes : public Component {
  public:
    void onBegin() override;
    void onFrame() override;
    void onZoneEnter(const Collision& c) override;
    void onZoneStay(const Collision& c) override;
    void onContactEnter(const Collision& c) override;

    void ActivateHiddenSpikes();

    // Where the trap is in its cycle. Idle: armed. Triggered: set off; the next onFrame acts on
    // it. Cycling: hidden spikes out, holding or sinking back; they re-arm once home. Fixed
    // spikes have nowhere to go: their cycle ends in the frame that acts on the trigger.
    enum class State { Idle, Triggered, Cycling };
    // What happens to the trap: a living cat in its zone, a trigger forced from outside (which
    // fires whatever the cycle), the frame acting on a trigger, the spikes back home.
    enum class Event { Cat, Force, Act, Home };
    static State Next(State s, Event e);
    State state() const { return m_state; }

    // The flags scenes and dumps have always named, worked out from the state: "isActive" (a
    // cycle is under way) and "isActivated" (triggered, not yet acted on).
    bool CycleUnderWay() const { return m_state != State::Idle; }
    bool Triggered() const { return m_state == State::Triggered; }
    void SetCycleUnderWay(bool on);
    void SetTriggered(bool on);

    bool isHidden = false;
    float moveSpeed = 0.0f;       // pop-out speed, units per second
    float moveHorizontal = 0.0f;  // pop-out distance along local X
    float moveVertical = 0.0f;    // pop-out distance along local Y
    std::string sfxSpikesTrigger, sfxSpikesMoving;

    static constexpr float kSinkSlowdown = 6.0f;  // the spikes sink back at 1/6 of their speed

    // Private to the trap in spirit; reflected so the dump shows the cycle.
    float maxResetTimer = 1.25f;  // seconds from the pop-out until the spikes may sink back
    float resetTimer = 0.0f;
    Vec3 startPosition;

  private:
    bool CatCanTrigger(const Collision& c) const;
    void PlayOnce(const std::string& clip);
    void Go(Event e) { m_state = Next(m_state, e); }

    State m_state = State::Idle;

    Ref<Player> player;
    Ref<MoveObject> moveObject;
    Ref<AudioManager> audioManager;
    long long lastKnockFrame = -1;  // one push per touch, though the cat has two colliders
};

}  // namespace nl
