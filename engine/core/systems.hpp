#pragma once
// Engine modules register the systems they bring, so an app installs every module it links
// without a shared list to edit:
//
//   NL_SYSTEM(PhysicsWorld, 100) { return &engine.addService<PhysicsWorld>(engine); }
//
// `order` decides the order systems are added in, which is the order their frame stages run.
#include <string>

namespace nl {

class Engine;
class System;

struct SystemEnv {
    bool headless = true;  // no window, no sound device
};

using SystemFactory = System* (*)(Engine& engine, const SystemEnv& env);

bool registerSystem(const char* name, int order, SystemFactory factory);
// Adds every registered system to the engine, lowest order first.
void installSystems(Engine& engine, const SystemEnv& env);

}  // namespace nl

#define NL_SYSTEM(Name, Order)                                                                  \
    static ::nl::System* nlMakeSystem_##Name(::nl::Engine& engine, const ::nl::SystemEnv& env); \
    [[maybe_unused]] static const bool nlSystemRegistered_##Name =                              \
        ::nl::registerSystem(#Name, Order, &nlMakeSystem_##Name);                               \
    static ::nl::System* nlMakeSystem_##Name([[maybe_unused]] ::nl::Engine& engine,             \
                                             [[maybe_unused]] const ::nl::SystemEnv& env)
