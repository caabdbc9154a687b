/*
 * onFrame runs a countdown and, once it is spent, stops, repositions and throws the ball in one
 * pass; as isFlying is false by default, the first frame also makes the first throw.
 */
#include "game/objects/flying_ball.hpp"

#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"

namespace nl {

NL_COMPONENT(FlyingBall) {
    r.field("force", &FlyingBall::force)
        .field("resetTime", &FlyingBall::resetTime)
        .field("isFlying", &FlyingBall::isFlying)
        .field("currentResetTime", &FlyingBall::currentResetTime)
        .field("startPosition", &FlyingBall::startPosition);
}

void FlyingBall::onBegin() {
    startPosition = object().position();
    rb2d = object().getComponent<Rigidbody>();
    currentResetTime = resetTime;
}

void FlyingBall::onFrame() {
    if (isFlying) {
        if (currentResetTime > 0) {
            currentResetTime -= time().deltaTime();
        } else {
            isFlying = false;
            // The old speed is cleared because addForce adds to what the body already has, and
            // successive throws would otherwise differ.
            if (rb2d) rb2d->setVelocity({0, 0});
            currentResetTime = resetTime;
        }
    }
    // A second test instead of an else, so that a flight ended just above leads straight into the
    // next throw.
    if (!isFlying) {
        isFlying = true;
        object().setPosition(startPosition);
        if (rb2d) rb2d->addForce(force);
    }
}

}  // namespace nl
