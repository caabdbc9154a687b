/*
 * Tracks whether the right foot touches ground and reports contact for the cat together with the
 * left foot's state. Enter and exit keep this foot's flag, while stay hands the partner's flag to
 * the shared groundOnStay.
 */
#include "game/player/right_foot_collision.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/player/foot_collision.hpp"
#include "game/player/left_foot_collision.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(RightFootCollision) {
    r.field("player", &RightFootCollision::player)
        .field("leftFoot", &RightFootCollision::leftFoot)
        .field("isGrounded", &RightFootCollision::isGrounded);
}

void RightFootCollision::onBegin() {
    player = findPlayer(engine());
    index = siblingIndex(object());
    const GameObject* parent = object().parent();
    // The first child has no sibling before it; the check also keeps the index from wrapping round
    // in the cast to size_t.
    if (parent && index >= 1)
        leftFoot = parent->child(static_cast<size_t>(index - 1))->getComponent<LeftFootCollision>();
}

void RightFootCollision::onZoneEnter(const Collision& c) {
    if (!isGround(*c.other) || !player) return;
    // The right foot touching ground ends the hurt state; its own flag waits for the next entry.
    if (player->isHit)
        player->isHit = false;
    else
        isGrounded = true;
}

void RightFootCollision::onZoneStay(const Collision& c) {
    // A missing left foot counts as not grounded.
    groundOnStay(player, leftFoot && leftFoot->isGrounded, *c.other);
}

void RightFootCollision::onZoneExit(const Collision& c) {
    if (isGround(*c.other)) isGrounded = false;
}

}  // namespace nl
