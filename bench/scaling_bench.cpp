// The frame cost of a level as it grows: the same mix of objects at 300 to 10,000 objects.
//
//   BM_FrameScaling/objects:N/merged:M  N objects laid out along a level: 7 in 10 static blocks (a
//                      collider and a sprite), 2 in 10 coins (a trigger zone, a sprite and a
//                      component that ticks every frame), 1 in 10 movers (a kinematic body shuttled
//                      back and forth by its transform); 20 crates fall onto the blocks and come
//                      to rest. One fixed step per frame. merged:1 loads the scene with its static
//                      blocks sharing one body (the scene setting "mergeStatic"), merged:0 with a
//                      body each. Reports ns_per_object: the whole frame divided by N.
//
// A per-object cost that stays flat from 300 to 10,000 objects means nothing in the frame walks
// more than what changed, and what it walks stays in the cache.
#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"

namespace nl {

// Counts game time: the per-frame work a coin or a hazard does.
class ScalingTicker : public Component {
  public:
    float value = 0;
    void onFrame() override { value += time().deltaTime(); }
};
NL_COMPONENT(ScalingTicker) {}

// Moves its object 2 units to and fro by its transform, as scripted movers do.
class ScalingShuttle : public Component {
  public:
    float phase = 0;
    void onFrame() override {
        phase += time().deltaTime();
        float s = static_cast<int>(phase) % 2 == 0 ? 1.0f : -1.0f;
        object().translate({s * 2 * time().deltaTime(), 0, 0});
    }
};
NL_COMPONENT(ScalingShuttle) {}

namespace {

std::string sceneText(int objects, bool merge) {
    std::string s = R"({"settings": {"mergeStatic": )";
    s += merge ? "true" : "false";
    s += R"(}, "objects": [)";
    for (int i = 0; i < objects; ++i) {
        float x = static_cast<float>(i) * 1.5f;
        std::string at = std::to_string(x) + ", " + std::to_string((i % 5) * 0.5f);
        if (i) s += ",\n";
        s +=
            R"({"name": "O)" + std::to_string(i) + R"(", "position": [)" + at +
            R"(], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "builtin/square"}}, )";
        if (i % 10 < 7)
            s += R"({"type": "BoxCollider", "fields": {"size": [1.4, 0.5]}}]})";
        else if (i % 10 < 9)
            s += R"({"type": "CircleCollider", "fields": {"radius": 0.3, "isTrigger": true}},
                    {"type": "ScalingTicker"}]})";
        else
            s += R"({"type": "Rigidbody", "fields": {"bodyType": "Kinematic"}},
                    {"type": "BoxCollider", "fields": {"size": [1, 0.2]}}, {"type": "ScalingShuttle"}]})";
    }
    for (int c = 0; c < 20; ++c) {
        float x = static_cast<float>(c) * static_cast<float>(objects) * 1.5f / 20;
        s +=
            R"(, {"name": "Crate)" + std::to_string(c) + R"(", "position": [)" + std::to_string(x) +
            R"(, 6], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "fields": {"size": [0.5, 0.5]}}]})";
    }
    return s + "]}";
}

void BM_FrameScaling(benchmark::State& state) {
    Log::setEcho(false);
    const int objects = static_cast<int>(state.range(0));
    const bool merge = state.range(1) != 0;
    Engine engine;
    PhysicsWorld::of(engine);
    if (!engine.loadSceneFromText("scaling", sceneText(objects, merge), "scaling.json")) {
        state.SkipWithError("the scaling scene does not load");
        return;
    }
    for (int f = 0; f < 200; ++f) engine.frame(Time::kFixedStep);  // the crates settle
    for (auto _ : state) engine.frame(Time::kFixedStep);
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * objects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Log::setEcho(true);
}
BENCHMARK(BM_FrameScaling)
    ->ArgNames({"objects", "merged"})
    ->ArgsProduct({{300, 1000, 3000, 10000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nl
