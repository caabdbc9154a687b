#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Player;

// Brings the cat back at "Respawn" once its death has been shown, while lives remain. Sits on
// the cat in the level scenes; the cat itself never respawns on its own.
class RespawnOnDeath : public Component {
public:
    void onBegin() override;
    void onFrame() override;

    float respawnDelay = 1.2f;  // seconds of game time the dead cat lies before it returns

    float deadTimer = 0.0f;

private:
    Ref<Player> player;
};

}  // namespace nl
