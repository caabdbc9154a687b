#include "game/player/respawn_on_death.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/player/player.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {

NL_COMPONENT(RespawnOnDeath) {
    r.field("respawnDelay", &RespawnOnDeath::respawnDelay).field("deadTimer", &RespawnOnDeath::deadTimer);
}

void RespawnOnDeath::onBegin() { player = object().getComponent<Player>(); }

void RespawnOnDeath::onFrame() {
    if (!player || !player->isDead) {
        deadTimer = 0;
        return;
    }
    // With no life left the level is over and the cat stays down.
    PlayerCanvas* stats = player->GetPlayerCanvas();
    if (!stats || stats->GetLives() == 0) return;
    deadTimer += time().deltaTime();
    if (deadTimer >= respawnDelay) {
        deadTimer = 0;
        player->Respawn();
    }
}

}  // namespace nl
