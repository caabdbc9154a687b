#include "game/objects/explosive_barrel.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/physics.hpp"
#include "game/flow/audio_manager.hpp"

namespace nl {

NL_COMPONENT(ExplosiveBarrel) {
    r.field("m_explosion", &ExplosiveBarrel::m_explosion)
        .field("m_barrel", &ExplosiveBarrel::m_barrel)
        .field("sfxExplosion", &ExplosiveBarrel::sfxExplosion)
        .field("state", &ExplosiveBarrel::state, {"Intact", "Exploded"})
        .method("Explode", &ExplosiveBarrel::Explode);
}

void ExplosiveBarrel::onBegin() {
    if (m_explosion) m_explosion->setActive(false);
    if (m_barrel) m_barrel->setActive(true);
}

void ExplosiveBarrel::onContactEnter(const Collision& c) {
    if (c.other->compareTag("Player")) Explode();
}

// Once only: the cat's two colliders, or two bodies at once, touch it in the same step.
void ExplosiveBarrel::Explode() {
    if (state == State::Exploded) return;
    state = State::Exploded;
    if (m_explosion) m_explosion->setActive(true);
    if (auto* rb = object().getComponent<Rigidbody>()) {
        rb->setKinematic(true);
        rb->setVelocity({0, 0});  // a kinematic body would otherwise drift on with the barrel
        rb->setAngularVelocity(0);
    }
    if (auto* own = object().getComponent<Collider>()) own->setEnabled(false);
    if (m_barrel) m_barrel->setActive(false);
    if (auto* audio = engine().service<AudioManager>(); audio && !sfxExplosion.empty())
        audio->PlayOnce(sfxExplosion);
    engine().destroy(&object(), kLingerSeconds);
}

}  // namespace nl
