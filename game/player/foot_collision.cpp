#include "game/player/foot_collision.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"
#include "game/player/player.hpp"

namespace nl {

bool isGround(const GameObject& other) {
    return other.compareTag("Platform") || other.compareTag("MovingPlatform") ||
           other.compareTag("Ramp");
}

int siblingIndex(const GameObject& o) {
    const GameObject* parent = o.parent();
    if (!parent) return 0;
    for (size_t i = 0; i < parent->childCount(); ++i)
        if (parent->child(i) == &o) return static_cast<int>(i);
    return 0;
}

Player* findPlayer(Engine& engine) {
    GameObject* cat = engine.find("Player");
    return cat ? cat->getComponent<Player>() : nullptr;
}

namespace {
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

}  // namespace nl
