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

    float moveSpeed = 0.0f;    // speed of the slide back into place, units per second
    bool isActivated = false;  // a fall cycle is under way; the cat is ignored

    static constexpr float kFallKick = 2.0f;     // units/s added downwards at the release
    static constexpr float kFallGravity = 2.0f;  // gravity scale while falling
    static constexpr float kResetHeight = 1.0f;  // units above the start a caught trap reappears

    // Private to the trap in spirit; reflected so the dump shows the cycle.
    float moveVertical = -1.0f;  // slide distance along local Y
    bool isActive = false;       // the next onFrame releases the spikes
    bool hasLeftStart = false;   // the spikes have been away from their start in this cycle
    Vec3 startPosition, resetPosition;
    std::string sfxSpikesFalling, sfxSpikesMoving;

  private:
    void OnCat(const Collision& c);
    void PlayOnce(const std::string& clip);

    Ref<Player> player;
    Ref<Rigidbody> rb2d;
    Ref<MoveObject> moveObject;
    Ref<AudioManager> audioManager;
};

}  // namespace nl
