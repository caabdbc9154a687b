#pragma once
#include "engine/core/component.hpp"

namespace nl {

// Keeps its object across scene loads.
class DontDestroy : public Component {
  public:
    void onCreate() override;
};

}  // namespace nl
