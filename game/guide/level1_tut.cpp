/*
 * Shows two tutorial hints through the shared HintSystemCanvas and keeps their wording in step
 * with the input device. onBegin clears both store keys and opens the movement hint; onZoneEnter
 * opens the jump and slide hint unless its key is already present. Both go through Show, which
 * records the device, the pad layout and the open hint, and onFrame compares against that record
 * to decide when the words need rewriting.
 */
#include "game/guide/level1_tut.hpp"

#include <optional>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"
#include "game/guide/hint_system_canvas.hpp"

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
    // Without a target the hint goes to the zero position. A UI rectangle gives its centre on the
    // screen, the form DisplayDefaultHint expects, while an object without one gives its plain
    // position.
    if (!o) return {};
    if (const UiRect* r = o->getComponent<UiRect>()) return Vec3(r->screenRect().centre());
    return o->position();
}

// The pad's face buttons by place (left, bottom) as each make labels them.
struct PadLabels {
    const char* slide;
    const char* jump;
};
// Xbox leaves the switch and shares the final return, so an unlisted layout would read X and A
// too. For Nintendo the pair is Y and B, giving "Press Y to slide and B to jump!".
PadLabels labels(PadLayout layout) {
    switch (layout) {
        case PadLayout::PlayStation:
            return {"Square", "Cross"};
        case PadLayout::Nintendo:
            return {"Y", "B"};
        case PadLayout::Xbox:
            break;
    }
    return {"X", "A"};
}
}  // namespace

std::string Level1Tut::Words(Hint hint, Device device, PadLayout layout) {
    // On touch the arrow points at the on-screen buttons; they are named by what they do, as
    // "left" would read like the run-left button.
    switch (device) {
        case Device::Touch:
            return hint == Hint::Move ? "Press these buttons to move left and right."
                                      : "Press the slide button to slide and the jump button "
                                        "to jump!";
        case Device::Keyboard:
            return hint == Hint::Move ? "Press A and D or the arrow keys to move left and right."
                                      : "Press S or Down to slide and Space, W or Up to jump!";
        case Device::Pad: {
            if (hint == Hint::Move) return "Push the stick or the d-pad to move left and right.";
            const PadLabels l = labels(layout);
            return std::string("Press ") + l.slide + " to slide and " + l.jump + " to jump!";
        }
    }
    return {};
}

void Level1Tut::Show(Hint hint, const Ref<GameObject>& where, const Ref<GameObject>& arrow) {
    const Input& in = engine().input();
    m_device = in.device();
    m_layout = in.padLayout();
    if (arrow) arrow->setActive(true);
    // m_open is set only once a window has been asked for, so onFrame has nothing to follow when
    // the service is absent.
    if (HintSystemCanvas* hints = engine().service<HintSystemCanvas>()) {
        hints->DisplayDefaultHint(Words(hint, m_device, m_layout), positionOf(where), arrow);
        m_open = hint;
    }
}

void Level1Tut::onBegin() {
    SaveStore& store = engine().store();
    // The keys last only for one run of the level: were the second one left in the store,
    // onZoneEnter would return early and its hint would not show again.
    store.remove(keys::kLevel1TutStartTriggered);
    store.remove(keys::kLevel1TutJumpSlideTriggered);
    Show(Hint::Move, m_messagePositionMove, m_arrowMove);
    store.setString(keys::kLevel1TutStartTriggered, "");
}

void Level1Tut::onFrame() {
    if (!m_open) return;
    HintSystemCanvas* hints = engine().service<HintSystemCanvas>();
    // Once the window is closed the hint is forgotten, so a later hint in the same kept window
    // does not get this one's words.
    if (!hints || !hints->IsShowing()) {
        m_open.reset();
        return;
    }
    const Input& in = engine().input();
    // The layout matters only while a pad is in hand; on touch or keyboard a change of layout
    // leaves the words alone.
    if (in.device() == m_device && (m_device != Device::Pad || in.padLayout() == m_layout)) return;
    m_device = in.device();
    m_layout = in.padLayout();
    hints->SetHintText(Words(*m_open, m_device, m_layout));
}

void Level1Tut::onZoneEnter(const Collision&) {
    SaveStore& store = engine().store();
    if (store.has(keys::kLevel1TutJumpSlideTriggered)) return;
    Show(Hint::JumpSlide, m_messagePositionJumpSlide, m_arrowJumpSlide);
    store.setString(keys::kLevel1TutJumpSlideTriggered, "");
}

}  // namespace nl
