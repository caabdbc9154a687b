#include "game/objects/coin.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/game_manager.hpp"
#include "game/objects/move_object.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(Coin) {
    r.field("coinType", &Coin::coinType)
        .field("sfxCoin", &Coin::sfxCoin)
        .field("floatingText", &Coin::floatingText)
        .field("floatingTextMovement", &Coin::floatingTextMovement)
        .field("alpha", &Coin::alpha);
}

void Coin::onBegin() {
    gameManager = GameManager::Instance();
    audioManager = AudioManager::Instance();
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    floatingText = engine().find("HUD/FloatingText");
    floatingTextMovement = floatingText ? floatingText->getComponent<MoveObject>() : nullptr;
}

void Coin::onZoneEnter(const Collision& c) {
    if (!c.other->compareTag("Player") || (player && player->isDead)) return;
    GameObject* picture = object().childCount() > 0 ? object().child(0) : nullptr;
    // The picture is what can be taken: a second collider of the cat touching in the same step
    // finds it gone.
    if (!picture || !picture->activeSelf()) return;

    int value = 0;
    if (coinType == "bronze")
        value = 1;
    else if (coinType == "silver")
        value = 2;
    else if (coinType == "gold")
        value = 3;
    else
        Log::line("Invalid coin type");
    if (value > 0) {
        if (gameManager) gameManager->tempCoinCounter += value;
        if (Text* text = floatingLabel()) text->text = "+" + std::to_string(value);
    }
    if (audioManager && !sfxCoin.empty()) audioManager->PlayOnce(sfxCoin);
    ShowFloatingText();
    picture->setActive(false);
}

void Coin::ShowFloatingText() {
    if (!floatingText) return;
    floatingText->setPosition(object().position());
    if (floatingTextMovement) {
        floatingTextMovement->SetSpeed(kRiseSpeed);
        floatingTextMovement->SetDistanceY(kRiseDistance);
        floatingTextMovement->Move();
    }
}

// Looked up on first use and kept while it lasts (every coin asks every frame).
Text* Coin::floatingLabel() {
    GameObject* o = floatingText.get();
    if (!o) return nullptr;
    Text* t = m_floatingLabel.get();
    if (!t || t->m_destroyed || &t->object() != o) m_floatingLabel = t = o->getComponent<Text>();
    return t;
}

// Every coin writes the shared text's opacity; the last writer of a frame wins. Not clamped: a
// second rise right after the first keeps fading below 0.
void Coin::onFrame() {
    Text* text = floatingLabel();
    if (!text || !floatingTextMovement) return;
    if (floatingTextMovement->isObjectMoving()) {
        alpha -= time().deltaTime() / kFadeTime;
        text->color = {1, 1, 1, alpha};
    } else {
        alpha = 1;
        text->color = {1, 1, 1, 0};
    }
}

}  // namespace nl
