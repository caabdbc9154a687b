/*
 * Shows a hint window with an owl beside it and sets the game manager's pause flag until
 * ResumePlay undoes it all. One instance holds m_singleton and is kept across scene loads; callers
 * reach it through that pointer. DisplayDefaultHint remembers the owl and the highlight object so
 * that ResumePlay can remove the one and hide the other.
 */
#include "game/player/hint_system_canvas.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/game_manager.hpp"

namespace nl {

NL_COMPONENT(HintSystemCanvas) {
    r.field("m_defaultHintWindow", &HintSystemCanvas::m_defaultHintWindow)
        .field("m_owlTemplate", &HintSystemCanvas::m_owlTemplate)
        .field("m_owl", &HintSystemCanvas::m_owl)
        .field("m_highlightedObject", &HintSystemCanvas::m_highlightedObject)
        .method("ResumePlay", &HintSystemCanvas::ResumePlay);
}

namespace {
// Puts a UI control's centre at a point of the screen, whatever its anchors were.
void placeAt(GameObject& o, Vec2 screenPoint) {
    UiRect* r = o.getComponent<UiRect>();
    if (!r) return;
    Rect parent{0, 0, 0, 0};
    const Vec2 canvas = canvasSize(o.engine());
    parent = {0, 0, canvas.x, canvas.y};
    // The nearest ancestor with a UiRect is the frame of reference. Canvas is tested first, so a
    // canvas that has a UiRect too still counts as the full canvas size.
    for (GameObject* up = o.parent(); up; up = up->parent()) {
        if (up->getComponent<Canvas>()) break;
        if (auto* pr = up->getComponent<UiRect>()) {
            parent = pr->screenRect();
            break;
        }
    }
    // Joining the anchors takes away the stretched part of the size, so it is added back: anchors
    // 0 to 1 in a parent 800 wide with size -100 become a plain size of 700.
    const Vec2 span = {(r->anchorMax.x - r->anchorMin.x) * parent.w,
                       (r->anchorMax.y - r->anchorMin.y) * parent.h};
    r->anchorMin = r->anchorMax = {0, 0};
    r->size = r->size + span;
    r->pivot = {0.5f, 0.5f};
    r->offset = {screenPoint.x - parent.x, screenPoint.y - parent.y};
}

// A UI object's size on the screen (nothing for none).
Vec2 sizeOf(GameObject* o) {
    const UiRect* r = o ? o->getComponent<UiRect>() : nullptr;
    if (!r) return {};
    Rect on = r->screenRect();
    return {on.w, on.h};
}

Text* firstText(GameObject& o) { return o.getComponentInChildren<Text>(true); }
}  // namespace

void HintSystemCanvas::onCreate() { engine().keepAcrossLoads(&object()); }

void HintSystemCanvas::onBegin() {
    if (!m_singleton) {
        m_singleton = this;
    } else if (m_singleton != this) {
        // A later scene's copy removes itself, and the kept one stays in charge.
        engine().destroy(&object());
    }
}

void HintSystemCanvas::onDestroy() {
    // The check keeps a duplicate's destruction from clearing the pointer to the kept instance.
    if (m_singleton == this) m_singleton = nullptr;
}

void HintSystemCanvas::DisplayDefaultHint(const std::string& hintText, Vec3 messagePos,
                                          GameObject* objectToHighlight) {
    // Only remembered here; the caller has to switch it on.
    m_highlightedObject = objectToHighlight;
    if (m_defaultHintWindow) {
        if (Text* t = firstText(*m_defaultHintWindow)) t->text = hintText;
        m_defaultHintWindow->setActive(true);
    }
    if (!m_owlTemplate.empty()) {
        // The owl is the window's sibling, not its child, so hiding the window does not hide it
        // and ResumePlay destroys it separately.
        GameObject* parent = m_defaultHintWindow ? m_defaultHintWindow->parent() : &object();
        m_owl = engine().instantiate(m_owlTemplate, parent);
        if (m_owl) {
            m_owl->setLocalRotation(0);
            const Vec2 window = sizeOf(m_defaultHintWindow.get());
            const Vec2 owl = sizeOf(m_owl.get());
            // For a window 400 wide centred at x 500 and an owl 100 wide, the owl's centre is 266:
            // its right edge at 316 overlaps the window's left edge at 300 by 16. The y term lines
            // up their bottom edges.
            const Vec2 owlAt{messagePos.x - window.x / 2 - owl.x / 2 + kOwlOverlap,
                             messagePos.y + window.y / 2 - owl.y / 2};
            placeAt(*m_owl, owlAt);
        }
    }
    if (m_defaultHintWindow) placeAt(*m_defaultHintWindow, messagePos.xy());
    if (GameManager* gm = GameManager::Instance()) gm->isPaused = true;
}

void HintSystemCanvas::ResumePlay() {
    if (m_defaultHintWindow) m_defaultHintWindow->setActive(false);
    if (m_owl) engine().destroy(m_owl);
    m_owl = nullptr;
    if (m_highlightedObject) m_highlightedObject->setActive(false);
    if (GameManager* gm = GameManager::Instance()) gm->isPaused = false;
}

}  // namespace nl
