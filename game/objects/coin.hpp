#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class AudioManager;
class GameManager;
class MoveObject;
class Player;
class Text;

// A coin worth 1 ("bronze"), 2 ("silver") or 3 ("gold"). Touching it adds its value to the
// level's tally, plays its sound, hides its "Picture" and sends the shared "+N" text of
// the HUD rising and fading from where it lay.
class Coin : public Component {
  public:
    void onCreate() override;
    void onBegin() override;
    void onFrame() override;
    void onZoneEnter(const Collision& c) override;

    void ShowFloatingText();
    // A coin type's worth: 1, 2 or 3; 0 for an unknown type.
    static int ValueOf(const std::string& type);

    std::string coinType;  // "bronze", "silver" or "gold"
    std::string sfxCoin;
    Ref<GameObject> floatingText;  // "HUD/FloatingText", found at onBegin
    Ref<MoveObject> floatingTextMovement;

    static constexpr float kRiseSpeed = 100.0f;     // units per second
    static constexpr float kRiseDistance = 125.0f;  // units; 1.25 s at kRiseSpeed
    static constexpr float kFadeTime = kRiseDistance / kRiseSpeed;

    float alpha = 0.0f;  // this coin's copy of the text's opacity
    int pickup = 0;      // which pickup of the run this coin's was; 0 while untaken

    // The rising text in the coins' gold, with a dark edge so it reads on a bright sky too.
    static constexpr Color kTextColor{1.0f, 0.86f, 0.3f, 1.0f};
    static constexpr Color kTextOutline{0.165f, 0.129f, 0.22f, 1.0f};

  private:
    Text* floatingLabel();

    Ref<GameObject> m_picture;  // the part that can be taken
    Ref<Text> m_floatingLabel;  // the shared text's Text, found once
    Ref<GameManager> gameManager;
    Ref<AudioManager> audioManager;
    Ref<Player> player;
};

}  // namespace nl
