/*
 * Drives a trap through a cycle of trigger, fall, catch and slide home, with Next deciding what
 * each event may change. The zone callbacks only request a fall; onFrame carries it out, then
 * compares the position with the start to tell when the spikes have left and when they are home.
 * Catch moves them above the start and leaves the way back to the MoveObject.
 */
#include "game/objects/falling_spikes.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/physics.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/objects/move_object.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(FallingSpikes) {
    r.field("moveSpeed", &FallingSpikes::moveSpeed)
        .flag("isActivated", &FallingSpikes::CycleUnderWay, &FallingSpikes::SetCycleUnderWay)
        .field("sfxSpikesFalling", &FallingSpikes::sfxSpikesFalling)
        .field("sfxSpikesMoving", &FallingSpikes::sfxSpikesMoving)
        .field("moveVertical", &FallingSpikes::moveVertical)
        .flag("isActive", &FallingSpikes::ReleaseDue, &FallingSpikes::SetReleaseDue)
        .flag("hasLeftStart", &FallingSpikes::HasLeftStart, &FallingSpikes::SetHasLeftStart)
        .field("startPosition", &FallingSpikes::startPosition)
        .field("resetPosition", &FallingSpikes::resetPosition)
        .method("Fall", &FallingSpikes::Fall)
        .method("Reset", &FallingSpikes::Reset);
}

FallingSpikes::State FallingSpikes::Next(State s, Event e) {
    // Each event acts from one state and leaves the others as they are, so callers may repeat it:
    // Cat throughout a stay in the zone, Home or Left in frame after frame.
    switch (e) {
        case Event::Cat:
            return s == State::Idle ? State::Triggered : s;
        case Event::Release:
            return s == State::Triggered ? State::Released : s;
        case Event::Left:
            return s == State::Released ? State::Away : s;
        case Event::Home:
            return s == State::Away ? State::Idle : s;
        // Released, not Triggered: spikes caught without a cat must travel home, not be dropped
        // again by the next onFrame.
        case Event::Caught:
            return s == State::Idle ? State::Released : s;
    }
    return s;
}

// A scene or a copy sets the flags one at a time; each keeps the others as they stand, and a
// flag that needs a cycle under way waits for the cycle's own flag.
void FallingSpikes::SetCycleUnderWay(bool on) {
    if (!on)
        m_state = State::Idle;
    else if (m_state == State::Idle)
        m_state = State::Released;
}
void FallingSpikes::SetReleaseDue(bool on) {
    if (on && CycleUnderWay())
        m_state = State::Triggered;
    else if (!on && m_state == State::Triggered)
        m_state = State::Released;
}
void FallingSpikes::SetHasLeftStart(bool on) {
    if (on && m_state == State::Released)
        m_state = State::Away;
    else if (!on && m_state == State::Away)
        m_state = State::Released;
}

void FallingSpikes::onBegin() {
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    audioManager = engine().service<AudioManager>();
    rb2d = object().getComponent<Rigidbody>();
    startPosition = object().localPosition();
    resetPosition = startPosition + Vec3{0, kResetHeight, 0};
    moveObject = object().getComponent<MoveObject>();
    // The slide must undo the reset height: with the start at y 4, Reset puts the spikes at 5 and
    // a moveVertical of -1 brings them back to 4, where onFrame finds them home.
    if (moveObject) moveObject->Aim(moveSpeed, {0, moveVertical});
}

void FallingSpikes::OnCat(const Collision& c) {
    if (!c.other->compareTag("Player") || !player || player->isDead) return;
    Go(Event::Cat);
}

void FallingSpikes::onZoneEnter(const Collision& c) { OnCat(c); }
void FallingSpikes::onZoneStay(const Collision& c) { OnCat(c); }

void FallingSpikes::Fall() {
    if (rb2d) {
        rb2d->setVelocity({0, rb2d->velocity().y - kFallKick});
        rb2d->gravityScale = kFallGravity;
    }
    Go(Event::Release);
    PlayOnce(sfxSpikesFalling);
}

void FallingSpikes::onFrame() {
    if (m_state == State::Triggered) Fall();
    if (m_state == State::Idle) return;
    // In the frame of the release the spikes still hang at the start, so Home arrives while they
    // are Released and is ignored; it re-arms them only after a Left has made them Away.
    Go(approxEqual(object().localPosition(), startPosition) ? Event::Home : Event::Left);
}

void FallingSpikes::Catch() {
    Go(Event::Caught);
    Reset();
}

void FallingSpikes::Reset() {
    object().setLocalPosition(resetPosition);
    // The fall's speed and gravity must go, or they would pull against the slide.
    if (rb2d) {
        rb2d->setVelocity({0, 0});
        rb2d->gravityScale = 0;
    }
    if (moveObject) moveObject->Move();
    PlayOnce(sfxSpikesMoving);
}

void FallingSpikes::PlayOnce(const std::string& clip) {
    if (audioManager && !clip.empty()) audioManager->PlayOnce(clip);
}

}  // namespace nl
