#pragma once
#include "engine/core/component.hpp"

namespace nl {

// Shows a UI control (the coins' rising "+N") where its object's world position appears through
// the camera: the object is moved in world terms, the control follows on the screen. Objects
// that others move in local steps sit under a parent scaled to world size (the HUD at 0.01).
class WorldPointLabel : public Component {
  public:
    void onLateFrame() override;
};

}  // namespace nl
