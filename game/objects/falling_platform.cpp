/*
 * A contact from an object tagged Player clears the body's kinematic flag; later touches merely
 * clear it again, so no state is kept.
 */
#include "game/objects/falling_platform.hpp"

#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"

namespace nl {

NL_COMPONENT(FallingPlatform) {}

void FallingPlatform::onContactEnter(const Collision& c) {
    if (!c.other->compareTag("Player")) return;
    if (auto* rb = object().getComponent<Rigidbody>()) rb->setKinematic(false);
}

}  // namespace nl
