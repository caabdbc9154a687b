#include "engine/app/component_list.hpp"

#include <nlohmann/json.hpp>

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
    return "?";
}

// The starting value of a plain field; references, templates and lists start empty.
json startValue(const FieldInfo& f, Component& c) {
    void* a = f.address(c);
    switch (f.kind) {
        case FieldKind::Bool:
            return f.getFlag ? f.getFlag(c) : *static_cast<bool*>(a);
        case FieldKind::Int:
            return *static_cast<int*>(a);
        case FieldKind::Float:
            return *static_cast<float*>(a);
        case FieldKind::String:
            return *static_cast<std::string*>(a);
        case FieldKind::Vec2: {
            auto v = *static_cast<Vec2*>(a);
            return json::array({v.x, v.y});
        }
        case FieldKind::Vec3: {
            auto v = *static_cast<Vec3*>(a);
            return json::array({v.x, v.y, v.z});
        }
        case FieldKind::Color: {
            auto v = *static_cast<Color*>(a);
            return json::array({v.r, v.g, v.b, v.a});
        }
        case FieldKind::Enum: {
            int v = *static_cast<int*>(a);
            if (v >= 0 && v < static_cast<int>(f.enumNames.size())) return f.enumNames[v];
            return v;
        }
        default:
            return nullptr;
    }
}

}  // namespace

std::string componentListJson() {
    json components = json::object();
    for (const std::string& name : Registry::names()) {
        const TypeInfo* info = Registry::find(name);
        std::unique_ptr<Component> fresh = info->create ? info->create() : nullptr;
        json fields = json::array();
        for (const FieldInfo& f : info->fields) {
            json entry = {{"name", f.name}, {"type", kindName(f.kind)}};
            if (!f.enumNames.empty()) entry["values"] = f.enumNames;
            if (fresh) {
                json v = startValue(f, *fresh);
                if (!v.is_null()) entry["default"] = v;
            }
            fields.push_back(std::move(entry));
        }
        components[name] = {{"fields", fields}};
    }
    return json({{"components", components}}).dump(1) + "\n";
}

}  // namespace nl
