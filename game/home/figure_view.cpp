/*
 * Copies the object's transform position into its UI rectangle as an offset from the parent's
 * centre.
 */
#include "game/home/figure_view.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

NL_COMPONENT(FigureView) { r.field("pixelsPerUnit", &FigureView::pixelsPerUnit); }

void FigureView::place() {
    UiRect* rect = object().getComponent<UiRect>();
    if (!rect) return;
    const Vec3 p = object().position();
    rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
    // The y sign flips: at 64 pixels per unit, (1, 2) becomes (64, -128).
    rect->offset = {p.x * pixelsPerUnit, -p.y * pixelsPerUnit};
}

}  // namespace nl
