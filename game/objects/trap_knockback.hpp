#pragma once
// The push a solid spike block or moving trap gives the cat that runs into it.
namespace nl {

class GameObject;
class Player;

// Turns the cat to face the trap, stops it and throws it up and away (Player::ThrowBack) along
// the trap's own up and right axes, then stuns it. A dead cat instead switches the trap's
// first collider off, so the body lying in it is not pushed about; the trap's zone switches the
// collider back on for the next living cat.
void TrapKnockback(GameObject& trap, Player& player);

}  // namespace nl
