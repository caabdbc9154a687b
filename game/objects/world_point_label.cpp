/*
 * Pins a UI control to its object's projected world position each late frame.
 */
#include "game/objects/world_point_label.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

NL_COMPONENT(WorldPointLabel) {}

void WorldPointLabel::onLateFrame() {
    UiRect* rect = object().getComponent<UiRect>();
    Camera* camera = activeCamera(engine());
    if (!rect || !camera) return;
    // Joined anchors at zero make the offset count from one fixed corner.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->offset = camera->worldToScreen(object().position().xy());
}

}  // namespace nl
