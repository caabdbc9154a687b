#pragma once
#include "engine/app/options.hpp"

namespace nl {

// Runs the game without a window or sound, with a fixed frame time; returns the exit code.
int runHeadless(const Options& options);
// The window app (SDL2); returns the exit code.
int runWindow(const Options& options);

}  // namespace nl
