/*
 * Times the cat's death and calls Player::Respawn once respawnDelay seconds have passed. onFrame
 * polls isDead: the first dead frame plays the sound and makes the ghost through ShowDeath, later
 * ones add to deadTimer, and a living cat clears both the timer and wasDead.
 */
#include "game/player/respawn_on_death.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/render.hpp"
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
    if (AudioManager* audio = engine().service<AudioManager>(); audio && !sfxLifeLost.empty())
        audio->PlayOnce(sfxLifeLost);
    if (lifeLostEffect.empty()) return;
    GameObject* ghost = engine().instantiate(lifeLostEffect);
    if (!ghost) return;
    // From the cat; a cat that fell out of sight loses its life at the bottom of the view.
    Vec3 at = object().position() + Vec3(0, 0.5f, 0);
    if (const Camera* cam = activeCamera(engine())) {
        const float bottom = cam->object().position().y - cam->viewSize().y * 0.5f;
        // With the camera at y 0 and a view 10 high, the bottom is -5, so a cat at -20 gets its
        // ghost at -4.5.
        at.y = std::max(at.y, bottom + 0.5f);
    }
    ghost->setPosition(at);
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
    // The timer stands still here; Player::Respawn would also refuse at zero lives.
    if (!stats || stats->GetLives() == 0) return;
    deadTimer += time().deltaTime();
    if (deadTimer >= respawnDelay) {
        deadTimer = 0;
        player->Respawn();
    }
}

}  // namespace nl
