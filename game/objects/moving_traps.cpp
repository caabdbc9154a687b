/*
 * Keeps a trap passing back and forth and makes a hit the cat survives count once per pass.
 * onBegin sends the trap off, and whenever the mover finishes, onLateFrame readies it to hit again
 * and reverses its distances. The two halves meet in hitThisPass: the contact sets it and switches
 * the collider off, and the turn clears it.
 */
#include "game/objects/moving_traps.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/physics.hpp"
#include "game/objects/move_object.hpp"
#include "game/objects/trap_knockback.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(MovingTraps) {
    r.field("moveSpeed", &MovingTraps::moveSpeed)
        .field("moveHorizontal", &MovingTraps::moveHorizontal)
        .field("moveVertical", &MovingTraps::moveVertical)
        .field("spikePress", &MovingTraps::spikePress)
        .field("startPosition", &MovingTraps::startPosition)
        .field("endPosition", &MovingTraps::endPosition);
}

void MovingTraps::onBegin() {
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    if (object().name() == "SpikePress") {
        spikePress = true;
        startPosition = object().localPosition();
        endPosition = {startPosition.x + moveHorizontal, startPosition.y + moveVertical, 0};
    }
    moveObject = object().getComponent<MoveObject>();
    if (!moveObject) return;
    moveObject->MoveBy(moveSpeed, {moveHorizontal, moveVertical});
}

// For a press with moveSpeed 10, the pass leaving startPosition runs at 10 and the one leaving
// endPosition at 2. Other traps keep one speed both ways.
void MovingTraps::Reverse(float& setting, bool horizontal) {
    const Vec3 at = object().localPosition();
    if (spikePress && approxEqual(at, startPosition)) moveObject->SetSpeed(moveSpeed);
    setting = -setting;
    if (horizontal)
        moveObject->SetDistanceX(setting);
    else
        moveObject->SetDistanceY(setting);
    // Move only raises a request and the glide reads the speed at each step, so a speed set after
    // this call still covers the whole way back.
    moveObject->Move();
    if (spikePress && (horizontal ? at.x == endPosition.x : at.y == endPosition.y))
        moveObject->SetSpeed(moveSpeed / kDrawBackSlowdown);
}

void MovingTraps::SetSolid(bool solid) {
    if (auto* own = object().getComponent<Collider>()) own->setEnabled(solid);
}

void MovingTraps::onLateFrame() {
    if (!moveObject || !moveObject->doneMoving) return;
    // A new pass: the trap may hit again (a dead cat's trap waits for a living cat to come near).
    if (hitThisPass) {
        hitThisPass = false;
        if (player && !player->isDead) SetSolid(true);
    }
    if (moveHorizontal != 0) Reverse(moveHorizontal, true);
    if (moveVertical != 0) Reverse(moveVertical, false);
}

void MovingTraps::onZoneEnter(const Collision& c) {
    // hitThisPass is tested so that a cat entering the zone again cannot make the trap solid
    // before it turns.
    if (!c.other->compareTag("Player") || !player || player->isDead || hitThisPass) return;
    SetSolid(true);
}

void MovingTraps::onContactEnter(const Collision& c) {
    if (!c.other->compareTag("Player") || !player) return;
    if (lastKnockFrame == engine().frameCount()) return;
    lastKnockFrame = engine().frameCount();
    TrapKnockback(object(), *player);
    // isDead is read after the knockback: if the cat is dead by then, the trap stays solid and the
    // pass is not marked as hit.
    if (player->isDead) return;
    hitThisPass = true;
    SetSolid(false);
}

}  // namespace nl
