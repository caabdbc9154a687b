#include "game/objects/trap_knockback.hpp"

#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"
#include "game/player/player.hpp"

namespace nl {

void TrapKnockback(GameObject& trap, Player& player) {
    if (player.isDead) {
        if (auto* own = trap.getComponent<Collider>()) own->setEnabled(false);
        return;
    }
    // Along the trap's own axes, so a rotated trap throws the cat off its own face.
    player.ThrowBack(trap, trap.rotation());
}

}  // namespace nl
