/*
 * Moves two jaws one bounded step per frame, towards the point midway between them while a flag
 * says the cat is inside, otherwise towards the places recorded at onBegin. The zone hooks only
 * keep that flag, and onFrame acts on it once both jaws are set.
 */
#include "game/objects/spike_press.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

namespace nl {

NL_COMPONENT(SpikePress) {
    r.field("m_leftSpike", &SpikePress::m_leftSpike)
        .field("m_rightSpike", &SpikePress::m_rightSpike)
        .field("m_insideTrap", &SpikePress::m_insideTrap)
        .field("m_leftSpikeStartLocation", &SpikePress::m_leftSpikeStartLocation)
        .field("m_rightSpikeStartLocation", &SpikePress::m_rightSpikeStartLocation)
        .field("m_middlePosition", &SpikePress::m_middlePosition);
}

void SpikePress::onBegin() {
    if (m_leftSpike) m_leftSpikeStartLocation = m_leftSpike->position().xy();
    if (m_rightSpike) m_rightSpikeStartLocation = m_rightSpike->position().xy();
}

// Stay reports keep setting the flag, so if one of the cat's two colliders exits while the other
// remains, the next report closes the jaws again.
void SpikePress::onZoneStay(const Collision& c) {
    if (c.other->compareTag("Player")) m_insideTrap = true;
}

void SpikePress::onZoneExit(const Collision& c) {
    if (c.other->compareTag("Player")) m_insideTrap = false;
}

void SpikePress::MoveJaw(GameObject& jaw, Vec2 goal, float maxStep) {
    jaw.setPosition(Vec3(moveToward(jaw.position().xy(), goal, maxStep), 0));
}

void SpikePress::onFrame() {
    if (!m_leftSpike || !m_rightSpike) return;
    if (m_insideTrap) {
        // Both jaws take equal steps, so the midpoint holds still: from x 0 and 4 they reach 0.075
        // and 3.925, still centred on 2.
        m_middlePosition = m_rightSpike->position().xy() / 2 + m_leftSpike->position().xy() / 2;
        MoveJaw(*m_leftSpike, m_middlePosition, m_closeSpeed);
        MoveJaw(*m_rightSpike, m_middlePosition, m_closeSpeed);
    } else {
        MoveJaw(*m_leftSpike, m_leftSpikeStartLocation, m_openSpeed);
        MoveJaw(*m_rightSpike, m_rightSpikeStartLocation, m_openSpeed);
    }
}

}  // namespace nl
