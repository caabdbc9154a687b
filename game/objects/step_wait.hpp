#pragma once
// Waiting inside a mover's task for the next frame.
#include "engine/core/engine.hpp"
#include "engine/core/step_task.hpp"

namespace nl {

// Continues in the task stage of the next frame. A task started from a frame hook would otherwise
// take its second step in that same frame's task stage, and a mover would then move twice in its
// first frame: every mover step must be one frame's worth of motion.
inline StepTask nextFrameOf(Engine& engine) {
    const long long started = engine.frameCount();
    do {
        co_await nextFrame();
    } while (engine.frameCount() == started);
}

}  // namespace nl
