#include "game/player/respawn_on_death.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/player/player.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {

NL_COMPONENT(RespawnOnDeath) {
    r.field("respawnDelay", &RespawnOnDeath::respawnDelay)
        .field("sfxLifeLost", &RespawnOnDeath::sfxLifeLost)
        .field("lifeLostEffect", &RespawnOnDeath::lifeLostEffect)
        .field("deadTimer", &RespawnOnDeath::deadTimer)
        .field("wasDead", &RespawnOnDeath::wasDead)
        .field("deaths", &RespawnOnDeath::deaths);
}

void RespawnOnDeath::onBegin() { player = object().getComponent<Player>(); }

void RespawnOnDeath::ShowDeath() {
    ++deaths;
    if (AudioManager* audio = AudioManager::Instance(); audio && !sfxLifeLost.empty())
        audio->PlayOnce(sfxLifeLost);
    if (!lifeLostEffect.empty())
        if (GameObject* ghost = engine().instantiate(lifeLostEffect))
            ghost->setPosition(object().position() + Vec3(0, 0.5f, 0));
}

void RespawnOnDeath::onFrame() {
    if (!player || !player->isDead) {
        deadTimer = 0;
        wasDead = false;
        return;
    }
    if (!wasDead) {
        wasDead = true;
        ShowDeath();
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
