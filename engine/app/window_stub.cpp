#include "engine/app/headless.hpp"
#include "engine/core/log.hpp"

namespace nl {

// Replaced by the SDL window app.
int runWindow(const Options& options) {
    Log::line("This build has no window yet; running headless.");
    Options o = options;
    o.headless = true;
    return runHeadless(o);
}

}  // namespace nl
