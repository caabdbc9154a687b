#include "game/stats/player_canvas.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

NL_COMPONENT(PlayerCanvas) {
    r.field("level", &PlayerCanvas::level)
        .field("xp", &PlayerCanvas::xp)
        .field("nextLevelUpAmount", &PlayerCanvas::nextLevelUpAmount)
        .field("maxHealth", &PlayerCanvas::maxHealth)
        .field("health", &PlayerCanvas::health)
        .field("maxLives", &PlayerCanvas::maxLives)
        .field("lives", &PlayerCanvas::lives)
        .field("levelText", &PlayerCanvas::levelText)
        .field("xpText", &PlayerCanvas::xpText)
        .field("healthText", &PlayerCanvas::healthText)
        .field("livesText", &PlayerCanvas::livesText)
        .field("expBar", &PlayerCanvas::expBar)
        .field("healthBarForeground", &PlayerCanvas::healthBarForeground)
        .field("isFirstStartup", &PlayerCanvas::isFirstStartup)
        .field("currentLifeRegenTime", &PlayerCanvas::currentLifeRegenTime)
        .field("timeSinceLastOpenedGame", &PlayerCanvas::timeSinceLastOpenedGame)
        .field("debugMessage", &PlayerCanvas::debugMessage);
    r.method("AddXP", &PlayerCanvas::AddXP)
        .method("AddLives", &PlayerCanvas::AddLives)
        .method("AddPercentHealth", &PlayerCanvas::AddPercentHealth)
        .method("TakeDamage", &PlayerCanvas::TakeDamage)
        .method("Die", &PlayerCanvas::Die)
        .method("Respawn", &PlayerCanvas::Respawn)
        .method("Save", &PlayerCanvas::Save);
}

void PlayerCanvas::AddXP(float) {}
void PlayerCanvas::AddLives(int) {}
void PlayerCanvas::AddPercentHealth(int) {}
void PlayerCanvas::TakeDamage(float damage) { health -= damage; }
void PlayerCanvas::Die() { health = 0; }
void PlayerCanvas::Respawn() { health = maxHealth; }
void PlayerCanvas::Save() {}
void PlayerCanvas::onCreate() {
    if (singleton && singleton != this) {
        engine().destroy(&object());
        return;
    }
    singleton = this;
    engine().keepAcrossLoads(&object());
}
void PlayerCanvas::onBegin() {}
void PlayerCanvas::onFrame() {}
void PlayerCanvas::onAppQuit() {}
void PlayerCanvas::onDestroy() {
    if (singleton == this) singleton = nullptr;
}
void PlayerCanvas::Load() {}
void PlayerCanvas::RefreshLevel() {}
void PlayerCanvas::RefreshXP() {}
void PlayerCanvas::RefreshHealth() {}
void PlayerCanvas::RefreshLives() {}

}  // namespace nl
