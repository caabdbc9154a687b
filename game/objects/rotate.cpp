#include "game/objects/rotate.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"

namespace nl {

NL_COMPONENT(Rotate) {
    r.field("m_rotateSpeed", &Rotate::m_rotateSpeed).field("m_rotation", &Rotate::m_rotation);
}

void Rotate::onBegin() { m_rotation = {0, 0, -m_rotateSpeed}; }

// Only the turn about the axis out of the screen shows in a 2D world.
void Rotate::onFrame() { object().setLocalRotation(object().localRotation() + m_rotation.z); }

}  // namespace nl
