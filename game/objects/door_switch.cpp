/*
 * Keeps the on/off state that the level's door polls, and shows it by swapping two pictures. The
 * zone callbacks write the cat's reach into flags on the player; onFrame turns these and a press
 * into isActive and runs the countdown of a timed switch. Both ways off in onFrame go through
 * DeactivateSwitch, so pictures, timer and ticking return to rest together.
 */
#include "game/objects/door_switch.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/parts.hpp"
#include "engine/input/input.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(DoorSwitch) {
    r.field("onSwitch", &DoorSwitch::onSwitch)
        .field("offSwitch", &DoorSwitch::offSwitch)
        .field("isTimedSwitch", &DoorSwitch::isTimedSwitch)
        .field("isActive", &DoorSwitch::isActive)
        .field("maxDeactivateTimer", &DoorSwitch::maxDeactivateTimer)
        .field("sfxTicking", &DoorSwitch::sfxTicking)
        .field("isTicking", &DoorSwitch::isTicking)
        .field("deactivateTimer", &DoorSwitch::deactivateTimer)
        .method("DeactivateSwitch", &DoorSwitch::DeactivateSwitch);
}

void DoorSwitch::onBegin() {
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    onSwitch = needPart(object(), "DoorSwitch", "On");
    offSwitch = needPart(object(), "DoorSwitch", "Off");
    // The time alone decides whether the switch is timed: an isTimedSwitch set in the scene is
    // overwritten here.
    if (maxDeactivateTimer != 0) {
        deactivateTimer = maxDeactivateTimer;
        isTimedSwitch = true;
        audioManager = engine().service<AudioManager>();
    } else {
        isTimedSwitch = false;
    }
}

void DoorSwitch::onFrame() {
    HandleSwitch();
    if (isActive) {
        if (onSwitch) onSwitch->setActive(true);
        if (offSwitch) offSwitch->setActive(false);
        if (isTimedSwitch) {
            if (!isTicking) {
                if (audioManager) audioManager->PlayLoop(sfxTicking);
                isTicking = true;
            }
            // Pressing again while the switch is on does not lengthen the time, as HandleSwitch
            // leaves the timer alone: with 5 s set, it goes off 5 s after the first press.
            deactivateTimer -= time().deltaTime();
            if (deactivateTimer <= 0) DeactivateSwitch();
        }
    }
    // Checked last, so a dead cat wins over a press in the same frame.
    if (player && player->isDead) DeactivateSwitch();
}

void DoorSwitch::HandleSwitch() {
    if (!player || !player->isNearSwitch) return;
    if (engine().input().pressed(Key::E) || engine().input().pressed(PadButton::Y) ||
        player->isActivatingSwitch)
        isActive = true;
}

void DoorSwitch::DeactivateSwitch() {
    if (offSwitch) offSwitch->setActive(true);
    if (onSwitch) onSwitch->setActive(false);
    isActive = false;
    deactivateTimer = maxDeactivateTimer;
    if (isTimedSwitch) {
        // The looping effect player is the audio manager's last one, the one PlayLoop uses.
        if (audioManager && static_cast<int>(audioManager->sfx.size()) > AudioManager::kLoopSource)
            if (AudioPlayer* loop = audioManager->sfx[AudioManager::kLoopSource]) loop->Stop();
        isTicking = false;
    }
}

void DoorSwitch::onZoneEnter(const Collision& c) {
    if (player && c.other->compareTag("Player")) player->isNearSwitch = true;
}

void DoorSwitch::onZoneStay(const Collision& c) {
    if (player && c.other->compareTag("Player")) player->isNearSwitch = true;
}

void DoorSwitch::onZoneExit(const Collision& c) {
    if (!player || !c.other->compareTag("Player")) return;
    // An activation request left standing could throw the switch on the next entry without a new
    // press.
    player->isNearSwitch = false;
    player->isActivatingSwitch = false;
}

}  // namespace nl
