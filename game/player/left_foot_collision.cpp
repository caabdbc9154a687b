/*
 * Tracks whether the left foot touches ground and passes the right foot's state to groundOnStay,
 * which decides whether the cat is grounded. The partner is found once, at onBegin, by its place
 * among the siblings.
 */
#include "game/player/left_foot_collision.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/player/foot_collision.hpp"
#include "game/player/player.hpp"
#include "game/player/right_foot_collision.hpp"

namespace nl {

NL_COMPONENT(LeftFootCollision) {
    r.field("player", &LeftFootCollision::player)
        .field("rightFoot", &LeftFootCollision::rightFoot)
        .field("isGrounded", &LeftFootCollision::isGrounded);
}

void LeftFootCollision::onBegin() {
    player = findPlayer(engine());
    index = siblingIndex(object());
    const GameObject* parent = object().parent();
    // A foot at index 2 needs at least four children to have a partner. Without one the right foot
    // counts as up, so a platform grounds the cat only at zero vertical speed.
    if (parent && static_cast<size_t>(index + 1) < parent->childCount())
        rightFoot = parent->child(static_cast<size_t>(index + 1))->getComponent<RightFootCollision>();
}

void LeftFootCollision::onZoneEnter(const Collision& c) {
    if (!isGround(*c.other) || !player) return;
    // A hurt cat landing on its left foot stays hurt, and this foot stays up.
    if (!player->isHit) isGrounded = true;
}

void LeftFootCollision::onZoneStay(const Collision& c) {
    groundOnStay(player, rightFoot && rightFoot->isGrounded, *c.other);
}

void LeftFootCollision::onZoneExit(const Collision& c) {
    if (isGround(*c.other)) isGrounded = false;
}

}  // namespace nl
