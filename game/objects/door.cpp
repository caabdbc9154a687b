#include "game/objects/door.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/render.hpp"
#include "game/objects/door_switch.hpp"
#include "game/player/player.hpp"

namespace nl {

namespace {
// Shows a state at its end at once (the animator has no call for that yet, so it is set
// directly; a state's time far beyond its length holds its last frame).
void jumpToEnd(Animator& animator, const char* state) {
    animator.m_state = state;
    animator.m_stateTime = 1e6f;
}
}  // namespace

NL_COMPONENT(Door) {
    r.field("doorSwitch", &Door::doorSwitch)
        .field("isActive", &Door::isActive)
        .method("OpenDoor", &Door::OpenDoor)
        .method("CloseDoor", &Door::CloseDoor);
}

void Door::onBegin() {
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    animator = object().getComponent<Animator>();
    if (animator) {
        animator->SetBool("isDoorOpening", false);
        animator->SetBool("isDoorClosing", false);
    }
    if (!engine().find("DoorSwitch")) {
        StartDoorOpen();
        return;
    }
    if (GameObject* s = engine().find("DoorSwitch/Switches"))
        doorSwitch = s->getComponent<DoorSwitch>();
    StartDoorClosed();
}

void Door::onFrame() {
    // Looked up every frame: a level may lose its switch, and the door then stays as it is.
    if (switchExists()) HandleDoor();
}

// The answer stands while the scene tree does (no object made, freed, shown, hidden, renamed);
// after a change, the switch found last answers as long as it stands shown under its name, and
// only otherwise is the scene searched (a coin taken changes the tree too).
bool Door::switchExists() {
    uint64_t tree = engine().treeVersion();
    if (tree != m_switchLookedUpAt) {
        m_switchLookedUpAt = tree;
        GameObject* s = m_switchObject.get();
        if (!s || s->isDestroyed() || !s->activeInHierarchy() || s->name() != "DoorSwitch")
            m_switchObject = s = engine().find("DoorSwitch");
        m_switchExists = s != nullptr;
    }
    return m_switchExists;
}

void Door::StartDoorOpen() {
    isActive = true;
    if (animator) jumpToEnd(*animator, "door_open");
}

void Door::StartDoorClosed() {
    isActive = false;
    if (animator) jumpToEnd(*animator, "door_close");
}

void Door::HandleDoor() {
    if (doorSwitch && doorSwitch->isActive && !(player && player->isDead)) {
        isActive = true;
        OpenDoor();
    } else {
        isActive = false;
        CloseDoor();
    }
}

void Door::OpenDoor() {
    if (!animator) return;
    animator->SetBool("isDoorOpening", true);
    animator->SetBool("isDoorClosing", false);
}

void Door::CloseDoor() {
    if (!animator) return;
    animator->SetBool("isDoorOpening", false);
    animator->SetBool("isDoorClosing", true);
}

}  // namespace nl
