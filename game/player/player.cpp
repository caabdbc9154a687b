#include "game/player/player.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/number_text.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/focus.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/game_manager.hpp"
#include "game/player/level_exit.hpp"
#include "game/player/player_movement.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {

// `action` and `masks` are registered because a scene may set them; links such as rb2d, HUD and
// exitDoor are left out, since onBegin looks them up itself.
NL_COMPONENT(Player) {
    r.field("jumpSpeed", &Player::jumpSpeed)
        .field("moveSpeed", &Player::moveSpeed)
        .field("knockbackSpeed", &Player::knockbackSpeed)
        .field("damageTaken", &Player::damageTaken)
        .field("pos", &Player::pos)
        .field("facing", &Player::facing)
        .field("isDead", &Player::isDead)
        .field("isHit", &Player::isHit)
        .field("isJumping", &Player::isJumping)
        .field("isFalling", &Player::isFalling)
        .field("isSliding", &Player::isSliding)
        .field("isFacingRight", &Player::isFacingRight)
        .field("hasDoubleJumped", &Player::hasDoubleJumped)
        .field("isGrounded", &Player::isGrounded)
        .field("isInvulnerable", &Player::isInvulnerable)
        .field("isStunned", &Player::isStunned)
        .field("isNearSwitch", &Player::isNearSwitch)
        .field("isActivatingSwitch", &Player::isActivatingSwitch)
        .field("slideTimer", &Player::slideTimer)
        .field("invulnerableTimer", &Player::invulnerableTimer)
        .field("throwTimer", &Player::throwTimer)
        .field("throwAirborne", &Player::throwAirborne)
        .field("playerCanvasTemplate", &Player::playerCanvasTemplate)
        .field("action", &Player::action)
        .field("masks", &Player::masks)
        .field("testAcc", &Player::testAcc)
        .field("sfxJump", &Player::sfxJump)
        .field("sfxDoubleJump", &Player::sfxDoubleJump)
        .field("sfxSlam", &Player::sfxSlam)
        .field("sfxDie", &Player::sfxDie)
        .field("headIdle", &Player::headIdle)
        .field("headJump", &Player::headJump)
        .field("headDie", &Player::headDie)
        .field("earLeft", &Player::earLeft)
        .field("earRight", &Player::earRight)
        .field("armLeft", &Player::armLeft)
        .field("armRight", &Player::armRight)
        .field("legLeft", &Player::legLeft)
        .field("legRight", &Player::legRight)
        .field("body", &Player::body)
        .field("tail", &Player::tail)
        .field("bloodParticle", &Player::bloodParticle)
        .field("bloodSplatTemplate", &Player::bloodSplatTemplate)
        .method("SetGrounded", &Player::SetGrounded)
        .method("SetFalling", &Player::SetFalling)
        .method("ResetSlide", &Player::ResetSlide)
        .method("PrintEvent", &Player::PrintEvent)
        .method("Respawn", &Player::Respawn)
        .method("HidePlayer", &Player::HidePlayer);
}

void Player::onBegin() {
    InitPlayerCanvas();
    animator = object().getComponent<Animator>();
    CollectPartRenderers();
    SetCharacter();
    SetHeads();
    InitLayerMasks();

    if (GameObject* gm = engine().find("GameManager"))
        gameManager = gm->getComponent<GameManager>();
    rb2d = object().getComponent<Rigidbody>();
    // A platform moved by its transform never leaves the cat sunk in it.
    if (rb2d) rb2d->keepClearOf = "MovingPlatform";
    circleCollider = object().getComponent<CircleCollider>();
    bodyCollider = object().getComponent<BoxCollider>();
    if (bodyCollider) gripFriction = bodyCollider->friction;
    feet.clear();
    if (GameObject* f = object().findChild("Feet"))
        for (const auto& part : f->children())
            if (auto* foot = part->getComponent<Collider>()) feet.push_back(foot);
    HUD = engine().find("HUD");
    // The actions normally sit on the cat itself; a scene may name others.
    if (!action) action = object().getComponent<PlayerMovement>();
    audioManager = engine().service<AudioManager>();

    if (gameManager) {
        gameManager->isGameStarted = true;
        gameManager->isLevelComplete = false;
        gameManager->isLevelOver = false;
    }
    SetAnim("isGameStarted", true);
    SetGrounded();
    if (gameManager) gameManager->isLevelComplete = false;

    if (GameObject* door = engine().find("ExitDoor/Door"))
        exitDoor = door->getComponentByType("Door");
    respawnPos = engine().find("Respawn");
    damageTaken = 0;
    invulnerableTimer = maxInvulnerableTimer;
}

void Player::onFrame() {
    Input& in = engine().input();
    const bool levelHeld = gameManager && (gameManager->isLevelComplete || gameManager->isPaused);
    if (levelHeld) {
        if (action) action->StopRunning();
    } else {
        // The arrows, Space and the pad steer the cat, not a menu, while the level is played
        // (once all lives are lost, the panel that says so takes them).
        if (UiFocus* focus = engine().service<UiFocus>();
            focus && !(gameManager && gameManager->isLevelOver))
            focus->gameTakesKeys();
        HandleHeads();
        if (!isDead) {
            UpdateInvulnerability();
            if (isSliding) {
                slideTimer += time().deltaTime();
                if (slideTimer >= kSlideLength) ResetSlide();
            }
            if (throwTimer > 0) {
                throwTimer -= time().deltaTime();
                if (!FeetOnGround())
                    throwAirborne = true;
                else if (throwAirborne)
                    throwTimer = 0;  // landed: the run keys have the cat again
                if (throwTimer <= 0) EndThrow();
            }
            if (isStunned) {
                if (action) action->StopRunning();
            } else if (action) {
                // Each key on its own, in this order: both run keys held leaves the cat in place,
                // facing left; a jump and a special key together jump first.
                // The pad in the same order: d-pad or stick to run, A to jump, X (or down) for
                // the special action.
                if (in.held(Key::D) || in.held(Key::Right) || in.held(PadButton::Right))
                    action->MoveRight();
                if (in.held(Key::A) || in.held(Key::Left) || in.held(PadButton::Left))
                    action->MoveLeft();
                if (in.pressed(Key::Space) || in.pressed(Key::W) || in.pressed(Key::Up) ||
                    in.pressed(PadButton::A))
                    action->Jump();
                if ((in.pressed(Key::S) || in.pressed(Key::Down) || in.pressed(PadButton::X) ||
                     in.pressed(PadButton::Down)) &&
                    !isSliding)
                    action->Special();
                if (in.released(Key::D) || in.released(Key::A) || in.released(Key::Left) ||
                    in.released(Key::Right) || in.released(PadButton::Left) ||
                    in.released(PadButton::Right))
                    action->StopRunning();
            }
            // A cat whose feet are on ground is not falling, even where the ground slopes or
            // tilts away under it, so its next jump is still a jump from the ground.
            if (rb2d && rb2d->velocity().y < kFallThreshold && !isFalling && !FeetOnGround())
                SetFalling();
        }
        StandUpright();
    }

    // Keys that work in every state.
    const bool complete = gameManager && gameManager->isLevelComplete;
    if (in.released(Key::L) && complete) engine().invoke(HUD, "LoadLevel", "ReplayLevel");
    if (in.released(Key::R) && complete) engine().invoke(HUD, "LoadLevel", "LoadNextLevel");
    if (in.pressed(Key::M)) AttachHeadAccessory(testAcc);
    PauseKeys(in);
}

// Escape, the pad's B, Back or Start pause a level being played; Start also resumes it from
// the pause menu (in menus the other keys are the UI focus's way out).
void Player::PauseKeys(Input& in) {
    if (!gameManager || !HUD || gameManager->isLevelComplete || gameManager->isLevelOver) return;
    const bool start = in.pressed(PadButton::Start);
    if (!gameManager->isPaused) {
        if (start || in.pressed(Key::Escape) || in.pressed(PadButton::B) ||
            in.pressed(PadButton::Back)) {
            engine().invoke(HUD, "LoadLevel", "PauseGame");
            in.consume(Key::Escape);
            in.consume(PadButton::Start);
        }
    } else if (start) {
        GameObject* menu = HUD->findChild("Pause Menu");
        if (menu && menu->activeSelf()) engine().invoke(HUD, "LoadLevel", "ResumeGame");
    }
}

void Player::onContactEnter(const Collision& c) {
    GameObject& other = *c.other;
    if (other.compareTag("Trap") || other.compareTag("TriggerTrap")) {
        if (!isDead && !isInvulnerable) ContactDamage(other);
    } else if (other.compareTag("MovingPlatform") && IsUnderfoot(c)) {
        object().setParent(&other, true);
    }
}

void Player::onContactStay(const Collision& c) {
    // Riding: run steps then move the cat in the platform's coordinates. Only what is under its
    // feet carries it: a platform that meets it from the side or from above pushes it. (Its
    // head's round shape may touch the platform's edge aslant while its feet stand on it.)
    if (c.other->compareTag("MovingPlatform") && object().parent() != c.other && IsUnderfoot(c))
        object().setParent(c.other, true);
}

// The touch is at the cat's feet: its lower, boxed body shape (not the round upper body) meets
// the platform with the touch pointing down from the cat, within 60 degrees of its own down.
bool Player::IsUnderfoot(const Collision& c) const {
    if (!bodyCollider || c.collider != bodyCollider.get()) return false;
    const float a = object().rotation() * kDegToRad;
    const Vec2 down{std::sin(a), -std::cos(a)};
    return c.normal.x * down.x + c.normal.y * down.y > kUnderfootCos;
}

void Player::onContactExit(const Collision& c) {
    // If a second platform has already become the parent, leaving the first must not detach the
    // cat from it.
    if (c.other->compareTag("MovingPlatform") && object().parent() == c.other) {
        object().setParent(nullptr, true);
        // Removes any tilt picked up from the platform, now that the cat has no parent.
        StandUpright();
    }
}

void Player::onZoneEnter(const Collision& c) {
    GameObject& other = *c.other;
    if (other.compareTag("TriggerTrap")) {
        if (!isInvulnerable) TriggerTrapHit(other);
    } else if (other.compareTag("TriggerKill")) {
        if (!isDead) {
            const float h = CurrentHealth();
            TakeDamage(h);
            damageTaken += h;
        }
    } else if (other.compareTag("Exit")) {
        if (!isDead && exitOpen()) ExitLevel();
    }
}

// HidePlayer only moves the sprites to another sorting layer. The object stays active, so onFrame
// can still answer the replay and next-level keys after time has stopped.
void Player::ExitLevel() {
    HidePlayer();
    time().timeScale = 0;
    if (gameManager) gameManager->isLevelComplete = true;
}

void Player::Throw(Vec2 velocity) {
    if (isDead) return;
    if (rb2d) rb2d->setVelocity(velocity);
    throwTimer = kThrowHold;
    // Cleared so that a cat thrown again in mid-throw must be seen off the ground anew before a
    // landing counts.
    throwAirborne = false;
}

void Player::Launched() {
    if (isDead) return;
    isGrounded = false;
    isJumping = false;
}

// Leaves the velocity alone: the cat keeps its speed, and only the hold on it is dropped.
void Player::EndThrow() {
    throwTimer = 0;
    throwAirborne = false;
}

// Makes the double jump available again and takes off the hit head. A slide or a stun isn't ended
// here; those run on their own timers.
void Player::SetGrounded() {
    SetAnim("isJumping", false);
    SetAnim("isHit", false);
    SetAnim("isFalling", false);
    isHit = false;
    isJumping = false;
    isFalling = false;
    hasDoubleJumped = false;
    isGrounded = true;
    StandUpright();
}

// Only a ride turns the cat (it is the child of what it rides); on its own it stands straight.
void Player::StandUpright() {
    if (!object().parent() && object().localRotation() != 0.0f) object().setLocalRotation(0);
}

bool Player::exitOpen() const {
    const auto* exit = dynamic_cast<const LevelExit*>(exitDoor.get());
    return exit && exit->exitOpen();
}

// One foot is enough, so a cat half over a ledge still stands. With no foot sensors the answer is
// false, and the cat counts as airborne.
bool Player::FeetOnGround() const {
    for (const Ref<Collider>& foot : feet) {
        if (!foot) continue;
        for (const char* tag : {"Platform", "MovingPlatform", "Ramp"})
            if (foot->isTouchingTag(tag)) return true;
    }
    return false;
}

// The body shape grips the ground so the cat stops where it lands and stands on a slope; a
// slide lets go of it and glides.
void Player::SetGrip(bool grip) {
    if (!bodyCollider) return;
    const float f = grip ? gripFriction : 0.0f;
    // ResetSlide and Respawn ask for grip even when it is already on; this spares the collider a
    // needless rebuild.
    if (bodyCollider->friction == f) return;
    bodyCollider->friction = f;
    bodyCollider->rebuild();
}

// isFalling also keeps onFrame from calling this again during the same fall. Only the slide's
// animation stops here: isSliding and the slide's timer run on until ResetSlide. hasDoubleJumped
// is kept, so falling doesn't give back a used air jump.
void Player::SetFalling() {
    SetAnim("isJumping", false);
    SetAnim("isSliding", false);
    SetAnim("isFalling", true);
    isGrounded = false;
    isJumping = false;
    isFalling = true;
}

void Player::ResetSlide() {
    SetAnim("isSliding", false);
    if (circleCollider) circleCollider->setEnabled(true);
    SetGrip(true);
    slideTimer = 0;
    // Only the sideways glide stops. A cat that slid off a ledge at {6, -3} goes on falling at {0,
    // -3}.
    if (rb2d) rb2d->setVelocity({0, rb2d->velocity().y});
    isSliding = false;
}

PlayerCanvas* Player::GetPlayerCanvas() const { return playerCanvas; }

void Player::InitPlayerCanvas() {
    playerCanvasGO = engine().find("PlayerCanvas");
    if (!playerCanvasGO && !playerCanvasTemplate.empty()) {
        playerCanvasGO = engine().instantiate(playerCanvasTemplate);
        if (playerCanvasGO) playerCanvasGO->setName("PlayerCanvas");
    }
    playerCanvas = playerCanvasGO ? playerCanvasGO->getComponent<PlayerCanvas>() : nullptr;
    if (!playerCanvas) playerCanvas = engine().service<PlayerCanvas>();
}

void Player::InitLayerMasks() {
    masksContainer = engine().find("Masks");
    if (!masksContainer) return;
    for (const auto& mask : masksContainer->children()) masks.push_back(mask.get());
}

void Player::PrintEvent(std::string s) {
    Log::line("PrintEvent: " + s + " called at: " + numberText(static_cast<float>(time().time)));
}

// An empty clip name means no sound, so a scene may leave any of the sfx fields blank.
void Player::PlaySound(const std::string& clip) {
    if (audioManager && !clip.empty()) audioManager->PlayOnce(clip);
}

// Without an animator the call does nothing, and the state flags, which are set separately, still
// work.
void Player::SetAnim(std::string_view parameter, bool value) {
    if (Animator* a = animator.get()) a->SetBool(parameter, value);
}

}  // namespace nl
