/*
 * Cycles an object through falling, waiting and falling again, steered by two flags. onBegin
 * starts the first fall, and Reset puts the object back and clears isActive. onFrame then runs
 * resetTimer below zero and swaps the flags, and the frame after that calls Fall.
 */
#include "game/objects/dripping_pipe.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(DrippingPipe) {
    r.field("isActivated", &DrippingPipe::isActivated)
        .field("maxDelayTimer", &DrippingPipe::maxDelayTimer)
        .field("resetTimer", &DrippingPipe::resetTimer)
        .field("isActive", &DrippingPipe::isActive)
        .field("resetPosition", &DrippingPipe::resetPosition)
        .method("Fall", &DrippingPipe::Fall)
        .method("Reset", &DrippingPipe::Reset);
}

void DrippingPipe::onBegin() {
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    rb2d = object().getComponent<Rigidbody>();
    resetPosition = object().localPosition();
    resetTimer = maxDelayTimer;
    isActive = true;
    Fall();
}

void DrippingPipe::Fall() {
    if (rb2d) {
        rb2d->gravityScale = 1;
        rb2d->setVelocity({0, kDripSpeed});
    }
    isActivated = true;
}

void DrippingPipe::Reset() {
    object().setLocalPosition(resetPosition);
    if (rb2d) {
        rb2d->gravityScale = 0;
        rb2d->setVelocity({0, 0});
    }
    // isActivated stays true from the last Fall, and onFrame needs that to count the wait.
    isActive = false;
}

void DrippingPipe::onFrame() {
    if (isActive) {
        // Reached only after a finished wait, since onBegin has already called Fall itself.
        if (!isActivated) Fall();
        return;
    }
    if (!isActivated) return;
    if (resetTimer >= 0) {
        resetTimer -= time().fixedDeltaTime();
    } else {
        isActive = true;
        isActivated = false;
        resetTimer = maxDelayTimer;
    }
}

}  // namespace nl
