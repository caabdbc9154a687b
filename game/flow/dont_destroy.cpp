/*
 * Asks the engine, on creation, to keep its object across loads.
 */
#include "game/flow/dont_destroy.hpp"

#include "engine/core/engine.hpp"

namespace nl {

NL_COMPONENT(DontDestroy) {}

void DontDestroy::onCreate() { engine().keepAcrossLoads(&object()); }

}  // namespace nl
