#pragma once
// HomeObject: what the bank, cat bed, fridge and TV share. Each is upgraded for gold over real
// time: three rank steps, then a level step, each dearer and one hour longer than the last. The
// cat bed, fridge and TV rest for a real-time cooldown after use. Running timers are saved with
// a UTC stamp and caught up with the time away when the home scene starts again.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"

namespace nl {

class GameObject;
class Image;
class MainMenu;
class PlayerCanvas;
class SaveStore;
class Text;

// "{0:D2}:{1:D2}:{2:D2}": whole hours (a day counts 24), minutes, seconds of a time rounded to
// the millisecond. A negative time (a timer that ran out between two frames) shows as zero.
std::string formatHoursMinutesSeconds(float seconds);
// "{0:D2}:{1:D2}": minutes (0..59) and seconds, as the bank's gold tick shows them.
std::string formatMinutesSeconds(float seconds);

// A countdown shown in a float field but counted in double. A float near hours subtracts a
// sixtieth of a second with a rounding error of up to a tenth of its own size, always the
// same way, so a timer counted in floats frame by frame runs minutes fast over a day at home.
// A value written into the field from outside (a catch-up, a start) is taken as it stands.
struct ExactCountdown {
    double exact = 0;
    float last = 0;
    void step(float& shown, double seconds) {
        if (shown != last) exact = shown;
        exact -= seconds;
        shown = static_cast<float>(exact);
        last = shown;
    }
};

// The saved keys of one member, with its prefix ("b", "cb", "f", "tv").
struct HomeObjectKeys {
    const char* upCost;
    const char* level;
    const char* upRank;
    const char* upPower;
    const char* upSecond;  // capacity, duration or speed
    const char* upTime;
    const char* isUp;
    const char* upTimer;
    const char* isOnCd;  // null: the member has no cooldown (the bank)
    const char* cdTimer;
    // The object's own save stamp: its remaining times count from it, so that a stamp written
    // elsewhere (the statistics save in the levels too) never moves them.
    const char* stamp;
};

// How the members differ.
struct HomeObjectTraits {
    const char* name;  // for log lines
    HomeObjectKeys keys;
    int firstCost;             // gold price of the first upgrade
    int costGrowth;            // added to the price after every completed upgrade
    bool rankStepRaisesPower;  // the TV: rank steps raise power, level steps speed
    int cooldown;              // seconds; 0 for the bank
};

class HomeObject : public Component {
  public:
    // Real time away longer than this is taken for a broken clock and counts as none.
    static constexpr float kMaxTimeAway = 10.0f * 365.25f * 24 * 3600;  // seconds (10 years)
    static constexpr float kFirstUpgradeTime = 7200;                    // seconds
    static constexpr int kUpgradeHoursGrowth = 1;                       // hours added per upgrade

    // Catch-up at creation: takes the time away off the running timers.
    void CheckTimers();
    // Loads the saved stats into the fields.
    virtual void GetPrefs();
    // Writes the first-start values.
    void SetPrefs();
    // Saves the stamp, the remaining times and the member's values.
    virtual void SavePrefs();
    virtual void ShowObjectWindow();
    void CloseObjectWindow();
    virtual void UseObject() {}
    void BeginUpgrade();

    void UpgradeObject();
    void RankUp();
    void LevelUp();
    void IncreaseCost(int cost);
    void IncreaseTime(float time);  // hours
    void UpgradeCountdown();
    void CooldownCountdown();
    virtual void UnlockObject();
    void ResetCooldownTimer();

    void UpdateCostText();
    void UpdateRankBar();
    void UpdateUpgradeText();
    void UpdateUpgradeBar();
    void UpdateCooldownText();
    void UpdateCooldownBar();

    void onCreate() override;
    void onBegin() override;
    void onFrame() override;
    void onAppQuit() override;
    void onAppPause(bool paused) override;

    bool isUpgrading() const;   // the stored upgrade flag is exactly 1
    bool isOnCooldown() const;  // the stored cooldown flag is exactly 1
    virtual const HomeObjectTraits& traits() const = 0;
    // The member's second stat: savedUpgradeCap, savedUpgradeDuration or savedUpgradeSpeed.
    virtual int& secondStat() = 0;

    Ref<MainMenu> mainMenu;
    Ref<PlayerCanvas> playerStats;
    Ref<GameObject> objectWindow;
    Ref<Text> objectDescription;
    float convertToHours = 3600;  // seconds per hour of upgrade growth
    int maxRank = 3;              // rank steps per level
    Ref<GameObject> upgradeLocked;
    Ref<Image> upgradeBar;
    Ref<Text> upgradeCost;
    Ref<Text> upgradeTimer;
    float currentUpgradeTime = 0;  // seconds
    Ref<Image> rankBar;
    Ref<Text> levelNumber;
    Ref<GameObject> cooldownLocked;
    Ref<Image> cooldownBar;
    Ref<Text> cooldownTimer;
    float currentCooldownTime = 0;  // seconds
    int objectCooldown = 0;         // seconds
    int savedUpgradeCost = 0;
    int savedUpgradeLevel = 0;
    int savedUpgradeRank = 0;
    int savedUpgradePower = 0;
    float savedUpgradeTime = 0;         // seconds
    float timeSinceLastOpenedGame = 0;  // seconds from the last stamp to this start

  protected:
    SaveStore& store() const;
    // The statistics, found again when they were created after this object.
    PlayerCanvas* stats();
    // A timer was just started: saves all four objects, so that the stamp and every remaining
    // time agree even if the app is killed before it quits.
    void saveAfterTimerStart();
    // Writes this object's stamp together with every value that counts from it (remaining
    // times, the bank's savings), each as it stands at the stamp's whole second. Whatever the
    // game writes from one stamp on is measured from that stamp at the next start, so nothing
    // is counted twice or lost, whenever the app is killed.
    virtual void saveTimers();
    // Seconds from the stamp just written to now (the stamp keeps whole seconds).
    float stampLag() const { return m_stampLag; }
    // Member hooks.
    virtual void memberCatchUp() {}
    virtual void memberCountdowns() { CooldownCountdown(); }
    virtual void memberBegin();
    void startCooldown();

  private:
    bool m_prefsLoaded = false;
    float m_stampLag = 0;
    ExactCountdown m_upgradeCountdown, m_cooldownCountdown;
};

}  // namespace nl
