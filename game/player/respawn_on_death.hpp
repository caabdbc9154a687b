#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"

namespace nl {

class Player;

// Brings the cat back at "Respawn" once its death has been shown, while lives remain. Sits on
// the cat in the level scenes; the cat itself never respawns on its own. The death is a moment
// of its own: the cat lies down (its animator's "Dead" state), a lost life floats up from it
// and the life-lost sound plays, and only then does it return.
class RespawnOnDeath : public Component {
  public:
    void onBegin() override;
    void onFrame() override;

    float respawnDelay = 1.2f;  // seconds of game time the dead cat lies before it returns
    std::string sfxLifeLost = "sfxLifeLost";
    Template lifeLostEffect;  // made at the cat when it dies (the rising ghost of a life)

    float deadTimer = 0.0f;
    bool wasDead = false;  // the cat was already dead last frame
    int deaths = 0;        // deaths shown in this level

  private:
    void ShowDeath();

    Ref<Player> player;
};

}  // namespace nl
