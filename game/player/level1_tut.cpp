/*
 * Shows two tutorial hints through the shared hint canvas: one as soon as the level begins, the
 * other at the first zone entry after that. Markers in the save store record which have been
 * shown.
 */
#include "game/player/level1_tut.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"
#include "game/player/hint_system_canvas.hpp"

namespace nl {

NL_COMPONENT(Level1Tut) {
    r.field("m_arrowMove", &Level1Tut::m_arrowMove)
        .field("m_arrowJumpSlide", &Level1Tut::m_arrowJumpSlide)
        .field("m_messagePositionMove", &Level1Tut::m_messagePositionMove)
        .field("m_messagePositionJumpSlide", &Level1Tut::m_messagePositionJumpSlide);
}

namespace {
// The centre of a UI rectangle on the screen.
Vec3 positionOf(const Ref<GameObject>& o) {
    if (!o) return {};
    // The centre in screen units is what DisplayDefaultHint expects for a message position.
    if (const UiRect* r = o->getComponent<UiRect>()) return Vec3(r->screenRect().centre());
    return o->position();
}

void showHint(const char* text, const Ref<GameObject>& where, const Ref<GameObject>& arrow) {
    // Switched on here because the canvas only stores the arrow, to hide it again in ResumePlay.
    if (arrow) arrow->setActive(true);
    if (HintSystemCanvas* hints = HintSystemCanvas::m_singleton)
        hints->DisplayDefaultHint(text, positionOf(where), arrow);
}
}  // namespace

void Level1Tut::onBegin() {
    SaveStore& store = engine().store();
    // Markers from an earlier run are removed first; a leftover one would keep onZoneEnter from
    // showing its hint.
    store.remove(keys::kLevel1TutStartTriggered);
    store.remove(keys::kLevel1TutJumpSlideTriggered);
    showHint(kMoveHint, m_messagePositionMove, m_arrowMove);
    store.setString(keys::kLevel1TutStartTriggered, "");
}

void Level1Tut::onZoneEnter(const Collision&) {
    SaveStore& store = engine().store();
    if (store.has(keys::kLevel1TutJumpSlideTriggered)) return;
    showHint(kJumpSlideHint, m_messagePositionJumpSlide, m_arrowJumpSlide);
    store.setString(keys::kLevel1TutJumpSlideTriggered, "");
}

}  // namespace nl
