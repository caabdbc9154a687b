#pragma once
// The advertising service. Placements: "" or "video" for interstitials, "rewardedVideo" for the
// rewarded one. The simulated service loads each placement for a short while, then reports it
// ready; showing one covers the screen with a marked test advert with a countdown and a close
// control, and then reports its outcome once.
#include <functional>
#include <string>

#include "engine/core/engine.hpp"

namespace nl {

enum class AdResult { Finished, Skipped, Failed };

class AdService : public System {
public:
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isReady(const std::string& placement) const = 0;
    // Shows the placement; `done` is called exactly once with the outcome (Failed at once when
    // it is not ready).
    virtual void show(const std::string& placement, std::function<void(AdResult)> done) = 0;
    virtual bool isShowing() const = 0;
    virtual void hideBanner() = 0;
};

}  // namespace nl
