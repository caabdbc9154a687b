/*
 * Finds a child object by path and logs a miss without stopping, so the caller still has to handle
 * null.
 */
#include "engine/core/parts.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"

namespace nl {

GameObject* needPart(const GameObject& owner, std::string_view component, const std::string& path) {
    GameObject* part = owner.findChild(path);
    if (!part)
        Log::line(std::string(component) + " on \"" + owner.path() + "\": its part \"" + path +
                  "\" is missing");
    return part;
}

}  // namespace nl
