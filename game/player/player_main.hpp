#pragma once
// PlayerMain: a cat figure of the home scene, drawn from the same eleven parts as the cat in the
// levels but as UI images. It wears the chosen character and keeps its idle head.
#include <array>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"

namespace nl {

class Animator;
class Image;

class PlayerMain : public Component {
  public:
    void onBegin() override;

    void CollectPartRenderers();
    void SetCharacter();
    void SetHeads();
    void AttachHeadAccessory(const Template& accessory);

    static constexpr const char* kSkinPath =
        "HUD/WorldSelectScreen/WorldsScrollView/Viewport/WorldsSet/PlayerContainerPlayer/Skins/";

    Ref<GameObject> headIdle, headJump, headDie;
    Ref<GameObject> earLeft, earRight, armLeft, armRight, legLeft, legRight, body, tail;
    Template testAcc;
    Ref<Animator> animator;

  private:
    std::array<Ref<Image>, 3> headSprites;  // idle, dead, jump
    std::array<Ref<Image>, 2> earSprites, armSprites, legSprites;
    Ref<Image> bodySprite, tailSprite;
};

}  // namespace nl
