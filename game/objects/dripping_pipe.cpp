/*
 * Runs one drop through a repeating cycle of falling, being put back and waiting. onBegin starts
 * the first fall without a pause; Reset puts the drop back, and onFrame counts the pause and calls
 * Fall again. Fall and Reset change the body and the state together.
 */
#include "game/objects/dripping_pipe.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(DrippingPipe) {
    r.flag("isActivated", &DrippingPipe::Released, &DrippingPipe::SetReleased)
        .field("maxDelayTimer", &DrippingPipe::maxDelayTimer)
        .field("resetTimer", &DrippingPipe::resetTimer)
        .flag("isActive", &DrippingPipe::Out, &DrippingPipe::SetOut)
        .field("resetPosition", &DrippingPipe::resetPosition)
        .method("Fall", &DrippingPipe::Fall)
        .method("Reset", &DrippingPipe::Reset);
}

DrippingPipe::State DrippingPipe::Next(State s, Event e) {
    switch (e) {
        case Event::Release:
            return State::Falling;
        case Event::Caught:
            // A drop caught again before it fell waits out a whole pause once more.
            return s == State::Idle ? s : State::Waiting;
        case Event::PauseOver:
            return s == State::Waiting ? State::Due : s;
    }
    return s;
}

// The two flags together name a state; a scene or a copy sets them one at a time.
void DrippingPipe::SetOut(bool on) {
    // The other flag is read before the state changes, so either order works: from Idle,
    // isActivated then isActive gives Waiting, then Falling; the reverse gives Due, then Falling.
    const bool released = Released();
    m_state =
        on ? (released ? State::Falling : State::Due) : (released ? State::Waiting : State::Idle);
}
void DrippingPipe::SetReleased(bool on) {
    const bool out = Out();
    m_state = on ? (out ? State::Falling : State::Waiting) : (out ? State::Due : State::Idle);
}

void DrippingPipe::onBegin() {
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    rb2d = object().getComponent<Rigidbody>();
    resetPosition = object().localPosition();
    resetTimer = maxDelayTimer;
    Fall();
}

void DrippingPipe::Fall() {
    if (rb2d) {
        rb2d->gravityScale = 1;
        rb2d->setVelocity({0, kDripSpeed});
    }
    Go(Event::Release);
}

void DrippingPipe::Reset() {
    object().setLocalPosition(resetPosition);
    // Without this the drop would keep falling through the pause.
    if (rb2d) {
        rb2d->gravityScale = 0;
        rb2d->setVelocity({0, 0});
    }
    Go(Event::Caught);
}

void DrippingPipe::onFrame() {
    if (m_state == State::Due) Fall();
    if (m_state != State::Waiting) return;
    // With a pause of 1 and a step of 0.5, three frames take the timer to -0.5, the fourth makes
    // the drop Due and refills the timer, and the fifth lets it fall.
    if (resetTimer >= 0) {
        resetTimer -= time().fixedDeltaTime();
    } else {
        Go(Event::PauseOver);
        resetTimer = maxDelayTimer;
    }
}

}  // namespace nl
