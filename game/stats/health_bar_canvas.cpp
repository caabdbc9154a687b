/*
 * Keeps a health value and draws it as the filled part of an image. The damage, death and respawn
 * calls change the value and redraw at once, and onFrame adds points back over time.
 */
#include "game/stats/health_bar_canvas.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/game_manager.hpp"

namespace nl {

NL_COMPONENT(HealthBarCanvas) {
    r.field("gameManager", &HealthBarCanvas::gameManager)
        .field("health", &HealthBarCanvas::health)
        .field("maxHealth", &HealthBarCanvas::maxHealth)
        .field("healthBarForeground", &HealthBarCanvas::healthBarForeground)
        .field("healthRegenInterval", &HealthBarCanvas::healthRegenInterval)
        .field("currentHealthRegenTime", &HealthBarCanvas::currentHealthRegenTime);
    r.method("TakeDamage", &HealthBarCanvas::TakeDamage)
        .method("Die", &HealthBarCanvas::Die)
        .method("Respawn", &HealthBarCanvas::Respawn)
        .method("SetHealth", &HealthBarCanvas::SetHealth);
}

void HealthBarCanvas::TakeDamage(float damage) {
    health -= damage;
    RefreshBar();
}
void HealthBarCanvas::Die() {
    health = 0;
    RefreshBar();
}
void HealthBarCanvas::Respawn() {
    health = maxHealth;
    RefreshBar();
}
void HealthBarCanvas::onCreate() {
    engine().keepAcrossLoads(&object());
    // Health starts from the maximum, replacing any value it held before; onBegin then draws it.
    health = maxHealth;
}
void HealthBarCanvas::onBegin() { RefreshBar(); }

// One point per interval of game time while below the maximum. The point comes in the frame
// after the countdown ran out, and the countdown restarts at the full interval.
void HealthBarCanvas::onFrame() {
    // At full health the countdown stands still, so the next damage resumes from the time left.
    if (health >= maxHealth) return;
    if (currentHealthRegenTime > 0) {
        currentHealthRegenTime -= time().deltaTime();
        return;
    }
    health += 1;
    RefreshBar();
    currentHealthRegenTime = healthRegenInterval;
}

void HealthBarCanvas::RefreshBar() {
    // Health 3 of 5 fills 0.6 of the bar; a maximum of zero shows it empty instead of dividing by
    // zero.
    if (Image* bar = healthBarForeground.get())
        bar->fillAmount = maxHealth != 0 ? health / maxHealth : 0;
}

}  // namespace nl
