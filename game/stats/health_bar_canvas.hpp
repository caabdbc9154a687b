#pragma once
// HealthBarCanvas: a standalone health bar with its own health, regenerating one point per
// interval of game time. Kept across loads; nothing is saved and nothing else calls it.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class GameManager;
class Image;

class HealthBarCanvas : public Component {
  public:
    float GetHealth() const { return health; }
    void SetHealth(float value) { health = value; }  // the bar follows at the next refresh
    void TakeDamage(float damage);
    void Die();
    void Respawn();

    void onCreate() override;
    void onBegin() override;
    void onFrame() override;

    Ref<GameManager> gameManager;  // scene setting, unused

    // Settings and state; public for the scene and the dump.
    float health = 0;
    float maxHealth = 5;
    Ref<Image> healthBarForeground;
    float healthRegenInterval = 5;     // game seconds per point
    float currentHealthRegenTime = 5;  // game seconds left to the next point

  private:
    void RefreshBar();
};

}  // namespace nl
