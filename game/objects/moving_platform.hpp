#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class MoveObject;

// A platform that shuttles for ever between its start and start + (moveHorizontal, moveVertical)
// on its own mover. The cat rides it by the "MovingPlatform" tag.
class MovingPlatform : public Component {
  public:
    void onBegin() override;
    void onFrame() override;

    float moveSpeed = 0.0f;       // units per second
    float moveHorizontal = 0.0f;  // shuttle distance along local X
    float moveVertical = 0.0f;    // shuttle distance along local Y

  private:
    Ref<MoveObject> moveObject;
};

}  // namespace nl
