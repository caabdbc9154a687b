#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/player/level_exit.hpp"

namespace nl {

class Animator;
class DoorSwitch;
class Player;

// A door that follows the level's switch: open while the switch is on and the cat alive. In a
// level without a switch it stands open from the start. The exit door's isActive lets the cat
// finish the level.
class Door : public Component, public LevelExit {
  public:
    bool exitOpen() const override { return isActive; }
    void onBegin() override;
    void onFrame() override;

    void StartDoorOpen();
    void StartDoorClosed();
    void HandleDoor();
    void OpenDoor();
    void CloseDoor();

    Ref<DoorSwitch> doorSwitch;
    bool isActive = true;  // open, and the exit usable

  private:
    bool switchExists();

    uint64_t m_switchLookedUpAt = 0;  // the scene tree the answer below was found in
    bool m_switchExists = false;
    Ref<GameObject> m_switchObject;  // the shown "DoorSwitch" found last
    Ref<Player> player;
    Ref<Animator> animator;
};

}  // namespace nl
