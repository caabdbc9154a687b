#pragma once
// The part names of a character's skin object: one child per body part, each with its picture.
// The order is the one the cat's parts use everywhere: idle, dead and jump heads, left and right
// ears, arms and legs, body, tail.
#include <array>
#include <cstddef>
#include <initializer_list>

namespace nl {

class Engine;
class GameObject;
struct Template;

inline constexpr size_t kSkinParts = 11;
inline constexpr std::array<const char*, kSkinParts> kSkinPartNames = {
    "Head",     "HeadDead", "HeadJump", "LeftEar", "RightEar", "LeftArm",
    "RightArm", "LeftLeg",  "RightLeg", "Body",    "Tail"};

// The cat's three heads, in a level and at home alike: the idle one shown, the others hidden.
void showIdleHead(GameObject* idle, GameObject* dead, GameObject* jump);
// One more copy of `accessory` on each head there is: copies accumulate, one a call.
void attachToHeads(Engine& engine, const Template& accessory,
                   std::initializer_list<GameObject*> heads);

}  // namespace nl
