/*
 * Runs the spikes as a small state machine: zone callbacks and outside calls set them off, and
 * onFrame carries the cycle on from there. For hidden spikes the trigger aims the mover outward,
 * the next onFrame asks for the move, and once resetTimer has run out and the mover is at rest
 * they are sent back. Reaching startPosition re-arms them. Fixed spikes pass through the same
 * states without moving. Knockback on contact is separate and does not look at the state.
 */
#include "game/objects/spikes.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/physics.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/objects/move_object.hpp"
#include "game/objects/trap_knockback.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(Spikes) {
    r.field("isHidden", &Spikes::isHidden)
        .field("moveSpeed", &Spikes::moveSpeed)
        .field("moveHorizontal", &Spikes::moveHorizontal)
        .field("moveVertical", &Spikes::moveVertical)
        .field("sfxSpikesTrigger", &Spikes::sfxSpikesTrigger)
        .field("sfxSpikesMoving", &Spikes::sfxSpikesMoving)
        .field("resetTimer", &Spikes::resetTimer)
        .flag("isActive", &Spikes::CycleUnderWay, &Spikes::SetCycleUnderWay)
        .flag("isActivated", &Spikes::Triggered, &Spikes::SetTriggered)
        .field("startPosition", &Spikes::startPosition)
        .method("ActivateHiddenSpikes", &Spikes::ActivateHiddenSpikes);
}

// An event that does not fit the state leaves it unchanged. Home counts only from Cycling, so Act
// has to come first; Force restarts even a cycle under way, while Cat works from Idle alone.
Spikes::State Spikes::Next(State s, Event e) {
    switch (e) {
        case Event::Cat:
            return s == State::Idle ? State::Triggered : s;
        case Event::Force:
            return State::Triggered;
        case Event::Act:
            return s == State::Triggered ? State::Cycling : s;
        case Event::Home:
            return s == State::Cycling ? State::Idle : s;
    }
    return s;
}

// A scene or a copy sets the flags one at a time; each keeps the other as it stands.
void Spikes::SetCycleUnderWay(bool on) {
    m_state = !on ? State::Idle : Triggered() ? State::Triggered : State::Cycling;
}
// Ignored while Idle, so the order matters: isActive first gives Cycling, then isActivated gives
// Triggered.
void Spikes::SetTriggered(bool on) {
    if (CycleUnderWay()) m_state = on ? State::Triggered : State::Cycling;
}

void Spikes::onBegin() {
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    audioManager = engine().service<AudioManager>();
    resetTimer = maxResetTimer;
    if (!isHidden) return;
    // This must be recorded before the first move, because onFrame later compares against it to
    // tell whether the spikes are home.
    startPosition = object().localPosition();
    moveObject = object().getComponent<MoveObject>();
    if (moveObject) moveObject->Aim(moveSpeed, {moveHorizontal, moveVertical});
}

bool Spikes::CatCanTrigger(const Collision& c) const {
    return c.other->compareTag("Player") && player && !player->isDead && m_state == State::Idle;
}

void Spikes::onZoneEnter(const Collision& c) {
    if (!CatCanTrigger(c)) return;
    if (!isHidden) {
        if (auto* own = object().getComponent<Collider>()) own->setEnabled(true);
        Go(Event::Cat);
        return;
    }
    if (moveObject && !moveObject->isObjectMoving()) ActivateHiddenSpikes();
}

// For hidden spikes doneMoving is false until the mover has finished a first move, so a cat merely
// staying in the zone cannot set them off before then; entering it can.
void Spikes::onZoneStay(const Collision& c) {
    if (!CatCanTrigger(c)) return;
    if (!isHidden) {
        onZoneEnter(c);
        return;
    }
    // A cat waiting in the zone fires them again only once they are fully back.
    if (moveObject && !moveObject->isObjectMoving() && moveObject->doneMoving)
        ActivateHiddenSpikes();
}

void Spikes::ActivateHiddenSpikes() {
    // The last sink-back left the mover with a sixth of the speed and negated distances, so both
    // are set afresh before each pop-out.
    if (moveObject) moveObject->Aim(moveSpeed, {moveHorizontal, moveVertical});
    if (auto* own = object().getComponent<Collider>()) own->setEnabled(true);
    Go(Event::Force);
    PlayOnce(sfxSpikesTrigger);
}

void Spikes::onFrame() {
    if (!isHidden) {
        if (m_state == State::Triggered) {
            // Repeated here for a trigger that came through the isActivated flag, which does not
            // touch the collider.
            if (auto* own = object().getComponent<Collider>()) own->setEnabled(true);
            Go(Event::Act);
            Go(Event::Home);
        }
        return;
    }
    if (m_state == State::Idle) return;
    // The countdown starts with the pop-out, not with its end. With a distance of 2 at speed 8 the
    // spikes are out after 0.25 s, hold for about 1 s of the 1.25, then take 1.5 s to sink back.
    resetTimer -= time().deltaTime();
    if (m_state == State::Triggered) {
        if (moveObject) moveObject->Move();
        Go(Event::Act);
    }
    if (resetTimer > 0) return;
    // Adding a distance and taking it away again can leave a rounding difference, so an exact
    // comparison might never find the spikes home.
    const bool home = approxEqual(object().localPosition(), startPosition);
    if (moveObject && !moveObject->isObjectMoving() && !home) {
        // A sink-back already asked for is not asked again (and not heard twice) while the mover
        // has yet to pick it up.
        if (moveObject->startMoving) return;
        moveObject->MoveBy(moveSpeed / kSinkSlowdown, {-moveHorizontal, -moveVertical});
        PlayOnce(sfxSpikesMoving);
        return;
    }
    // The timer is refilled only here, so it stays at or below zero during the whole sink-back and
    // the next cycle gets its full hold.
    if (home) {
        Go(Event::Home);
        resetTimer = maxResetTimer;
    }
}

// The spikes hit on the way out, while holding and while sinking back, and the collider stays on
// after a hit.
void Spikes::onContactEnter(const Collision& c) {
    if (!c.other->compareTag("Player") || !player) return;
    if (lastKnockFrame == engine().frameCount()) return;
    lastKnockFrame = engine().frameCount();
    TrapKnockback(object(), *player);
}

void Spikes::PlayOnce(const std::string& clip) {
    if (audioManager && !clip.empty()) audioManager->PlayOnce(clip);
}

}  // namespace nl
