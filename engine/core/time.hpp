#pragma once
// Game time. Frame hooks read deltaTime, which is real time scaled by timeScale (0 while paused);
// inside onPhysicsStep deltaTime is the fixed step.
namespace nl {

struct Time {
    static constexpr float kFixedStep = 0.02f;  // seconds per physics step
    static constexpr float kMaxFrame = 0.1f;    // seconds; a stall never advances more at once

    float timeScale = 1.0f;
    float unscaledDeltaTime = 0.0f;
    float frameDeltaTime = 0.0f;  // scaled frame time of this frame
    double time = 0.0;            // scaled seconds since start
    double unscaledTime = 0.0;    // real seconds since start
    long long frameCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0.0;

    float deltaTime() const { return inFixedStep ? kFixedStep : frameDeltaTime; }
    float fixedDeltaTime() const { return kFixedStep; }
};

}  // namespace nl
