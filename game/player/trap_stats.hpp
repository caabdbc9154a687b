#pragma once
#include "engine/core/component.hpp"

namespace nl {

// On every body that hurts the cat: how much health a touch takes. 0 or less is a lethal hit.
class TrapStats : public Component {
  public:
    float damage = 0.0f;
};

}  // namespace nl
