#pragma once
#include "engine/core/component.hpp"

namespace nl {

// Sits in the game's first scene: waits a moment of game time, then opens the home scene.
class StartUp : public Component {
  public:
    void onFrame() override;
    // Stays `seconds` longer on the start-up screen, so a line shown on it can be read.
    void Hold(float seconds);

    float startUpTime = 2.0f;  // seconds of game time before "Main" is loaded

  private:
    bool m_requested = false;
};

}  // namespace nl
