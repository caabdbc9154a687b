#pragma once
#include "engine/core/component.hpp"

namespace nl {

// Turns its object clockwise by a fixed angle every frame. The turn does not use the frame time,
// so it goes on while the game is paused.
class Rotate : public Component {
  public:
    void onBegin() override;
    void onFrame() override;

    float m_rotateSpeed = 0.0f;  // degrees per frame
    Vec3 m_rotation;             // degrees about x, y, z; set at onBegin
};

}  // namespace nl
