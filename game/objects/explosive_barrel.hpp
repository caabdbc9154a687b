#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

// A barrel that explodes when the cat runs into it: the intact barrel vanishes, the explosion
// (which carries the hurting area) shows, and the whole object is gone two seconds later.
class ExplosiveBarrel : public Component {
  public:
    enum class State { Intact, Exploded };

    void onBegin() override;
    void onContactEnter(const Collision& c) override;

    void Explode();

    Ref<GameObject> m_explosion, m_barrel;
    std::string sfxExplosion;  // the blast, heard once
    State state = State::Intact;

    static constexpr float kLingerSeconds = 2.0f;  // game time from the blast until it is gone
};

}  // namespace nl
