#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

// Keeps a companion object (a mask, a shadow, a rail cover) on the local position of a moving
// platform.
class MovingMasks : public Component {
  public:
    void onFrame() override;

    Ref<GameObject> movingPlatform;
};

}  // namespace nl
