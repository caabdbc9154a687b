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
        .field("isActive", &Spikes::isActive)
        .field("isActivated", &Spikes::isActivated)
        .field("startPosition", &Spikes::startPosition)
        .method("ActivateHiddenSpikes", &Spikes::ActivateHiddenSpikes);
}

void Spikes::onBegin() {
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    audioManager = engine().service<AudioManager>();
    resetTimer = maxResetTimer;
    if (!isHidden) return;
    startPosition = object().localPosition();
    moveObject = object().getComponent<MoveObject>();
    if (moveObject) moveObject->Aim(moveSpeed, {moveHorizontal, moveVertical});
}

bool Spikes::CatCanTrigger(const Collision& c) const {
    return c.other->compareTag("Player") && player && !player->isDead && !isActivated && !isActive;
}

void Spikes::onZoneEnter(const Collision& c) {
    if (!CatCanTrigger(c)) return;
    if (!isHidden) {
        if (auto* own = object().getComponent<Collider>()) own->setEnabled(true);
        isActive = true;
        isActivated = true;
        return;
    }
    if (moveObject && !moveObject->isObjectMoving()) ActivateHiddenSpikes();
}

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
    if (moveObject) moveObject->Aim(moveSpeed, {moveHorizontal, moveVertical});
    if (auto* own = object().getComponent<Collider>()) own->setEnabled(true);
    isActive = true;
    isActivated = true;
    PlayOnce(sfxSpikesTrigger);
}

void Spikes::onFrame() {
    if (!isHidden) {
        if (isActive && isActivated) {
            if (auto* own = object().getComponent<Collider>()) own->setEnabled(true);
            isActive = false;
            isActivated = false;
        }
        return;
    }
    if (!isActive) return;
    resetTimer -= time().deltaTime();
    if (isActivated) {
        if (moveObject) moveObject->Move();
        isActivated = false;
    }
    if (resetTimer > 0) return;
    const bool home = approxEqual(object().localPosition(), startPosition);
    if (moveObject && !moveObject->isObjectMoving() && !home) {
        // A sink-back already asked for is not asked again (and not heard twice) while the mover
        // has yet to pick it up.
        if (moveObject->startMoving) return;
        moveObject->MoveBy(moveSpeed / kSinkSlowdown, {-moveHorizontal, -moveVertical});
        PlayOnce(sfxSpikesMoving);
        return;
    }
    if (home) {
        isActive = false;
        resetTimer = maxResetTimer;
    }
}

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
