#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class AudioManager;
class GameManager;
class MoveObject;
class Player;
class Text;

// A coin worth 1 ("bronze"), 2 ("silver") or 3 ("gold"). Touching it adds its value to the
// level's tally, plays its sound, hides its picture (child 0) and sends the shared "+N" text of
// the HUD rising and fading from where it lay.
class Coin : public Component {
public:
    void onBegin() override;
    void onFrame() override;
    void onZoneEnter(const Collision& c) override;

    void ShowFloatingText();

    std::string coinType;  // "bronze", "silver" or "gold"
    std::string sfxCoin;
    Ref<GameObject> floatingText;  // "HUD/FloatingText", found at onBegin
    Ref<MoveObject> floatingTextMovement;

    static constexpr float kRiseSpeed = 100.0f;     // units per second
    static constexpr float kRiseDistance = 125.0f;  // units; 1.25 s at kRiseSpeed
    static constexpr float kFadeTime = kRiseDistance / kRiseSpeed;

    float alpha = 0.0f;  // this coin's copy of the text's opacity

private:
    Text* floatingLabel();

    Ref<Text> m_floatingLabel;  // the shared text's Text, found once
    Ref<GameManager> gameManager;
    Ref<AudioManager> audioManager;
    Ref<Player> player;
};

}  // namespace nl
