/*
 * Keeps one table of reflected types, looked up by name or by C++ type. slot() creates or resets
 * an entry and returns it with empty lists; the find functions only read. byName owns each
 * TypeInfo, and the other two maps point into it.
 */
#include "engine/core/registry.hpp"

#include <unordered_map>

namespace nl {
namespace {
struct Tables {
    std::map<std::string, std::unique_ptr<TypeInfo>> byName;  // in name order, for names()
    // Scene loads look a type up by name for every component they build: hashed, not a walk
    // down the ordered map comparing names.
    std::unordered_map<std::string, TypeInfo*> index;
    std::map<std::type_index, TypeInfo*> byType;
};
// Built on the first call, so static initialisers in other files can use it in whatever order they
// run.
Tables& tables() {
    static Tables t;
    return t;
}
}  // namespace

const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(const std::string& n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

TypeInfo& Registry::slot(const char* name, std::type_index type) {
    auto& t = tables();
    auto& p = t.byName[name];
    if (!p) {
        p = std::make_unique<TypeInfo>();
        // byName[name] has already added the entry, so the first type gets id 1 and 0 stays free
        // for idOf() to mean unknown.
        p->id = static_cast<uint32_t>(t.byName.size());
    }
    p->name = name;
    t.index[p->name] = p.get();
    p->type = type;
    // Registering a name again keeps its address and id but empties its lists, so earlier
    // FieldInfo and MethodInfo pointers become invalid.
    p->fields.clear();
    p->methods.clear();
    t.byType[type] = p.get();
    return *p;
}

const TypeInfo* Registry::find(const std::string& name) {
    auto& t = tables();
    auto it = t.index.find(name);
    return it == t.index.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(std::type_index type) {
    auto& t = tables();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second;
}

uint32_t Registry::idOf(const std::string& name) {
    const TypeInfo* info = find(name);
    return info ? info->id : 0;
}

std::vector<std::string> Registry::names() {
    std::vector<std::string> out;
    for (auto& [n, _] : tables().byName) out.push_back(n);
    return out;
}

const std::string& Registry::unregistered() {
    static const std::string s = "<unregistered>";
    return s;
}

}  // namespace nl
