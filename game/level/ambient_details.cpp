/*
 * Scatters a fixed number of small sprites over the camera's view and keeps them drifting there.
 * onBegin seeds the random source from the scene's name and makes the objects; onFrame moves them
 * and wraps them round the same widened view that View works out for both. No detail is made or
 * removed after the start.
 */
#include "game/level/ambient_details.hpp"

#include <cmath>
#include <cstdlib>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/render.hpp"

namespace nl {

NL_COMPONENT(AmbientDetails) {
    r.field("sprites", &AmbientDetails::sprites)
        .field("count", &AmbientDetails::count)
        .field("velocity", &AmbientDetails::velocity)
        .field("speedSpread", &AmbientDetails::speedSpread)
        .field("sway", &AmbientDetails::sway)
        .field("swayRate", &AmbientDetails::swayRate)
        .field("spin", &AmbientDetails::spin)
        .field("sizeRange", &AmbientDetails::sizeRange)
        .field("alpha", &AmbientDetails::alpha)
        .field("sortingLayer", &AmbientDetails::sortingLayer)
        .field("margin", &AmbientDetails::margin)
        .field("made", &AmbientDetails::made);
}

// The camera is looked up once for both.
void AmbientDetails::View(Vec2& centre, Vec2& half) const {
    // Without an active camera the view is taken as 16 by 9 units around this object. With a
    // margin of 1 its half size is then 9 by 5.5.
    const Camera* cam = activeCamera(engine());
    centre = cam ? cam->object().position().xy() : object().position().xy();
    const Vec2 size = cam ? cam->viewSize() : Vec2{16, 9};
    half = {size.x * 0.5f + margin, size.y * 0.5f + margin};
}

void AmbientDetails::onBegin() {
    // The same level shows the same details on every run.
    rng.seed(static_cast<unsigned>(std::strtoul(engine().activeSceneName().c_str(), nullptr, 10)) *
                 7919u +
             17u);
    // All draws share one seeded source, so adding or moving a draw changes the look of the
    // details made after it.
    auto uniform = [this](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    if (sprites.empty() || count <= 0) return;
    Vec2 c, h;
    View(c, h);
    for (int i = 0; i < count; ++i) {
        GameObject* o = engine().createObject("Detail" + std::to_string(i), &object());
        auto* r = o->addComponent<SpriteRenderer>();
        // Pictures are dealt in turn: with 3 sprites, detail 4 gets the one at index 1.
        r->sprite = sprites[static_cast<size_t>(i) % sprites.size()];
        r->sortingLayer = sortingLayer;
        r->color.a = alpha;
        const float size = uniform(sizeRange.x, sizeRange.y);
        o->setLocalScale({size, size});
        o->setPosition(Vec3(c.x + uniform(-h.x, h.x), c.y + uniform(-h.y, h.y), 0));
        // A spread of 0.4 gives a factor from 0.6 to 1.4. It scales the whole velocity, so details
        // differ in pace but not in direction.
        const float speed = 1 + uniform(-speedSpread, speedSpread);
        details.push_back({o, velocity * speed, uniform(0, 6.283f), uniform(-spin, spin)});
    }
    made = count;
}

void AmbientDetails::onFrame() {
    const float dt = time().deltaTime();
    if (dt <= 0 || details.empty()) return;
    age += dt;
    Vec2 c, h;
    View(c, h);
    for (Detail& d : details) {
        Vec3 p = d.object->position();
        // The phase, up to a full turn, keeps the details from swaying in step. At a swayRate of
        // 1.5 a full swing there and back takes about 1.33 seconds.
        const float drift = sway * std::sin(age * swayRate * 6.283f / 2 + d.phase);
        p.x += (d.velocity.x + drift) * dt;
        p.y += (d.velocity.y + drift * 0.5f) * dt;
        // Out of the widened view: back in on the other side.
        if (p.x < c.x - h.x) p.x += 2 * h.x;
        // Moves by the full width and keeps the overshoot: with the centre at 0 and a half width
        // of 9, 9.1 becomes -8.9. The centre is the camera's present one, so details it has left
        // behind reappear ahead of it.
        if (p.x > c.x + h.x) p.x -= 2 * h.x;
        if (p.y < c.y - h.y) p.y += 2 * h.y;
        if (p.y > c.y + h.y) p.y -= 2 * h.y;
        d.object->setPosition(p);
        if (d.spin != 0) d.object->setRotation(d.object->rotation() + d.spin * dt);
    }
}

}  // namespace nl
