#pragma once
#include "engine/core/component.hpp"

namespace nl {

// An area below falling traps: falling spikes and drops that reach it are put back.
class TrapCatcher : public Component {
  public:
    void onZoneEnter(const Collision& c) override;
};

}  // namespace nl
