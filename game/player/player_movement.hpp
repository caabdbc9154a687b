#pragma once
// PlayerMovement: the cat's actions (run, stop, jump with one air jump, the context action,
// slide, slam, throwing a switch). The keyboard handler of Player and the on-screen buttons
// both call them. Running moves the object in its parent's coordinates (so the cat rides a
// platform it is parented to); jumps, slides and slams push the body with continuous forces.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class GameManager;
class Player;

// The action of an on-screen button.
enum class eAction : int { Left = 0, Right = 1, Special = 2, Jump = 3 };

class PlayerMovement : public Component {
  public:
    void onBegin() override;

    void MoveRight();
    void MoveLeft();
    void StopRunning();
    void Jump();
    void Special();  // throw the switch in reach, else slide on the ground or slam in the air
    void ActivateSwitch();
    void Slide();
    void Slam();
    void Use() {}

    Ref<GameManager> gameManager;
    Ref<Player> player;

    static constexpr float kAirJumpDivisor = 1.15f;  // the air jump's force is jumpSpeed / this
    static constexpr float kSlamFactor = 2.0f;       // the slam pushes down with jumpSpeed x this

  private:
    void Run(float direction);
    bool RunBlocked() const;
    Vec2 Up() const;
    Vec2 Right() const;
};

}  // namespace nl
