// The UI components: their reflected fields, the anchored layout and the button.
#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

// Registers the UI components' fields by name and works out which canvas layer an object belongs
// to and where its rectangle lies. uiLayers gathers the shown canvases in drawing order, while
// screenRect climbs the parents and passes each rectangle down through rectIn. Layout is computed
// afresh on each call, so a changed anchor or parent shows at the next query. Button keeps the
// finger that holds it, and Click runs its callbacks.
NL_COMPONENT(Canvas) { r.field("sortOrder", &Canvas::sortOrder); }

// Only enabled canvases count, on both sides: a disabled outer one is passed over and the climb
// goes on to the next ancestor.
bool isOwnLayer(const GameObject& o) {
    const Canvas* c = o.getComponent<Canvas>();
    if (!c || !c->enabled()) return false;
    for (const GameObject* up = o.parent(); up; up = up->parent())
        if (const Canvas* outer = up->getComponent<Canvas>(); outer && outer->enabled())
            return true;
    return false;
}

bool isCanvasRoot(const GameObject& o) {
    const Canvas* c = o.getComponent<Canvas>();
    return c && !isOwnLayer(o);
}

namespace {
// Parents are added before their children, which gives the tree order. An inactive object drops
// its whole subtree, but a disabled Canvas drops only itself.
void collectLayers(GameObject& o, std::vector<GameObject*>& out) {
    if (o.isDestroyed() || !o.activeInHierarchy()) return;
    if (const Canvas* c = o.getComponent<Canvas>(); c && c->enabled()) out.push_back(&o);
    for (auto& ch : o.children()) collectLayers(*ch, out);
}
}  // namespace

std::vector<GameObject*> uiLayers(Engine& engine) {
    std::vector<GameObject*> out;
    for (GameObject* root : engine.roots())
        if (root) collectLayers(*root, out);
    // The sort must be stable: equal sortOrders keep tree order, and UiSystem::hitAt relies on the
    // later one being on top.
    std::stable_sort(out.begin(), out.end(), [](GameObject* a, GameObject* b) {
        return a->getComponent<Canvas>()->sortOrder < b->getComponent<Canvas>()->sortOrder;
    });
    return out;
}

NL_COMPONENT(UiRect) {
    r.field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("offset", &UiRect::offset)
        .field("size", &UiRect::size)
        .field("raycastTarget", &UiRect::raycastTarget)
        .field("safeArea", &UiRect::safeArea);
}

NL_COMPONENT(Text) {
    r.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("align", &Text::align, {"Left", "Center", "Right"})
        .field("bold", &Text::bold)
        .field("outline", &Text::outline);
}

NL_COMPONENT(Image) {
    r.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("fillAmount", &Image::fillAmount)
        .field("fillMethod", &Image::fillMethod, {"None", "Horizontal", "Vertical", "Radial"})
        .field("preserveAspect", &Image::preserveAspect)
        .field("cover", &Image::cover)
        .field("sortingLayer", &Image::sortingLayer);
}

NL_COMPONENT(Button) {
    r.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("pressedSprite", &Button::pressedSprite)
        .field("disabledSprite", &Button::disabledSprite);
    r.method("Click", &Button::Click);
}

Rect UiRect::rectIn(const Rect& parent) const {
    Vec2 lo{parent.x + anchorMin.x * parent.w, parent.y + anchorMin.y * parent.h};
    Vec2 hi{parent.x + anchorMax.x * parent.w, parent.y + anchorMax.y * parent.h};
    // With anchors 0 to 1 across a 1280 wide parent, size.x = -160 gives 1120; a centred pivot
    // then puts the left edge at 80.
    float w = hi.x - lo.x + size.x;
    float h = hi.y - lo.y + size.y;
    // The pivot sits at the anchors' point that matches it, moved by the offset.
    Vec2 at{lo.x + (hi.x - lo.x) * pivot.x + offset.x, lo.y + (hi.y - lo.y) * pivot.y + offset.y};
    return {at.x - pivot.x * w, at.y - pivot.y * h, w, h};
}

Rect UiRect::screenRect() const {
    Vec2 canvas = canvasSize(engine());
    Rect whole{0, 0, canvas.x, canvas.y};
    if (isCanvasRoot(object())) return whole;
    if (safeArea) return rectIn(nl::safeArea(engine()));
    // The nearest ancestor with a UiRect resolves its own place first, recursively. A root canvas
    // without one ends the climb, leaving the whole canvas as parent.
    for (GameObject* up = object().parent(); up; up = up->parent()) {
        if (auto* r = up->getComponent<UiRect>()) return rectIn(r->screenRect());
        if (isCanvasRoot(*up)) break;
    }
    return rectIn(whole);
}

void Button::onPress(const PointerEvent& e) {
    // A later press by another finger takes the button over, and the first finger's release then
    // changes nothing.
    if (interactable) m_pressedBy = e.finger;
}

void Button::onRelease(const PointerEvent& e) {
    if (m_pressedBy == e.finger) m_pressedBy = -1;
}

// A button hidden while held must not stay drawn as pressed when it shows again.
void Button::onDisable() { m_pressedBy = -1; }

void Button::Click() {
    if (!interactable) return;
    // A copy: a callback may change this button's list (or destroy the button) while it runs.
    std::vector<Callback> callbacks = onClick;
    // interactable was tested once above, so a callback that turns it off does not stop the
    // remaining ones.
    for (const Callback& cb : callbacks) engine().invoke(cb);
}

}  // namespace nl
