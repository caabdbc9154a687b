#include "game/player/player_main.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/render.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"
#include "game/player/skin.hpp"

namespace nl {

NL_COMPONENT(PlayerMain) {
    r.field("headIdle", &PlayerMain::headIdle)
        .field("headJump", &PlayerMain::headJump)
        .field("headDie", &PlayerMain::headDie)
        .field("earLeft", &PlayerMain::earLeft)
        .field("earRight", &PlayerMain::earRight)
        .field("armLeft", &PlayerMain::armLeft)
        .field("armRight", &PlayerMain::armRight)
        .field("legLeft", &PlayerMain::legLeft)
        .field("legRight", &PlayerMain::legRight)
        .field("body", &PlayerMain::body)
        .field("tail", &PlayerMain::tail)
        .field("testAcc", &PlayerMain::testAcc)
        .field("animator", &PlayerMain::animator);
}

namespace {
Image* imageOf(const Ref<GameObject>& part) { return part ? part->getComponent<Image>() : nullptr; }
}  // namespace

// Run again each time the world select opens, so a newly chosen character shows at once.
void PlayerMain::onBegin() {
    animator = object().getComponent<Animator>();
    CollectPartRenderers();
    SetCharacter();
    SetHeads();
}

void PlayerMain::CollectPartRenderers() {
    headSprites = {imageOf(headIdle), imageOf(headDie), imageOf(headJump)};
    earSprites = {imageOf(earLeft), imageOf(earRight)};
    armSprites = {imageOf(armLeft), imageOf(armRight)};
    legSprites = {imageOf(legLeft), imageOf(legRight)};
    bodySprite = imageOf(body);
    tailSprite = imageOf(tail);
}

void PlayerMain::SetCharacter() {
    const std::string name = engine().store().getString(keys::kActiveChar);
    // A character is named by one object name; a path names no skin.
    if (name.empty() || name.find('/') != std::string::npos) return;
    // Hidden skins count too: both home figures wear the same skin, each hides it after use,
    // and the world-select figure applies it again every time its screen opens.
    GameObject* skin = engine().findIncludingHidden(kSkinPath + name);
    if (!skin) return;
    skin->setActive(true);
    const std::array<Image*, kSkinParts> parts = {
        headSprites[0], headSprites[1], headSprites[2], earSprites[0], earSprites[1], armSprites[0],
        armSprites[1],  legSprites[0],  legSprites[1],  bodySprite,    tailSprite};
    for (size_t i = 0; i < kSkinParts; ++i) {
        if (!parts[i]) continue;
        GameObject* piece = skin->findChild(kSkinPartNames[i]);
        if (!piece) continue;
        // A skin's pieces may be drawn as images or as sprites; the picture is what counts.
        if (Image* from = piece->getComponent<Image>())
            parts[i]->sprite = from->sprite;
        else if (SpriteRenderer* s = piece->getComponent<SpriteRenderer>())
            parts[i]->sprite = s->sprite;
    }
    skin->setActive(false);
}

void PlayerMain::SetHeads() { showIdleHead(headIdle, headDie, headJump); }

void PlayerMain::AttachHeadAccessory(const Template& accessory) {
    attachToHeads(engine(), accessory, {headIdle.get(), headDie.get(), headJump.get()});
}

}  // namespace nl
