#pragma once
// LevelBounds: closes a level on every side, so nothing can take the cat out of it alive. It sits
// on the cat, reads the level's extent from the camera's bounds (the level's own rectangle) and,
// when the level loads, puts lethal zones beyond both ends and below it and a ceiling over it.
// The cat that gets past an end wall or falls out of the bottom dies and respawns; the ceiling
// keeps a launched cat inside the picture.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace nl {

class LevelBounds : public Component {
  public:
    void onBegin() override;

    // Whether a point lies in the level: between both ends, above the bottom, under the ceiling.
    bool contains(Vec2 p) const;

    static constexpr float kZoneDepth = 6.0f;   // thickness of the lethal zones, units
    static constexpr float kZoneReach = 60.0f;  // how far the end zones reach above the level
    // The bottom zone reaches this far up into the view, so a cat falling out of the level is
    // still in sight when it dies.
    static constexpr float kBottomReach = 0.3f;

    bool m_closed = false;  // the zones are in place (a level with a bounded camera)
    Vec2 m_min, m_max;      // the level's rectangle

  private:
    void AddZone(const char* name, Vec2 centre, Vec2 size, bool lethal);
};

}  // namespace nl
