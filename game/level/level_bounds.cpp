/*
 * Builds the walls of a level from the camera's bounds when the level begins: trigger boxes tagged
 * to kill at the left, right and bottom, and a solid box on top. AddZone makes each one under a
 * shared root object. m_closed turns true only once all four are placed.
 */
#include "game/level/level_bounds.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"

namespace nl {

NL_COMPONENT(LevelBounds) {
    r.field("m_closed", &LevelBounds::m_closed)
        .field("m_min", &LevelBounds::m_min)
        .field("m_max", &LevelBounds::m_max);
}

void LevelBounds::onBegin() {
    Camera* camera = activeCamera(engine());
    // A scene without a bounded camera (a test bench, the home) has no level to close.
    if (!camera || !camera->useBounds) return;
    m_min = camera->boundsMin;
    m_max = camera->boundsMax;
    // m_min and m_max are already stored here, so m_closed, not the rectangle, tells whether zones
    // exist.
    if (m_max.x <= m_min.x || m_max.y <= m_min.y) {
        Log::line("LevelBounds: the camera's bounds enclose nothing; the level is left open");
        return;
    }
    const float width = m_max.x - m_min.x;
    const float height = m_max.y - m_min.y + kZoneReach;
    // For a level from y 0 to 10, height is 70 and midY is 29; the side boxes, 76 tall, then span
    // y -9 to 67, well over the ceiling.
    const float midY = m_min.y - kZoneDepth + height / 2;
    AddZone("OutLeft", {m_min.x - kZoneDepth / 2, midY}, {kZoneDepth, height + kZoneDepth}, true);
    AddZone("OutRight", {m_max.x + kZoneDepth / 2, midY}, {kZoneDepth, height + kZoneDepth}, true);
    // The top face lies kBottomReach above the level's bottom, and the extra depth at both ends
    // closes the corners under the side zones.
    AddZone("OutBelow", {(m_min.x + m_max.x) / 2, m_min.y + kBottomReach - kZoneDepth / 2},
            {width + 2 * kZoneDepth, kZoneDepth}, true);
    AddZone("Ceiling", {(m_min.x + m_max.x) / 2, m_max.y + kZoneDepth / 2},
            {width + 2 * kZoneDepth, kZoneDepth}, false);
    m_closed = true;
}

bool LevelBounds::contains(Vec2 p) const {
    // The lower edge is the top of the bottom zone, so a point inside that zone counts as outside.
    return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y + kBottomReach && p.y <= m_max.y;
}

void LevelBounds::AddZone(const char* name, Vec2 centre, Vec2 size, bool lethal) {
    GameObject* root = engine().find("LevelBounds");
    if (!root) root = engine().createObject("LevelBounds");
    GameObject* zone = engine().createObject(name, root);
    // Lethal zones kill as the pit does; the ceiling is plain solid, no ground to stand on.
    if (lethal) zone->setTag("TriggerKill");
    zone->setPosition({centre, 0});
    auto* box = zone->addComponent<BoxCollider>();
    box->isTrigger = lethal;
    box->size = size;
    box->friction = 0;
    // Called last, after the trigger flag, size and friction have their final values.
    box->rebuild();
}

}  // namespace nl
