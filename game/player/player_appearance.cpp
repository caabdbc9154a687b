// The cat's looks: the eleven body parts, the worn character's skin, the head that matches the
// cat's state, and head accessories.
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/render.hpp"
#include "engine/store/save_store.hpp"
#include "game/flow/save_keys.hpp"
#include "game/player/player.hpp"
#include "game/player/skin.hpp"

namespace nl {

namespace {
SpriteRenderer* rendererOf(const Ref<GameObject>& part) {
    return part ? part->getComponent<SpriteRenderer>() : nullptr;
}
}  // namespace

void Player::CollectPartRenderers() {
    headSprites = {rendererOf(headIdle), rendererOf(headDie), rendererOf(headJump)};
    earSprites = {rendererOf(earLeft), rendererOf(earRight)};
    armSprites = {rendererOf(armLeft), rendererOf(armRight)};
    legSprites = {rendererOf(legLeft), rendererOf(legRight)};
    bodySprite = rendererOf(body);
    tailSprite = rendererOf(tail);
}

// In the fixed order: idle, dead and jump heads, ears, arms, legs (left then right), body, tail.
std::vector<SpriteRenderer*> Player::AllPartRenderers() const {
    std::vector<SpriteRenderer*> out;
    auto add = [&out](const Ref<SpriteRenderer>& r) {
        if (r) out.push_back(r.get());
    };
    for (auto& r : headSprites) add(r);
    for (auto& r : earSprites) add(r);
    for (auto& r : armSprites) add(r);
    for (auto& r : legSprites) add(r);
    add(bodySprite);
    add(tailSprite);
    return out;
}

void Player::SetCharacter() {
    const std::string name = engine().store().getString(keys::kActiveChar);
    if (name.empty()) return;
    // Found among shown objects only: every skin starts shown and is hidden once applied.
    GameObject* skin = engine().find(kSkinPath + name);
    if (!skin) return;
    skin->setActive(true);
    const std::array<SpriteRenderer*, kSkinParts> parts = {
        headSprites[0], headSprites[1], headSprites[2], earSprites[0], earSprites[1], armSprites[0],
        armSprites[1],  legSprites[0],  legSprites[1],  bodySprite,    tailSprite};
    for (size_t i = 0; i < kSkinParts; ++i) {
        if (!parts[i]) continue;
        GameObject* piece = skin->findChild(kSkinPartNames[i]);
        SpriteRenderer* from = piece ? piece->getComponent<SpriteRenderer>() : nullptr;
        if (from) parts[i]->sprite = from->sprite;
    }
    skin->setActive(false);
}

void Player::SetHeads() { showIdleHead(headIdle, headDie, headJump); }

void Player::HandleHeads() {
    GameObject* shown = headIdle;
    if (isDead || isHit)
        shown = headDie;
    else if (isJumping || isFalling || isSliding || hasDoubleJumped)
        shown = headJump;
    for (GameObject* head : {headIdle.get(), headDie.get(), headJump.get()})
        if (head) head->setActive(head == shown);
}

void Player::AttachHeadAccessory(const Template& accessory) {
    attachToHeads(engine(), accessory, {headIdle.get(), headDie.get(), headJump.get()});
}

}  // namespace nl
