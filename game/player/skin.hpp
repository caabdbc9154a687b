#pragma once
// The part names of a character's skin object: one child per body part, each with its picture.
// The order is the one the cat's parts use everywhere: idle, dead and jump heads, left and right
// ears, arms and legs, body, tail.
#include <array>
#include <cstddef>

namespace nl {

inline constexpr size_t kSkinParts = 11;
inline constexpr std::array<const char*, kSkinParts> kSkinPartNames = {
    "Head",     "HeadDead", "HeadJump", "LeftEar", "RightEar", "LeftArm",
    "RightArm", "LeftLeg",  "RightLeg", "Body",    "Tail"};

}  // namespace nl
