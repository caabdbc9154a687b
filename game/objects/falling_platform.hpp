#pragma once
#include "engine/core/component.hpp"

namespace nl {

// A kinematic platform that gives way under the cat: at the first touch its body turns dynamic
// and falls under gravity. Nothing puts it back within the scene.
class FallingPlatform : public Component {
  public:
    void onContactEnter(const Collision& c) override;
};

}  // namespace nl
