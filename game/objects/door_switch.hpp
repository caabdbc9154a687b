#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class AudioManager;
class Player;

// The level's switch ("DoorSwitch/Switches"). The cat throws it with the special action (or the
// E key) while standing in its area; it stays on until the cat dies, or, when timed, until its
// time runs out, ticking meanwhile.
class DoorSwitch : public Component {
  public:
    void onBegin() override;
    void onFrame() override;
    void onZoneEnter(const Collision& c) override;
    void onZoneStay(const Collision& c) override;
    void onZoneExit(const Collision& c) override;

    void HandleSwitch();
    void DeactivateSwitch();

    Ref<GameObject> onSwitch;   // part "On": the picture of the switch turned on
    Ref<GameObject> offSwitch;  // part "Off": turned off
    bool isTimedSwitch = false;
    bool isActive = false;
    float maxDeactivateTimer = 0.0f;  // seconds a timed switch stays on; 0 = not timed
    std::string sfxTicking;
    bool isTicking = false;

    float deactivateTimer = 0.0f;

  private:
    Ref<Player> player;
    Ref<AudioManager> audioManager;
};

}  // namespace nl
