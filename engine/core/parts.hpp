#pragma once
// A component's named parts: objects below its own object (a prefab's picture, its switch
// faces, the cat's feet) found by name or path, never by their place among the children, so a
// prefab's children may come in any order.
#include <string>
#include <string_view>

namespace nl {

class GameObject;

// The descendant of `owner` at `path` ("Picture", "Switches/On"), hidden ones included. When it
// is missing, one log line names the component, the object and the part, and the result is null.
GameObject* needPart(const GameObject& owner, std::string_view component, const std::string& path);

}  // namespace nl
