#pragma once
// The advertising service. Placements: "" or "video" for interstitials, "rewardedVideo" for the
// rewarded one. The simulated service loads each placement for a short while, then reports it
// ready; showing one covers the screen with a marked test advert with a countdown and a close
// control, and then reports its outcome once.
#include <functional>
#include <map>
#include <optional>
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
    // it is not ready). It usually runs in a later frame, so it should reach components through
    // checked references (Ref), not raw pointers.
    virtual void show(const std::string& placement, std::function<void(AdResult)> done) = 0;
    virtual bool isShowing() const = 0;
    virtual void hideBanner() = 0;
};

// The build settings NL_ADS_GAME_ID and NL_ADS_TEST_MODE, for the game's bridge to pass on.
const char* adsGameId();
bool adsTestMode();

class GameObject;
class Text;

// Stands in for a real advertising service on every platform. Each placement loads for
// kLoadSeconds of unscaled time after initialize (and again after each showing); show() puts a
// kept full-screen canvas over everything, "TEST ADVERT" with a countdown of kAdvertSeconds and a
// close button: the countdown running out is Finished, the close button before that Skipped.
// Time is unscaled, so an advert shown while the game is paused still ends.
class SimulatedAds : public AdService {
  public:
    static constexpr float kLoadSeconds = 1.0f;
    static constexpr float kAdvertSeconds = 5.0f;
    static constexpr int kSortOrder = 10000;  // above every canvas of the game
    static constexpr const char* kScreenName = "Test Advert";
    static constexpr const char* kInterstitial = "video";
    static constexpr const char* kRewarded = "rewardedVideo";

    explicit SimulatedAds(Engine& engine) : m_engine(engine) {}
    // Adds a simulated service to the engine as its AdService.
    static SimulatedAds& install(Engine& engine);
    // The engine's service when it is the simulated one, else null.
    static SimulatedAds* of(Engine& engine);

    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override { return m_initialized; }
    bool isReady(const std::string& placement) const override;
    void show(const std::string& placement, std::function<void(AdResult)> done) override;
    bool isShowing() const override { return m_showing; }
    void hideBanner() override { m_bannerHidden = true; }
    void lateFrame() override;

    // Tests and scripted runs: the next advert that is shown ends with `result` at the end of
    // the frame it was shown in, without its countdown. Failed makes the next show of a ready
    // placement fail at once; that loaded advert is used up and the placement loads again.
    void setNextResult(AdResult result) { m_forced = result; }
    // The close button: skips the advert on screen.
    void close();

    const std::string& gameId() const { return m_gameId; }
    bool testMode() const { return m_testMode; }
    bool bannerHidden() const { return m_bannerHidden; }

  private:
    static std::string canonical(const std::string& placement);
    void buildScreen(const std::string& placement);
    void finish(AdResult result);

    Engine& m_engine;
    bool m_initialized = false;
    std::string m_gameId;
    bool m_testMode = true;
    bool m_bannerHidden = false;
    std::map<std::string, double> m_readyAt;  // placement -> unscaled time it is loaded
    bool m_showing = false;
    std::string m_placement;  // the one on screen
    double m_endsAt = 0;
    std::function<void(AdResult)> m_done;
    std::optional<AdResult> m_forced;
    std::optional<AdResult> m_endThisFrame;
    Ref<GameObject> m_screen;
    Ref<Text> m_countdown;
};

}  // namespace nl
