#pragma once
// What the cat's two feet share: what counts as ground, and the rules by which a foot that stays
// on ground grounds the cat. The feet are small trigger areas under the cat, twins that differ
// in which neighbour they look for and in how a hurt cat lands on them.
#include "engine/core/component.hpp"

namespace nl {

class Player;
class Engine;
class GameObject;

// Upward speed, units/s, above which a cat is leaving the ground and its feet do not ground it.
constexpr float kLeavingSpeed = 0.1f;
// Vertical speed, units/s, against a moving seat within which the cat rests on it (the contact
// solver never matches a moving body's speed exactly).
constexpr float kRestOnMovingGround = 0.05f;

// Ground is anything tagged "Platform", "MovingPlatform" or "Ramp".
bool isGround(const GameObject& other);
// This object's place among its parent's children.
int siblingIndex(const GameObject& o);
// The Player of the scene object "Player", or null.
Player* findPlayer(Engine& engine);
// On a platform the cat is grounded when the other foot is down too or it is at vertical rest on
// it (moving with a moving seat);
// on a ramp one foot is enough. A hurt cat is never grounded by its feet.
void groundOnStay(Player* player, bool partnerGrounded, const GameObject& other);

}  // namespace nl
