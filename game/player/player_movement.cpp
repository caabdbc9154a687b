/*
 * Turns the cat's actions into changes on the shared Player: its state flags, animator parameters,
 * sounds, position and body forces. Run moves the object directly, while Jump, Slide and Slam push
 * the rigid body along the axes given by Up and Right. The flags these actions set decide what the
 * next one may do, so a slide blocks a second slide and a jump opens the way to the air jump.
 * onBegin finds the manager and the cat by object name; without a cat the actions do nothing.
 */
#include "game/player/player_movement.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/game_manager.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(PlayerMovement) {
    r.field("gameManager", &PlayerMovement::gameManager)
        .field("player", &PlayerMovement::player)
        .method("MoveRight", &PlayerMovement::MoveRight)
        .method("MoveLeft", &PlayerMovement::MoveLeft)
        .method("StopRunning", &PlayerMovement::StopRunning)
        .method("Jump", &PlayerMovement::Jump)
        .method("Special", &PlayerMovement::Special)
        .method("ActivateSwitch", &PlayerMovement::ActivateSwitch)
        .method("Slide", &PlayerMovement::Slide)
        .method("Slam", &PlayerMovement::Slam)
        .method("Use", &PlayerMovement::Use);
}

namespace {
void setAnim(Player& p, std::string_view parameter, bool value) {
    if (Animator* a = p.animator.get()) a->SetBool(parameter, value);
}
void play(Player& p, const std::string& clip) {
    if (p.audioManager && !clip.empty()) p.audioManager->PlayOnce(clip);
}
}  // namespace

void PlayerMovement::onBegin() {
    if (GameObject* gm = engine().find("GameManager"))
        gameManager = gm->getComponent<GameManager>();
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
}

// The axes of the object carrying this component, as the forces use them.
Vec2 PlayerMovement::Up() const {
    // Turning with the object keeps a push relative to the cat: at 90 degrees Up is (-1, 0) and
    // Right is (0, 1).
    const float a = object().rotation() * kDegToRad;
    return {-std::sin(a), std::cos(a)};
}
Vec2 PlayerMovement::Right() const {
    const float a = object().rotation() * kDegToRad;
    return {std::cos(a), std::sin(a)};
}

// A missing cat blocks running, but a missing game manager does not, so a scene without one still
// plays.
bool PlayerMovement::RunBlocked() const {
    if (!player) return true;
    if (gameManager && (gameManager->isLevelComplete || gameManager->isPaused)) return true;
    return player->isDead || player->isStunned;
}

void PlayerMovement::MoveRight() { Run(1); }
void PlayerMovement::MoveLeft() { Run(-1); }

// One running step; direction +1 right, -1 left.
void PlayerMovement::Run(float direction) {
    if (RunBlocked()) return;
    Player& p = *player;
    // A launch is carrying the cat: the keys neither steer nor turn it until the throw is over.
    if (p.IsThrown()) return;
    GameObject& cat = p.object();
    const bool toRight = direction > 0;
    if (!p.isSliding) {
        if (!p.isHit) setAnim(p, "isRunning", true);
        // Position and scale are read afresh each step, so whatever else moved or turned the cat
        // since the last one is kept.
        p.pos = cat.localPosition();
        p.facing = Vec3(cat.localScale());
        p.pos.x += direction * p.moveSpeed * time().deltaTime();
        cat.setLocalPosition(p.pos);
    } else if (p.isFacingRight != toRight && p.rb2d) {
        // Pressing against a slide turns it round and takes its vertical speed away.
        const Vec2 v = p.rb2d->velocity();
        // A slide at (6, -2) becomes (-6, 0). isFacingRight changes below, so holding the key does
        // not reverse it again next frame.
        p.rb2d->setVelocity(Vec2{v.x, 0} * -1.0f);
    }
    // Only the sign of the x scale flips, so a width of 0.5 becomes -0.5 and the size stays.
    if (toRight ? p.facing.x < 0 : p.facing.x > 0) {
        p.facing.x = -p.facing.x;
        cat.setLocalScale(p.facing.xy());
    }
    p.isFacingRight = toRight;
}

void PlayerMovement::StopRunning() {
    // While the cat is hurt the running animation is left alone, as in Run.
    if (!player || player->isHit) return;
    setAnim(*player, "isRunning", false);
}

void PlayerMovement::Jump() {
    if (!player) return;
    Player& p = *player;
    if (p.isDead || p.isStunned || p.hasDoubleJumped) return;
    setAnim(p, "isJumping", true);
    setAnim(p, "isFalling", false);
    if (p.isSliding) p.ResetSlide();
    // First jump: it needs ground, and leaving it sets isJumping, which sends the next call to the
    // air jump below.
    if (!p.isJumping && !p.isFalling) {
        if (p.isGrounded) {
            play(p, p.sfxJump);
            if (p.rb2d) p.rb2d->addForce(Up() * p.jumpSpeed);
            p.isFalling = false;
            p.isJumping = true;
            p.isGrounded = false;
        }
        return;
    }
    if (!p.isGrounded) {
        play(p, p.sfxDoubleJump);
        if (p.rb2d) {
            // Clearing the velocity first gives the air jump the same lift whether the cat was
            // rising or dropping. With a jumpSpeed of 460 the force is 400.
            p.rb2d->setVelocity({0, 0});
            p.rb2d->addForce(Up() * (p.jumpSpeed / kAirJumpDivisor));
        }
        p.hasDoubleJumped = true;
        p.isFalling = false;
    }
}

void PlayerMovement::Special() {
    if (RunBlocked()) return;
    Player& p = *player;
    // A switch in reach comes first, but once it is being thrown the same button slides or slams
    // again.
    if (p.isNearSwitch && !p.isActivatingSwitch)
        p.isActivatingSwitch = true;
    else if (p.isGrounded)
        Slide();
    else
        Slam();
}

void PlayerMovement::ActivateSwitch() {
    if (!player || player->isStunned) return;
    player->isActivatingSwitch = true;
}

void PlayerMovement::Slide() {
    if (!player) return;
    Player& p = *player;
    // isSliding keeps repeated calls from adding the push again.
    if (p.isSliding || p.isFalling) return;
    setAnim(p, "isSliding", true);
    if (p.circleCollider) p.circleCollider->setEnabled(false);
    p.SetGrip(false);
    if (p.rb2d) p.rb2d->addForce(Right() * (p.isFacingRight ? p.jumpSpeed : -p.jumpSpeed));
    p.isSliding = true;
}

void PlayerMovement::Slam() {
    if (!player) return;
    Player& p = *player;
    play(p, p.sfxSlam);
    // Twice the jump force, downwards: a jumpSpeed of 100 pushes with -200 along Up.
    if (p.rb2d) p.rb2d->addForce(Up() * (-p.jumpSpeed * kSlamFactor));
    setAnim(p, "isFalling", true);
    p.isFalling = true;
}

}  // namespace nl
