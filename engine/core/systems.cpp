/*
 * Collects system factories in a static list as they register, then runs them against an engine in
 * ascending order.
 */
#include "engine/core/systems.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/engine.hpp"

namespace nl {
namespace {
struct Entry {
    const char* name;
    int order;
    SystemFactory factory;
};
// Built on first call, so registrations made during static initialisation find the list ready.
std::vector<Entry>& entries() {
    static std::vector<Entry> e;
    return e;
}
}  // namespace

bool registerSystem(const char* name, int order, SystemFactory factory) {
    entries().push_back({name, order, factory});
    return true;
}

void installSystems(Engine& engine, const SystemEnv& env) {
    auto list = entries();
    // Equal orders keep their registration order.
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (auto& e : list) e.factory(engine, env);
}

}  // namespace nl
