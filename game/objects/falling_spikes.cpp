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
        .field("isActivated", &FallingSpikes::isActivated)
        .field("sfxSpikesFalling", &FallingSpikes::sfxSpikesFalling)
        .field("sfxSpikesMoving", &FallingSpikes::sfxSpikesMoving)
        .field("moveVertical", &FallingSpikes::moveVertical)
        .field("isActive", &FallingSpikes::isActive)
        .field("hasLeftStart", &FallingSpikes::hasLeftStart)
        .field("startPosition", &FallingSpikes::startPosition)
        .field("resetPosition", &FallingSpikes::resetPosition)
        .method("Fall", &FallingSpikes::Fall)
        .method("Reset", &FallingSpikes::Reset);
}

void FallingSpikes::onBegin() {
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    audioManager = engine().service<AudioManager>();
    rb2d = object().getComponent<Rigidbody>();
    startPosition = object().localPosition();
    resetPosition = startPosition + Vec3{0, kResetHeight, 0};
    moveObject = object().getComponent<MoveObject>();
    if (moveObject) moveObject->Aim(moveSpeed, {0, moveVertical});
}

void FallingSpikes::OnCat(const Collision& c) {
    if (!c.other->compareTag("Player") || !player || player->isDead || isActivated) return;
    isActivated = true;
    isActive = true;
}

void FallingSpikes::onZoneEnter(const Collision& c) { OnCat(c); }
void FallingSpikes::onZoneStay(const Collision& c) { OnCat(c); }

void FallingSpikes::Fall() {
    if (rb2d) {
        rb2d->setVelocity({0, rb2d->velocity().y - kFallKick});
        rb2d->gravityScale = kFallGravity;
    }
    isActive = false;
    PlayOnce(sfxSpikesFalling);
}

void FallingSpikes::onFrame() {
    if (isActive) Fall();
    if (!isActivated) return;
    // Re-armed only once they have been away and are home again: in the frame of the release
    // they still hang at the start, and a cat still below must not release them a second time.
    if (!approxEqual(object().localPosition(), startPosition)) {
        hasLeftStart = true;
    } else if (hasLeftStart) {
        isActivated = false;
        hasLeftStart = false;
    }
}

void FallingSpikes::Reset() {
    object().setLocalPosition(resetPosition);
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
