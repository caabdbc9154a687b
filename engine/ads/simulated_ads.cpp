// The simulated advertising service and its test advert screen.
#include <cctype>
#include <cmath>

#include "engine/ads/ads.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"
#include "engine/ui/ui.hpp"

namespace nl {
namespace {

constexpr Color kPanelColour{0.07f, 0.07f, 0.11f, 0.97f};
constexpr Color kAccent{1.0f, 0.78f, 0.2f, 1};
constexpr Color kCloseColour{0.8f, 0.22f, 0.2f, 1};

// The advert screen's root; its close button calls Close through an ordinary UI callback.
class AdvertScreen : public Component {
  public:
    // Looks the service up on each press, so the button does nothing when the engine's advertising
    // service is not the simulated one.
    void Close() {
        if (auto* ads = SimulatedAds::of(engine())) ads->close();
    }
};

// Rounds up, so 4.2 seconds left reads "Ends in 5" and 0 appears only once the time is spent; a
// negative rest counts as 0.
std::string countdownText(double secondsLeft) {
    return "Ends in " + std::to_string(static_cast<int>(std::ceil(std::max(secondsLeft, 0.0))));
}

// Equal anchors pin a child of fixed size to one point of its parent; anchors {0, 0} and {1, 1}
// with size zero make it fill the parent.
GameObject* uiChild(Engine& engine, GameObject* parent, const char* name, Vec2 anchorMin,
                    Vec2 anchorMax, Vec2 size, Vec2 pivot = {0.5f, 0.5f}, Vec2 offset = {}) {
    GameObject* o = engine.createObject(name, parent);
    auto* r = o->addComponent<UiRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->size = size;
    r->pivot = pivot;
    r->offset = offset;
    return o;
}

Text* addText(GameObject* o, const std::string& text, int fontSize, Color colour, bool bold) {
    auto* t = o->addComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = colour;
    t->bold = bold;
    return t;
}

}  // namespace

// The registered name has to match the one in the Callback that buildScreen gives the close
// button.
NL_COMPONENT(AdvertScreen) { r.method("Close", &AdvertScreen::Close); }

const char* adsGameId() { return NL_ADS_GAME_ID; }
bool adsTestMode() { return NL_ADS_TEST_MODE; }

// The reference is taken before ownership moves to the engine. Filing it under AdService, not
// SimulatedAds, is what lets of() and the game find it by the interface.
SimulatedAds& SimulatedAds::install(Engine& engine) {
    auto ads = std::make_unique<SimulatedAds>(engine);
    SimulatedAds& ref = *ads;
    engine.addService(typeid(AdService), std::move(ads));
    return ref;
}

SimulatedAds* SimulatedAds::of(Engine& engine) {
    return dynamic_cast<SimulatedAds*>(engine.service<AdService>());
}

// Both "" and "video" must lead to one entry of m_readyAt, or using up an advert under one name
// would leave it ready under the other.
std::string SimulatedAds::canonical(const std::string& placement) {
    return placement.empty() ? kInterstitial : placement;
}

// A malformed identifier is only logged; the service starts all the same. A second call changes
// nothing, not even the test mode.
void SimulatedAds::initialize(const std::string& gameId, bool testMode) {
    if (m_initialized) return;  // once per run, as a real service
    bool digits = gameId.size() == 7;
    for (char c : gameId) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (!digits)
        Log::line("Adverts: the game identifier \"" + gameId +
                  "\" is not the 7 digits the service issues; set NL_ADS_GAME_ID in the build.");
    m_initialized = true;
    m_gameId = gameId;
    m_testMode = testMode;
    // Both placements load side by side: initialized at 2.0 s, they are ready from 3.0 s.
    double loaded = m_engine.time().unscaledTime + kLoadSeconds;
    m_readyAt[kInterstitial] = loaded;
    m_readyAt[kRewarded] = loaded;
}

// Nothing is ready while an advert is on screen, which is how show() turns down a second one. The
// small tolerance absorbs rounding in the summed frame times.
bool SimulatedAds::isReady(const std::string& placement) const {
    if (!m_initialized || m_showing) return false;
    auto it = m_readyAt.find(canonical(placement));
    return it != m_readyAt.end() && m_engine.time().unscaledTime + 1e-9 >= it->second;
}

void SimulatedAds::show(const std::string& placement, std::function<void(AdResult)> done) {
    std::string name = canonical(placement);
    // Before initialize the map is empty and any name would look unknown, so the message waits for
    // that.
    if (!m_readyAt.count(name) && m_initialized)
        Log::line("Adverts: there is no placement \"" + placement + "\" (there are \"" +
                  kInterstitial + "\" and \"" + kRewarded + "\").");
    // Covers not initialized, unknown, still loading and already showing. Returning before any
    // member is written leaves a running advert and its callback untouched.
    if (!isReady(name)) {
        if (done) done(AdResult::Failed);
        return;
    }
    // Reached only for a ready placement, so a show that failed above leaves the forced result
    // waiting for the next one.
    if (m_forced == AdResult::Failed) {
        // The loaded advert would not play: it is used up, and the placement loads again.
        m_forced.reset();
        m_readyAt[name] = m_engine.time().unscaledTime + kLoadSeconds;
        if (done) done(AdResult::Failed);
        return;
    }
    m_showing = true;
    m_placement = name;
    m_done = std::move(done);
    m_endsAt = m_engine.time().unscaledTime + kAdvertSeconds;
    // Handed from the next advert to this one and then cleared, so a forced result counts once;
    // lateFrame() acts on it.
    m_endThisFrame = m_forced;
    m_forced.reset();
    buildScreen(name);
}

// Without an advert on screen this does nothing, so a late press cannot report a second outcome.
void SimulatedAds::close() {
    if (m_showing) finish(AdResult::Skipped);
}

// The order decides the outcome: a forced result wins, then a lost screen counts as Skipped, and
// only then does the clock count. Shown at 10 s, an advert finishes in the first late frame at 15
// s or after.
void SimulatedAds::lateFrame() {
    if (!m_showing) return;
    if (m_endThisFrame) return finish(*m_endThisFrame);
    // Something else took the screen down (the world was cleared): the player saw no end.
    if (!m_screen || m_screen->isDestroyed()) return finish(AdResult::Skipped);
    double left = m_endsAt - m_engine.time().unscaledTime;
    if (left <= 1e-9) return finish(AdResult::Finished);
    if (Text* t = m_countdown.get()) t->text = countdownText(left);
}

// All state is put back before the callback runs, so it finds the service idle. It can show the
// other placement at once if that has loaded; the same one fails until its kLoadSeconds have
// passed.
void SimulatedAds::finish(AdResult result) {
    m_showing = false;
    m_endThisFrame.reset();
    m_readyAt[m_placement] = m_engine.time().unscaledTime + kLoadSeconds;  // the next one loads
    if (GameObject* screen = m_screen.get(); screen && !screen->isDestroyed())
        m_engine.destroy(screen);
    m_screen = nullptr;
    m_countdown = nullptr;
    // Moved out first: the callback may show the next advert.
    auto done = std::move(m_done);
    // A moved-from std::function may still hold something, so it is emptied by hand. This must
    // come before the call, or it would wipe the callback of an advert shown from inside it.
    m_done = nullptr;
    if (done) done(result);
}

void SimulatedAds::buildScreen(const std::string& placement) {
    Engine& e = m_engine;
    GameObject* root = e.createObject(kScreenName);
    // A scene load during the advert would otherwise take the screen away, and lateFrame() would
    // report Skipped.
    e.keepAcrossLoads(root);
    root->addComponent<Canvas>()->sortOrder = kSortOrder;
    root->addComponent<AdvertScreen>();

    // The panel covers the whole screen and so takes every pointer meant for the game below.
    GameObject* panel = uiChild(e, root, "Panel", {0, 0}, {1, 1}, {0, 0});
    panel->addComponent<Image>()->color = kPanelColour;

    addText(uiChild(e, root, "Title", {0.5f, 0.38f}, {0.5f, 0.38f}, {1000, 110}), "TEST ADVERT", 80,
            kAccent, true);
    std::string kind = placement == kRewarded ? "Rewarded video" : "Interstitial";
    addText(uiChild(e, root, "Placement", {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 50}),
            kind + (m_testMode ? " - test mode" : ""), 32, Color::white(), false);
    m_countdown = addText(uiChild(e, root, "Countdown", {0.5f, 0.62f}, {0.5f, 0.62f}, {600, 70}),
                          countdownText(kAdvertSeconds), 44, Color::white(), true);

    // Anchor and pivot are both the top right corner, so the offset sets the button 24 units in
    // from each edge.
    GameObject* close = uiChild(e, root, "Close", {1, 0}, {1, 0}, {190, 76}, {1, 0}, {-24, 24});
    close->addComponent<Image>()->color = kCloseColour;
    Callback cb{kScreenName, "AdvertScreen", "Close", {}, {}};
    cb.resolved = root;
    close->addComponent<Button>()->onClick.push_back(cb);
    auto* label = addText(uiChild(e, close, "Label", {0, 0}, {1, 1}, {0, 0}), "Close  X", 34,
                          Color::white(), true);
    // The label fills the button and lies over it; if it took the pointer, presses would not reach
    // the button.
    label->object().getComponent<UiRect>()->raycastTarget = false;

    // lateFrame() watches this reference to notice that the screen is gone, and finish() destroys
    // the object through it.
    m_screen = root;
}

NL_SYSTEM(SimulatedAds, 60) { return &SimulatedAds::install(engine); }

}  // namespace nl
