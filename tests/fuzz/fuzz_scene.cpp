// Scene and prefab files: any bytes are either refused with one log line (the running scene
// stays) or become a scene that runs a few frames, physics included, and dumps. One engine
// serves every run; each run ends by destroying everything, kept objects too, so no run sees
// another's objects. Prefabs named by the input come from the shipped assets.
#include <cstdint>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/loader.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/systems.hpp"

namespace {
nl::Engine& engine() {
    static nl::Engine* e = [] {
        nl::Log::setEcho(false);
        auto* made = new nl::Engine();
        nl::installSystems(*made, nl::SystemEnv{true});
        return made;
    }();
    return *e;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nl::Engine& e = engine();
    std::string text(reinterpret_cast<const char*>(data), size);
    nl::Random::seed(1);

    // As a prefab: built but never live.
    nl::LoadedTree prefab = nl::loadTree(e, text, "fuzz.json", true);
    prefab.roots.clear();

    // As a scene: made live and run.
    if (e.loadSceneFromText("fuzz", text, "fuzz.json")) {
        for (int i = 0; i < 2; ++i) e.frame(1.0f / 60.0f);  // one physics step
        (void)nl::dumpState(e);
    }
    for (nl::GameObject* r : e.roots()) e.destroy(r);
    e.frame(1.0f / 60.0f);
    nl::Log::clear();
    return 0;
}
