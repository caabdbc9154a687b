#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/player/player_movement.hpp"

namespace nl {

// One on-screen control button. A run button acts every frame while a pointer is on it (so a
// thumb slid from one run button to the other turns at once, and a hovering mouse runs); a jump
// or special button acts once per press.
class PointerListener : public Component {
  public:
    void onBegin() override;
    void onFrame() override;
    void onPress(const PointerEvent& e) override;
    void onRelease(const PointerEvent& e) override;
    void onHoverEnter(const PointerEvent& e) override;
    void onHoverExit(const PointerEvent& e) override;

    Ref<PlayerMovement> action;
    eAction Direction = eAction::Left;

    bool isPressed = false;  // a press not yet consumed
    bool isInside = false;   // a pointer is on the button
};

}  // namespace nl
