#pragma once
// Scene and prefab files (JSON) into object trees, and objects back into JSON for the dump.
// Private to the engine: game code loads scenes through Engine.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/engine.hpp"

namespace nl {

struct LoadedTree {
    std::vector<std::unique_ptr<GameObject>> roots;
    SceneSettings settings;
    std::string error;  // empty on success; otherwise the one line that says what is wrong
};

// Builds the objects of a scene (or a prefab: exactly one root object) without making them
// live. References are resolved against the new tree, then against kept objects.
LoadedTree loadTree(Engine& engine, const std::string& text, const std::string& file, bool prefab);

// A reflected field's value as a scene file writes it (a reference as its object's path).
nlohmann::json fieldToJson(const FieldInfo& f, Component& c);

// Copies reflected fields from one component to another of the same type.
void copyFields(const TypeInfo& type, Component& from, Component& to);

// The state dump of ARCHITECTURE.md as JSON text.
std::string dumpState(Engine& engine);

}  // namespace nl
