#pragma once
// AmbientDetails: a few small things that drift through a level's air - petals and butterflies
// in the meadow, dust and tumbleweeds in the canyon, snow in the snowfields. They live around
// the camera's view and come back on the far side when they leave it, so a handful is enough
// for a level of any length. Purely for the look: they touch nothing, and they draw from a
// random source of their own, so the game's draws stay as they were.
#include <random>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace nl {

class AmbientDetails : public Component {
  public:
    void onBegin() override;
    void onFrame() override;

    std::vector<std::string> sprites;  // picked at random for each detail
    int count = 10;
    Vec2 velocity{0.3f, -0.4f};  // world units per second
    float speedSpread = 0.4f;    // each detail's speed varies by up to this share
    float sway = 0.3f;           // units per second of side-to-side drift
    float swayRate = 1.5f;       // sways per second, roughly
    float spin = 60.0f;          // degrees per second, at most
    Vec2 sizeRange{0.6f, 1.0f};  // scale of the picture
    float alpha = 0.85f;
    std::string sortingLayer = "Default";  // behind the play field's ground
    float margin = 1.0f;                   // units beyond the view where details wrap round

    int made = 0;  // details made; public so that the dump and tests can read it

  private:
    struct Detail {
        GameObject* object;
        Vec2 velocity;
        float phase, spin;
    };
    // The middle of the camera's view and half its size widened by the margin.
    void View(Vec2& centre, Vec2& half) const;

    std::vector<Detail> details;
    std::mt19937 rng;
    float age = 0;
};

}  // namespace nl
