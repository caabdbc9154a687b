#include "game/objects/trap_knockback.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"
#include "game/player/player.hpp"

namespace nl {

void TrapKnockback(GameObject& trap, Player& player) {
    if (player.isDead) {
        if (auto* own = trap.getComponent<Collider>()) own->setEnabled(false);
        return;
    }
    GameObject& cat = player.object();
    float side;
    if (cat.position().x <= trap.position().x) {
        if (player.facing.x < 0) {
            player.facing.x = -player.facing.x;
            cat.setLocalScale(player.facing.xy());
            player.isFacingRight = true;
        }
        side = -1;
    } else {
        if (player.facing.x > 0) {
            player.facing.x = -player.facing.x;
            cat.setLocalScale(player.facing.xy());
            player.isFacingRight = false;
        }
        side = 1;
    }
    if (Rigidbody* rb = player.rb2d) {
        const float a = trap.rotation() * kDegToRad;
        const Vec2 up{-std::sin(a), std::cos(a)};
        const Vec2 right{std::cos(a), std::sin(a)};
        rb->setVelocity({0, 0});
        rb->addForce(up * (player.knockbackSpeed * 2));
        rb->addForce(right * (side * player.knockbackSpeed));
    }
    player.isStunned = true;
}

}  // namespace nl
