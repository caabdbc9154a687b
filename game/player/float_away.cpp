/*
 * Ages an effect by game time and derives its sway and opacity from that age, until the age
 * reaches the lifetime and the object is destroyed.
 */
#include "game/player/float_away.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/render.hpp"

namespace nl {

NL_COMPONENT(FloatAway) {
    r.field("riseSpeed", &FloatAway::riseSpeed)
        .field("lifetime", &FloatAway::lifetime)
        .field("sway", &FloatAway::sway)
        .field("age", &FloatAway::age);
}

void FloatAway::onBegin() { startX = object().position().x; }

void FloatAway::onFrame() {
    const float dt = time().deltaTime();
    if (dt <= 0) return;
    age += dt;
    Vec3 p = object().position();
    p.y += riseSpeed * dt;
    // Set from startX, not added to the current x, so the sway cannot drift away.
    p.x = startX + sway * std::sin(age * 6.0f);
    object().setPosition(p);
    // Falls evenly: at age 0.6 of 1.2 the alpha is 0.5.
    const float left = std::clamp(1.0f - age / lifetime, 0.0f, 1.0f);
    if (SpriteRenderer* r = object().getComponent<SpriteRenderer>()) r->color.a = left;
    if (age >= lifetime) engine().destroy(&object());
}

}  // namespace nl
