#include "game/objects/coin.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/parts.hpp"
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

void Coin::onCreate() { m_picture = needPart(object(), "Coin", "Picture"); }

void Coin::onBegin() {
    gameManager = engine().service<GameManager>();
    audioManager = engine().service<AudioManager>();
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    floatingText = engine().find("HUD/FloatingText");
    floatingTextMovement = floatingText ? floatingText->getComponent<MoveObject>() : nullptr;
}

void Coin::onZoneEnter(const Collision& c) {
    if (!c.other->compareTag("Player") || (player && player->isDead)) return;
    GameObject* picture = m_picture.get();
    // The picture is what can be taken: a second collider of the cat touching in the same step
    // finds it gone.
    if (!picture || !picture->activeSelf()) return;

    const int value = ValueOf(coinType);
    if (value == 0) Log::line("Invalid coin type");
    if (value > 0) {
        if (gameManager) gameManager->tempCoinCounter += value;
        if (Text* text = floatingLabel()) text->text = "+" + std::to_string(value);
    }
    if (audioManager && !sfxCoin.empty()) audioManager->PlayOnce(sfxCoin);
    ShowFloatingText();
    picture->setActive(false);
}

int Coin::ValueOf(const std::string& type) {
    return type == "bronze" ? 1 : type == "silver" ? 2 : type == "gold" ? 3 : 0;
}

void Coin::ShowFloatingText() {
    if (!floatingText) return;
    // Each pickup starts the text afresh at full strength, so a quick second coin reads too.
    alpha = 1;
    // The count of pickups is kept with the game (a static would be shared by every game in the
    // process); without a game manager each coin drives the text alone.
    pickup = gameManager ? ++gameManager->coinPickups : 1;
    if (Text* text = floatingLabel()) {
        text->color = kTextColor;
        text->outline = kTextOutline;
    }
    floatingText->setPosition(object().position());
    if (floatingTextMovement) {
        floatingTextMovement->MoveBy(kRiseSpeed, {0, kRiseDistance});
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

// The coin taken last drives the shared text: it fades over the rise and is gone when the rise
// ends. Other coins leave it alone, so a quick second pickup is not dimmed by the first.
void Coin::onFrame() {
    if (alpha <= 0 || (gameManager && pickup != gameManager->coinPickups)) return;  // not ours
    Text* text = floatingLabel();
    if (!text || !floatingTextMovement) return;
    // A rise asked for this frame has not begun yet, but it is on its way.
    if (floatingTextMovement->isObjectMoving() || floatingTextMovement->startMoving) {
        alpha = std::max(0.0f, alpha - time().deltaTime() / kFadeTime);
        text->color = {kTextColor.r, kTextColor.g, kTextColor.b, alpha};
    } else {
        alpha = 0;
        text->color = {kTextColor.r, kTextColor.g, kTextColor.b, 0};
    }
}

}  // namespace nl
