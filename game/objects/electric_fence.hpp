#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class AudioManager;

// A fence that sparks in step with the level clock: on in the clock seconds that are multiples
// of 3 (one sound each time), dark in the two seconds between, and dark in the last second of
// the level's time. Its part "Electricity" holds the sparks and their hurting body.
class ElectricFence : public Component {
  public:
    void onBegin() override;
    void onFrame() override;

    Ref<Component> time;          // the level clock (a LevelClock): the ScoreTracker of "HUD"
    Ref<GameObject> electricity;  // part "Electricity", the sparks
    std::string sfxElectricity;
    bool playOnce = false;  // the sound has been played for the current spark phase

    static constexpr int kSparkEvery = 3;  // clock seconds

  private:
    Ref<AudioManager> audioManager;
};

}  // namespace nl
