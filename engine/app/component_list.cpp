/*
 * Walks the component registry and turns each type's reflected fields into one JSON text. For a
 * type that can be created, a throwaway instance is made and its plain fields are read back as
 * defaults, so these come from the component's own initial values and not from a second table.
 * Each field passes through kindName for its type word and startValue for its default.
 */
#include "engine/app/component_list.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/loader.hpp"
#include "engine/core/registry.hpp"

namespace nl {
namespace {

using json = nlohmann::json;

const char* kindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "int";
        case FieldKind::Float:
            return "float";
        case FieldKind::String:
            return "string";
        case FieldKind::Vec2:
            return "vec2";
        case FieldKind::Vec3:
            return "vec3";
        case FieldKind::Color:
            return "color";
        case FieldKind::Enum:
            return "enum";
        case FieldKind::ObjectRef:
            return "object";
        case FieldKind::ComponentRef:
            return "component";
        case FieldKind::Template:
            return "template";
        case FieldKind::Callbacks:
            return "callbacks";
        case FieldKind::IntList:
            return "int[]";
        case FieldKind::FloatList:
            return "float[]";
        case FieldKind::StringList:
            return "string[]";
        case FieldKind::Vec2List:
            return "vec2[]";
        case FieldKind::Vec3List:
            return "vec3[]";
        case FieldKind::ObjectRefList:
            return "object[]";
        case FieldKind::ComponentRefList:
            return "component[]";
    }
    // Reached only by a value outside the cases above; a new FieldKind needs its own case or it is
    // listed as "?".
    return "?";
}

// The starting value of a plain field; references, templates and lists start empty.
json startValue(const FieldInfo& f, Component& c) {
    // Null means "no default" to the caller, which then leaves the entry out.
    switch (f.kind) {
        case FieldKind::Bool:
        case FieldKind::Int:
        case FieldKind::Float:
        case FieldKind::String:
        case FieldKind::Vec2:
        case FieldKind::Vec3:
        case FieldKind::Color:
        case FieldKind::Enum:
            return fieldToJson(f, c);
        default:
            return nullptr;
    }
}

}  // namespace

std::string componentListJson() {
    json components = json::object();
    for (const std::string& name : Registry::names()) {
        const TypeInfo* info = Registry::find(name);
        // A type without a create function still gets its fields listed, just without defaults.
        std::unique_ptr<Component> fresh = info->create ? info->create() : nullptr;
        json fields = json::array();
        for (const FieldInfo& f : info->fields) {
            json entry = {{"name", f.name}, {"type", kindName(f.kind)}};
            if (!f.enumNames.empty()) entry["values"] = f.enumNames;
            if (fresh) {
                json v = startValue(f, *fresh);
                // Only null is dropped; a default of false, 0 or "" is still written.
                if (!v.is_null()) entry["default"] = v;
            }
            fields.push_back(std::move(entry));
        }
        components[name] = {{"fields", fields}};
    }
    // The JSON object keeps its keys sorted, so the order of Registry::names() does not affect the
    // text.
    return json({{"components", components}}).dump(1) + "\n";
}

}  // namespace nl
