/*
 * Turns pointer events on one button into calls on the cat's movement. The event handlers keep two
 * flags and stop the run when the pointer leaves or lifts; onFrame reads the flags and does the
 * acting, so Left and Right repeat every frame while Special and Jump use up a press.
 */
#include "game/controls/pointer_listener.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/flow/game_manager.hpp"

namespace nl {

NL_COMPONENT(PointerListener) {
    r.field("action", &PointerListener::action)
        .field("Direction", &PointerListener::Direction, {"Left", "Right", "Special", "Jump"})
        .field("isPressed", &PointerListener::isPressed)
        .field("isInside", &PointerListener::isInside);
}

// The controls come as one prefab for every level; without a setting they drive the cat's own
// actions.
void PointerListener::onBegin() {
    if (action) return;
    if (GameObject* cat = engine().find("Player")) action = cat->getComponent<PlayerMovement>();
}

void PointerListener::onPress(const PointerEvent&) {
    isPressed = true;
    // Set here as well as on hover, because onFrame does nothing while isInside is false.
    isInside = true;
}

void PointerListener::onRelease(const PointerEvent&) {
    if (action) action->StopRunning();
    isPressed = false;
    isInside = false;
}

void PointerListener::onHoverEnter(const PointerEvent&) { isInside = true; }

void PointerListener::onHoverExit(const PointerEvent&) {
    if (action) action->StopRunning();
    isInside = false;
}

void PointerListener::onFrame() {
    GameManager* gm = engine().service<GameManager>();
    // The flags survive a skipped frame, so a run button still held when the pause ends acts
    // again.
    if ((gm && (gm->isLevelComplete || gm->isPaused)) || !isInside || !action) return;
    switch (Direction) {
        case eAction::Left:
            action->MoveLeft();
            break;
        case eAction::Right:
            action->MoveRight();
            break;
        case eAction::Special:
            if (isPressed) {
                action->Special();
                // Using up the press makes a held button act once, not every frame.
                isPressed = false;
            }
            break;
        case eAction::Jump:
            if (isPressed) {
                action->Jump();
                isPressed = false;
            }
            break;
    }
}

}  // namespace nl
