#include "game/guide/hint_system_canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/game_manager.hpp"

namespace nl {

NL_COMPONENT(HintSystemCanvas) {
    r.field("m_defaultHintWindow", &HintSystemCanvas::m_defaultHintWindow)
        .field("m_owlTemplate", &HintSystemCanvas::m_owlTemplate)
        .field("m_owl", &HintSystemCanvas::m_owl)
        .field("m_highlightedObject", &HintSystemCanvas::m_highlightedObject)
        .method("ResumePlay", &HintSystemCanvas::ResumePlay);
    r.keptService();
}

namespace {
// Puts a UI control's centre at a point of the screen, whatever its anchors were.
void placeAt(GameObject& o, Vec2 screenPoint) {
    UiRect* r = o.getComponent<UiRect>();
    if (!r) return;
    Rect parent{0, 0, 0, 0};
    const Vec2 canvas = canvasSize(o.engine());
    parent = {0, 0, canvas.x, canvas.y};
    for (GameObject* up = o.parent(); up; up = up->parent()) {
        if (up->getComponent<Canvas>()) break;
        if (auto* pr = up->getComponent<UiRect>()) {
            parent = pr->screenRect();
            break;
        }
    }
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

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The smallest shift that takes `box` clear of `keepOff` (by `gap`) while it stays on `screen`:
// up, down, left or right, whichever moves it least; none when it is already clear or no way
// fits.
Vec2 shiftClear(const Rect& box, const Rect& keepOff, const Rect& screen, float gap) {
    const Rect grown{keepOff.x - gap, keepOff.y - gap, keepOff.w + 2 * gap, keepOff.h + 2 * gap};
    if (!overlaps(box, grown)) return {};
    const Vec2 moves[] = {{0, grown.y - (box.y + box.h)},
                          {0, grown.y + grown.h - box.y},
                          {grown.x - (box.x + box.w), 0},
                          {grown.x + grown.w - box.x, 0}};
    Vec2 best{};
    float bestLength = -1;
    for (Vec2 m : moves) {
        const Rect moved{box.x + m.x, box.y + m.y, box.w, box.h};
        if (moved.x < screen.x || moved.y < screen.y || moved.x + moved.w > screen.x + screen.w ||
            moved.y + moved.h > screen.y + screen.h)
            continue;
        const float length = std::fabs(m.x) + std::fabs(m.y);
        if (bestLength < 0 || length < bestLength) best = m, bestLength = length;
    }
    return best;
}
}  // namespace

Text* firstText(GameObject& o) { return o.getComponentInChildren<Text>(true); }

std::optional<Rect> HintSystemCanvas::CatOnScreen(Engine& engine) {
    GameObject* cat = engine.find("Player");
    Camera* camera = activeCamera(engine);
    if (!cat || !camera) return std::nullopt;
    // Where the view comes to rest on the held cat: the hint is read there, not mid-glide.
    const Vec2 at = cat->position().xy();
    const Vec2 centre =
        camera->target
            ? camera->clampToBounds(camera->target->position().xy() + camera->followOffset)
            : camera->object().position().xy();
    const Vec2 canvas = canvasSize(engine);
    const float unit = canvas.y / camera->viewSize().y;
    auto toScreen = [&](Vec2 w) {
        return Vec2{canvas.x * 0.5f + (w.x - centre.x) * unit,
                    canvas.y * 0.5f - (w.y - centre.y) * unit};
    };
    const Vec2 topLeft = toScreen({at.x - kCatHalfWidth, at.y + kCatTop});
    const Vec2 bottomRight = toScreen({at.x + kCatHalfWidth, at.y + kCatBottom});
    return Rect{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

bool HintSystemCanvas::IsShowing() const {
    return m_defaultHintWindow && m_defaultHintWindow->activeSelf();
}

void HintSystemCanvas::SetHintText(const std::string& hintText) {
    if (m_defaultHintWindow)
        if (Text* t = firstText(*m_defaultHintWindow)) t->text = hintText;
}

void HintSystemCanvas::onFrame() {
    if (!IsShowing()) return;
    // The jump key, Enter, Escape or the pad's A close a hint as its X does; the press is
    // spent on it, so the cat does not also jump.
    Input& in = engine().input();
    constexpr Key kKeys[] = {Key::Space, Key::W, Key::Up, Key::Enter, Key::Escape};
    bool close = in.pressed(PadButton::A);
    for (Key k : kKeys) close = close || in.pressed(k);
    if (!close) return;
    for (Key k : kKeys) in.consume(k);
    in.consume(PadButton::A);
    ResumePlay();
}

void HintSystemCanvas::DisplayDefaultHint(const std::string& hintText, Vec3 messagePos,
                                          GameObject* objectToHighlight) {
    m_highlightedObject = objectToHighlight;
    if (m_defaultHintWindow) {
        if (Text* t = firstText(*m_defaultHintWindow)) t->text = hintText;
        m_defaultHintWindow->setActive(true);
    }
    if (!m_owlTemplate.empty()) {
        GameObject* parent = m_defaultHintWindow ? m_defaultHintWindow->parent() : &object();
        m_owl = engine().instantiate(m_owlTemplate, parent);
        if (m_owl) m_owl->setLocalRotation(0);
    }
    const Vec2 window = sizeOf(m_defaultHintWindow.get());
    const Vec2 owl = sizeOf(m_owl.get());
    // The window and its owl stand clear of the cat, whatever the screen's shape puts under the
    // place the level gave them.
    if (auto cat = CatOnScreen(engine())) {
        const float left = owl.x > 0 ? owl.x - kOwlOverlap : 0;
        const Rect box{messagePos.x - window.x / 2 - left, messagePos.y - window.y / 2,
                       window.x + left, std::max(window.y, owl.y)};
        const Vec2 canvas = canvasSize(engine());
        const Rect screen{kScreenMargin, kScreenMargin, canvas.x - 2 * kScreenMargin,
                          canvas.y - 2 * kScreenMargin};
        const Vec2 shift = shiftClear(box, *cat, screen, kCatGap);
        messagePos.x += shift.x;
        messagePos.y += shift.y;
    }
    if (m_owl) {
        const Vec2 owlAt{messagePos.x - window.x / 2 - owl.x / 2 + kOwlOverlap,
                         messagePos.y + window.y / 2 - owl.y / 2};
        placeAt(*m_owl, owlAt);
    }
    if (m_defaultHintWindow) placeAt(*m_defaultHintWindow, messagePos.xy());
    if (GameManager* gm = engine().service<GameManager>()) gm->isPaused = true;
}

void HintSystemCanvas::ResumePlay() {
    if (m_defaultHintWindow) m_defaultHintWindow->setActive(false);
    if (m_owl) engine().destroy(m_owl);
    m_owl = nullptr;
    if (m_highlightedObject) m_highlightedObject->setActive(false);
    if (GameManager* gm = engine().service<GameManager>()) gm->isPaused = false;
}

}  // namespace nl
