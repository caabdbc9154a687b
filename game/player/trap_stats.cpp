/*
 * Registers the damage field by name, so scene data can set it.
 */
#include "game/player/trap_stats.hpp"

#include "engine/core/registry.hpp"

namespace nl {

NL_COMPONENT(TrapStats) { r.field("damage", &TrapStats::damage); }

}  // namespace nl
