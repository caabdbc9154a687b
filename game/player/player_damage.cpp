// The cat's damage, death and respawn: how traps hurt it, the flashing window after a hit, the
// knockback of trigger traps, the blood, and the return to "Respawn".
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/random.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/game_manager.hpp"
#include "game/player/player.hpp"
#include "game/player/trap_stats.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {

namespace {
constexpr Color kFlashTint{1, 0, 0, 0.25f};  // red at a quarter opacity
}  // namespace

float Player::CurrentHealth() const { return playerCanvas ? playerCanvas->GetHealth() : 0.0f; }
int Player::CurrentLives() const { return playerCanvas ? playerCanvas->GetLives() : 0; }

// A solid touch of a trap: the cat leaves the ground; damage from TrapStats, 0 or less lethal.
void Player::ContactDamage(GameObject& trap) {
    isGrounded = false;
    auto* stats = trap.getComponent<TrapStats>();
    if (!stats) return;
    const float x = stats->damage > 0 ? stats->damage : CurrentHealth();
    TakeDamage(x);
    damageTaken += x;
}

// A trigger trap: a survived hit knocks the cat back and does not count for the score; a lethal
// one counts the whole health. The dead are knocked back too (the zone does not ask).
void Player::TriggerTrapHit(GameObject& trap) {
    auto* stats = trap.getComponent<TrapStats>();
    if (!stats) return;
    if (stats->damage > 0) {
        TakeDamage(stats->damage);
        Knockback(trap);
    } else {
        const float h = CurrentHealth();
        TakeDamage(h);
        damageTaken += h;
    }
}

// A trigger trap throws the cat along the cat's own axes.
void Player::Knockback(const GameObject& trap) { ThrowBack(trap, object().rotation()); }

void Player::ThrowBack(const GameObject& trap, float axesDegrees) {
    const bool leftOfTrap = object().position().x <= trap.position().x;
    // The cat ends facing the trap.
    if (leftOfTrap && facing.x < 0) {
        facing.x = -facing.x;
        object().setLocalScale(facing.xy());
        isFacingRight = true;
    } else if (!leftOfTrap && facing.x > 0) {
        facing.x = -facing.x;
        object().setLocalScale(facing.xy());
        isFacingRight = false;
    }
    if (rb2d) {
        // A speed, not a force: a light cat and a heavy one are thrown alike, a short readable
        // hop up and a step back rather than across the level.
        const float a = axesDegrees * kDegToRad;
        const Vec2 up{-std::sin(a), std::cos(a)};
        const Vec2 right{std::cos(a), std::sin(a)};
        const float side = (leftOfTrap ? -1.0f : 1.0f) * knockbackSpeed * kKnockbackSideShare;
        rb2d->setVelocity(up * knockbackSpeed + right * side);
    }
    // Thrown, the cat is in the air: no first jump until it lands again. The trap's throw
    // replaces a launch's.
    EndThrow();
    isGrounded = false;
    isJumping = false;
    isStunned = true;
}

void Player::TakeDamage(float damage) {
    isInvulnerable = true;
    if (!playerCanvas || playerCanvas->GetHealth() <= 0) return;
    playerCanvas->TakeDamage(damage);
    if (playerCanvas->GetHealth() <= 0) {
        Die();
        return;
    }
    isHit = true;
    SetAnim("isHit", true);
    SetAnim("isRunning", false);
    SpawnBlood();
    PlaySound(sfxDie);
}

void Player::Die() {
    if (playerCanvas) playerCanvas->Die();
    SpawnBlood();
    isDead = true;
    EndThrow();
    PlaySound(sfxDie);
    SetAnim("isDead", true);
    isActivatingSwitch = false;
    if (CurrentLives() <= 0 && gameManager) gameManager->isLevelOver = true;
}

void Player::UpdateInvulnerability() {
    if (!isInvulnerable) return;
    if (invulnerableTimer >= 0) {
        invulnerableTimer -= time().deltaTime();
        DamageFlash();
    } else {
        isInvulnerable = false;
        isStunned = false;
        invulnerableTimer = maxInvulnerableTimer;
    }
}

// Three red blinks over the window: tinted, normal, tinted, normal, tinted, then normal.
void Player::DamageFlash() {
    const float t = invulnerableTimer;
    const float m = maxInvulnerableTimer;
    const bool tinted = t > 0.8f * m || (t > 0.4f * m && t <= 0.6f * m) || (t > 0 && t <= 0.2f * m);
    MakeInvisible(tinted);
}

void Player::MakeInvisible(bool isInvisible) {
    for (SpriteRenderer* r : AllPartRenderers())
        r->color = isInvisible ? kFlashTint : Color::white();
}

void Player::SpawnBlood() {
    const Vec3 at = object().position();
    if (!bloodParticle.empty()) {
        if (GameObject* p = engine().instantiate(bloodParticle)) {
            p->setPosition(at);
            p->setRotation(0);
            engine().destroy(p, kBloodLifetime);
        }
    }
    if (!bloodSplatTemplate.empty()) {
        for (auto& mask : masks) {
            if (!mask) continue;
            GameObject* splat = engine().instantiate(bloodSplatTemplate, mask);
            if (!splat) continue;
            // The first splats keep the template's own turn; later ones take the last drawn one.
            if (hasBloodRot) splat->setLocalRotation(bloodRot);
            splat->setPosition(at);
        }
    }
    bloodRot = static_cast<float>(Random::range(0, 360));
    hasBloodRot = true;
    if (GameObject* source = bloodSplatTemplate.object.get()) source->setLocalRotation(bloodRot);
}

void Player::HidePlayer() {
    for (SpriteRenderer* r : AllPartRenderers()) r->sortingLayer = "Hidden";
}

void Player::Respawn() {
    if (CurrentLives() == 0) return;
    if (playerCanvas) playerCanvas->Respawn();
    isDead = false;
    isJumping = false;
    isFalling = false;
    hasDoubleJumped = false;
    isSliding = false;
    isGrounded = true;
    EndThrow();
    for (const char* p : {"isJumping", "isHit", "isSliding", "isRunning", "isDead", "isFalling"})
        SetAnim(p, false);
    if (rb2d) rb2d->setVelocity({0, 0});
    if (circleCollider) circleCollider->setEnabled(true);
    SetGrip(true);
    if (respawnPos) {
        // Back on its own, upright, whatever it was riding when it died.
        if (object().parent()) object().setParent(nullptr, true);
        object().setPosition(respawnPos->position());
        object().setLocalScale(respawnPos->localScale());
        object().setRotation(0);
    }
    isInvulnerable = false;
    isStunned = false;
    invulnerableTimer = maxInvulnerableTimer;
}

}  // namespace nl
