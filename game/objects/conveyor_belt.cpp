/*
 * Shifts the player along x on each physics step while the zone callbacks say it is on the belt.
 */
#include "game/objects/conveyor_belt.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace nl {

NL_COMPONENT(ConveyorBelt) {
    r.field("m_onConveyor", &ConveyorBelt::m_onConveyor)
        .field("moveSpeed", &ConveyorBelt::moveSpeed);
}

void ConveyorBelt::onBegin() {
    m_onConveyor = false;
    m_player = engine().find("Player");
    // The direction is settled once, at the start: under a parent with negative x scale, 1.6
    // becomes -1.6, and later flips have no effect.
    if (GameObject* parent = object().parent(); parent && parent->localScale().x < 0)
        moveSpeed = -moveSpeed;
}

void ConveyorBelt::onZoneStay(const Collision& c) {
    if (c.other->compareTag("Player")) m_onConveyor = true;
}

void ConveyorBelt::onZoneExit(const Collision& c) {
    if (c.other->compareTag("Player")) m_onConveyor = false;
}

void ConveyorBelt::onPhysicsStep() {
    if (m_onConveyor && m_player) m_player->translate({moveSpeed * time().fixedDeltaTime(), 0, 0});
}

}  // namespace nl
