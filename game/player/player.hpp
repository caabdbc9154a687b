#pragma once
// Player: the cat in a level. It owns the cat's state flags (the contract with every level
// object), its tuning values and its links into the scene; it reads the keyboard, times the
// slide, notices falls and reacts to traps, moving platforms and the exit. Its operations are
// split by concern: core here and in player.cpp, damage in player_damage.cpp, appearance in
// player_appearance.cpp. The actions themselves live in PlayerMovement.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"

namespace nl {

class Animator;
class AudioManager;
class CircleCollider;
class Collider;
class GameManager;
class Input;
class PlayerCanvas;
class PlayerMovement;
class Rigidbody;
class SpriteRenderer;

class Player : public Component {
  public:
    void onBegin() override;
    void onFrame() override;
    void onContactEnter(const Collision& c) override;
    void onContactStay(const Collision& c) override;
    void onContactExit(const Collision& c) override;
    void onZoneEnter(const Collision& c) override;

    // ---- core
    void SetGrounded();  // landing
    void SetFalling();   // the start of a fall
    void ResetSlide();   // the end of a slide
    PlayerCanvas* GetPlayerCanvas() const;
    void InitPlayerCanvas();
    void InitLayerMasks();
    void PrintEvent(std::string s);

    // ---- damage, death and respawn (player_damage.cpp)
    void TakeDamage(float damage);
    void Die();
    void Respawn();
    void UpdateInvulnerability();
    void DamageFlash();
    void MakeInvisible(bool isInvisible);
    void SpawnBlood();
    void HidePlayer();

    // ---- appearance (player_appearance.cpp)
    void CollectPartRenderers();
    void SetCharacter();
    void SetHeads();
    void HandleHeads();
    void AttachHeadAccessory(const Template& accessory);

    // The level exit: the cat vanishes, game time stops, the level is complete.
    void ExitLevel();

    // A hit that throws the cat: it turns to face the trap, loses its own speed and is thrown
    // up and away from the trap along the axes turned by `axesDegrees`, leaves the ground and
    // is stunned. Used by the cat's trigger traps and by solid spike blocks and moving traps.
    void ThrowBack(const GameObject& trap, float axesDegrees);
    // A sideways launch throws the cat: for a short while the throw, not the run keys, owns its
    // horizontal speed. It ends kThrowHold seconds on, or as soon as the cat lands again, or
    // with a hit, a death or a respawn.
    void Throw(Vec2 velocity);
    // A launch pad has let the cat fly: it is off the ground, so a jump in the air is its air
    // jump, as after a hit's throw.
    void Launched();
    void EndThrow();
    bool IsThrown() const { return throwTimer > 0; }
    // Whether a solid touch is under the cat's feet (what it may ride), not at its side or head.
    bool IsUnderfoot(const Collision& c) const;
    // Whether either foot touches ground right now.
    bool FeetOnGround() const;
    bool exitOpen() const;  // the level's exit stands open
    // Stands the cat up straight unless it rides something that may turn.
    void StandUpright();
    // The body shape's grip on the ground: on, except while a slide glides.
    void SetGrip(bool grip);

    // Tuning (per scene).
    float jumpSpeed = 15.0f;  // force of a jump; /1.15 for the air jump, x2 down for a slam
    float moveSpeed = 1.5f;   // running speed, units per second of game time
    // Speed a knockback throws the cat up, units/s, whatever its mass: about one body height;
    // it goes back from the trap by half of this, far enough over the flight to come down out
    // of the trap's reach even when the player runs on towards it once the stun is over.
    float knockbackSpeed = 4.5f;
    float damageTaken = 0.0f;  // health the traps took in this level (read by the score)
    Vec3 pos;                  // working copy of the local position for the run steps
    Vec3 facing;               // working copy of the local scale; x > 0 faces right

    // State flags: who sets and clears each one is part of the contract with the level objects.
    // They stay flags rather than one state: each has its own event and clock (a hit ends on
    // landing, a stun with the flashing window, a slide on its timer even through a fall, a
    // slam during a jump's rise leaves the cat both jumping and falling). The one rule they
    // share: on the ground the cat is neither jumping nor falling and has its air jump back.
    bool isDead = false;
    bool isHit = false;
    bool isJumping = false;
    bool isFalling = false;
    bool isSliding = false;
    bool isFacingRight = true;
    bool hasDoubleJumped = false;
    bool isGrounded = true;
    bool isInvulnerable = false;
    bool isStunned = false;
    bool isNearSwitch = false;
    bool isActivatingSwitch = false;

    // Links, found at onBegin unless set per scene.
    Ref<Animator> animator;
    Ref<Rigidbody> rb2d;
    Ref<CircleCollider> circleCollider;  // the shape a slide switches off
    Ref<Collider> bodyCollider;          // the lower shape, whose grip a slide lets go
    std::vector<Ref<Collider>> feet;     // the two foot sensors
    Ref<GameManager> gameManager;
    Ref<AudioManager> audioManager;
    Ref<PlayerCanvas> playerCanvas;
    Ref<GameObject> playerCanvasGO;
    Template playerCanvasTemplate;  // per scene: the statistics object made when none exists
    Ref<GameObject> HUD;
    Ref<Component> exitDoor;  // the level's exit (a LevelExit)
    Ref<GameObject> respawnPos;
    Ref<PlayerMovement> action;  // per scene
    Ref<GameObject> masksContainer;
    std::vector<Ref<GameObject>> masks;  // per scene, then "Masks"'s children appended
    Template testAcc;                    // per scene: the accessory of the M key
    std::string sfxJump, sfxDoubleJump, sfxSlam, sfxDie;

    // Body parts (per scene).
    Ref<GameObject> headIdle, headJump, headDie;
    Ref<GameObject> earLeft, earRight, armLeft, armRight, legLeft, legRight, body, tail;
    Template bloodParticle;       // made at the cat on each hit and death, gone after 5 s
    Template bloodSplatTemplate;  // placed on every mask on each hit and death

    static constexpr float kSlideLength = 0.75f;        // seconds of game time a slide lasts
    static constexpr float kFallThreshold = -0.1f;      // units/s; slower descents are no fall
    static constexpr float kBloodLifetime = 5.0f;       // seconds the blood particles stay
    static constexpr float kKnockbackSideShare = 0.5f;  // sideways speed / upward speed
    static constexpr const char* kSkinPath = "Player/Skins/";

    static constexpr float kThrowHold = 0.4f;     // seconds a throw keeps the run keys out
    static constexpr float kUnderfootCos = 0.5f;  // a touch within 60 degrees of the feet

    float slideTimer = 0.0f;         // seconds the current slide has lasted
    float throwTimer = 0.0f;         // seconds the current throw still owns the cat's speed
    bool throwAirborne = false;      // the thrown cat has left the ground (so it can land)
    float invulnerableTimer = 0.0f;  // countdown of the window after a hit

  private:
    void PauseKeys(Input& in);
    void ContactDamage(GameObject& trap);
    void TriggerTrapHit(GameObject& trap);
    void Knockback(const GameObject& trap);
    float CurrentHealth() const;
    int CurrentLives() const;
    void PlaySound(const std::string& clip);
    void SetAnim(std::string_view parameter, bool value);

    float maxInvulnerableTimer = 0.5f;  // seconds of the flashing window after a hit
    float bloodRot = 0.0f;              // degrees last given to the splat template
    bool hasBloodRot = false;           // a turn has been drawn (after the first blood)
    float gripFriction = 0.0f;          // the body shape's own friction, off during a slide

    // Idle, dead, jump heads; ears, arms, legs left then right.
    std::array<Ref<SpriteRenderer>, 3> headSprites;
    std::array<Ref<SpriteRenderer>, 2> earSprites, armSprites, legSprites;
    Ref<SpriteRenderer> bodySprite, tailSprite;
    std::vector<SpriteRenderer*> AllPartRenderers() const;
};

}  // namespace nl
