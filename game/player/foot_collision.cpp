#include "game/player/foot_collision.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "game/player/player.hpp"

namespace nl {

bool isGround(const GameObject& other) {
    return other.compareTag("Platform") || other.compareTag("MovingPlatform") ||
           other.compareTag("Ramp");
}

Player* findPlayer(Engine& engine) {
    GameObject* cat = engine.find("Player");
    return cat ? cat->getComponent<Player>() : nullptr;
}

namespace {
// Each side's scene name, its partner's field named after the partner's side, as scene files
// and dumps have always named them.
template <class Foot>
void reflectFoot(Reflector<Foot>& r, const char* partnerField) {
    r.field("player", static_cast<Ref<Player> Foot::*>(&FootCollision::player))
        .field(partnerField, static_cast<Ref<FootCollision> Foot::*>(&FootCollision::partner))
        .field("isGrounded", static_cast<bool Foot::*>(&FootCollision::isGrounded));
}

// The upward speed of what the foot stands on, where the cat stands: a swing's seat (which also
// turns about its hinge) or a launch pad rises and sinks with the cat on it.
float groundRise(const GameObject& other, Vec2 feet) {
    const Collider* c = other.getComponent<Collider>();
    const Rigidbody* body = c ? c->attachedBody() : nullptr;
    return body ? body->velocityAt(feet).y : 0.0f;
}
}  // namespace

void groundOnStay(Player* player, bool partnerGrounded, const GameObject& other) {
    if (!player) return;
    const float vy = player->rb2d ? player->rb2d->velocity().y : 0.0f;
    const float rise = groundRise(other, player->object().position().xy());
    // Overlaps are reported as they stood before a physics step moved the bodies, so the step
    // that lifts the cat off still reports its feet on the ground. A rising cat is leaving,
    // not landing, whatever threw it up: its own jump, its air jump past a slope or a tilted
    // platform, or a knockback.
    if (vy - rise > kLeavingSpeed) return;
    if (other.compareTag("Platform") || other.compareTag("MovingPlatform")) {
        // At rest on what it stands on: still ground exactly still, a moving seat at its speed.
        const bool atRest = rise == 0.0f ? vy == 0.0f : std::fabs(vy - rise) <= kRestOnMovingGround;
        if ((partnerGrounded || atRest) && !player->isHit) player->SetGrounded();
    }
    if (other.compareTag("Ramp") && !player->isHit) player->SetGrounded();
}

NL_COMPONENT(LeftFootCollision) { reflectFoot(r, "rightFoot"); }
NL_COMPONENT(RightFootCollision) { reflectFoot(r, "leftFoot"); }

void FootCollision::onBegin() {
    player = findPlayer(engine());
    partner = nullptr;
    if (const GameObject* parent = object().parent())
        for (const auto& sibling : parent->children())
            if (auto* foot = sibling->getComponent<FootCollision>(); foot && foot->side != side)
                partner = foot;
    if (!partner)
        Log::line(std::string(side == FootSide::Left ? "LeftFootCollision" : "RightFootCollision") +
                  " on \"" + object().path() + "\": no foot of the other side beside it");
}

void FootCollision::onZoneEnter(const Collision& c) {
    if (!isGround(*c.other) || !player) return;
    if (side == FootSide::Left) {
        // A hurt cat landing on its left foot stays hurt, and this foot stays up.
        if (!player->isHit) isGrounded = true;
    } else if (player->isHit) {
        // The right foot touching ground ends the hurt state; its own flag waits for the next
        // entry.
        player->isHit = false;
    } else {
        isGrounded = true;
    }
}

void FootCollision::onZoneStay(const Collision& c) {
    groundOnStay(player, partner && partner->isGrounded, *c.other);
}

void FootCollision::onZoneExit(const Collision& c) {
    if (isGround(*c.other)) isGrounded = false;
}

}  // namespace nl
