/*
 * Runs a home object's upgrade and cooldown timers and keeps its stats in step with the save
 * store. At creation the saved remaining times are reduced by the time away; the stats are loaded
 * before the texts are first drawn, and from then on each frame counts the timers down and
 * refreshes their texts and bars. Whether a timer runs is read from the store each time, while
 * prices, ranks and remaining times live in fields. Starting a timer sets its field and flag first
 * and saves afterwards, because the save writes the remaining time together with the stamp it
 * counts from.
 */
#include "game/home/home_object.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"
#include "game/home/main_menu.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {

namespace {
// Rounds to the millisecond before cutting to whole seconds: 59.9996 becomes 60000 ms and shows as
// 60, while 59.9994 becomes 59999 ms and shows as 59.
long long wholeSeconds(float seconds) {
    long long ms = std::llround(static_cast<double>(seconds) * 1000.0);
    return ms < 0 ? 0 : ms / 1000;
}
}  // namespace

std::string formatHoursMinutesSeconds(float seconds) {
    long long s = wholeSeconds(seconds);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

// Whole hours drop out: 3661 seconds give "01:01".
std::string formatMinutesSeconds(float seconds) {
    long long s = wholeSeconds(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60 % 60, s % 60);
    return buf;
}

SaveStore& HomeObject::store() const { return engine().store(); }

// Tries the object by name, then the service, and keeps what it finds. While nothing is found each
// call looks again, and the result is null.
PlayerCanvas* HomeObject::stats() {
    if (!playerStats) {
        if (GameObject* o = engine().find("PlayerCanvas"))
            playerStats = o->getComponent<PlayerCanvas>();
        if (!playerStats) playerStats = engine().service<PlayerCanvas>();
    }
    return playerStats.get();
}

bool HomeObject::isUpgrading() const { return store().getInt(traits().keys.isUp) == 1; }

// The null test comes first, so a member without a cooldown key never asks the store for it.
bool HomeObject::isOnCooldown() const {
    const char* key = traits().keys.isOnCd;
    return key && store().getInt(key) == 1;
}

void HomeObject::onCreate() {
    if (!mainMenu) mainMenu = MainMenu::above(object());
    stats();
    // A store that met the levels before it ever met the home has progress but no home
    // objects yet: they get their first values here, whoever wrote the rest.
    if (!store().has(traits().keys.level)) SetPrefs();
    CheckTimers();
}

// Works from the store alone, so it can run before GetPrefs has filled the stat fields. With 7200
// seconds left at the stamp and 1800 away, 5400 remain; with 9000 away the field becomes -1800,
// and UpgradeCountdown completes the upgrade the first time it runs.
void HomeObject::CheckTimers() {
    // Saves from before objects kept their own stamp counted from the shared one.
    const char* stampKey = store().has(traits().keys.stamp) ? traits().keys.stamp : keys::kDateTime;
    const TimeAway away = timeAwayFrom(store().getString(stampKey), rewardNow(engine()));
    const std::string name = traits().name;
    float seconds = away.seconds;
    if (!away.parsed) {
        Log::line(name + ": no saved time, so running timers resume where they were saved.");
    } else if (away.clamped) {
        Log::line(name +
                  ": the saved time is later than the clock (set back?); no time away is counted.");
    } else if (seconds > kMaxTimeAway) {
        Log::line(name + ": " + std::to_string(seconds) +
                  " seconds away is beyond any real absence; no time away is counted.");
        seconds = 0;
    }
    timeSinceLastOpenedGame = seconds;
    const HomeObjectKeys& k = traits().keys;
    if (isUpgrading()) currentUpgradeTime = store().getFloat(k.upTimer) - timeSinceLastOpenedGame;
    if (isOnCooldown()) currentCooldownTime = store().getFloat(k.cdTimer) - timeSinceLastOpenedGame;
    memberCatchUp();
    // The caught-up values and a new stamp go to the store together: a kill before the next
    // save must not pay the same time away again.
    saveTimers();
}

void HomeObject::GetPrefs() {
    const HomeObjectKeys& k = traits().keys;
    savedUpgradeCost = store().getInt(k.upCost);
    savedUpgradeLevel = store().getInt(k.level);
    savedUpgradePower = store().getInt(k.upPower);
    savedUpgradeRank = store().getInt(k.upRank);
    secondStat() = store().getInt(k.upSecond);
    savedUpgradeTime = store().getFloat(k.upTime);
    // Keeps onBegin from loading again when the stats were already loaded through the menu.
    m_prefsLoaded = true;
}

// Writes to the store only; the fields keep their old values until GetPrefs reads them back.
void HomeObject::SetPrefs() {
    const HomeObjectKeys& k = traits().keys;
    store().setInt(k.upCost, traits().firstCost);
    store().setInt(k.level, 1);
    store().setInt(k.upRank, 0);
    store().setInt(k.upPower, 0);
    store().setInt(k.upSecond, 0);
    store().setFloat(k.upTime, kFirstUpgradeTime);
    store().setInt(k.isUp, 0);
    if (k.isOnCd) store().setInt(k.isOnCd, 0);
}

void HomeObject::SavePrefs() {
    store().setString(keys::kDateTime, Clock::format(rewardNow(engine())));
    saveTimers();
}

void HomeObject::saveTimers() {
    const HomeObjectKeys& k = traits().keys;
    const DateTime now = rewardNow(engine());
    const std::string stamp = Clock::format(now);
    // The text keeps whole seconds; the times are stored as they stood at that second.
    const auto stampTime = Clock::parse(stamp);
    // At 12:00:00.4 the stamp reads 12:00:00, and 100 seconds left are stored as 100.4. A start at
    // 12:00:10.4 then finds 10.4 seconds away and 90 left, which is what really passed. A stamp
    // that does not parse, or lies after now, adds nothing.
    m_stampLag = stampTime && now >= *stampTime ? static_cast<float>(now - *stampTime) : 0.0f;
    store().setString(k.stamp, stamp);
    store().setFloat(k.upTimer, currentUpgradeTime + m_stampLag);
    if (k.cdTimer) store().setFloat(k.cdTimer, currentCooldownTime + m_stampLag);
}

void HomeObject::saveAfterTimerStart() {
    if (mainMenu)
        mainMenu->SaveHomeObjects();
    else
        SavePrefs();
}

// The menu may close this object's own window along with the others, so it is shown after that
// call, not before.
void HomeObject::ShowObjectWindow() {
    if (mainMenu) mainMenu->CloseWindows();
    show(objectWindow, true);
}

void HomeObject::CloseObjectWindow() { show(objectWindow, false); }

// Pays for the next step and starts its timer at the full savedUpgradeTime; UpgradeCountdown
// carries the step out when the time is up. With too little gold nothing changes, and the
// confirmation window is not closed.
void HomeObject::BeginUpgrade() {
    // The overlay covers the upgrade control while one runs; a second payment would buy nothing.
    if (isUpgrading()) {
        Log::line(std::string(traits().name) + ": an upgrade is already under way.");
        return;
    }
    const int coins = store().getInt(keys::kCoins);
    if (coins < savedUpgradeCost) return;
    // Gold, flag and remaining time are written in this frame and so committed together.
    store().setInt(keys::kCoins, coins - savedUpgradeCost);
    show(upgradeLocked, true);
    currentUpgradeTime = savedUpgradeTime;
    store().setInt(traits().keys.isUp, 1);
    saveAfterTimerStart();
    if (mainMenu) mainMenu->CloseConfirmationWindow();
}

// With maxRank 3 the rank goes 0, 1, 2, 3 over three upgrades; the fourth raises the level and
// puts the rank back to 0.
void HomeObject::UpgradeObject() {
    if (savedUpgradeRank < maxRank)
        RankUp();
    else
        LevelUp();
}

// Each changed field goes to the store at once, so the two agree after the step. Power and the
// second stat swap roles between here and LevelUp: where rank steps raise one, level steps raise
// the other.
void HomeObject::RankUp() {
    const HomeObjectKeys& k = traits().keys;
    store().setInt(k.isUp, 0);
    savedUpgradeRank += 1;
    store().setInt(k.upRank, savedUpgradeRank);
    if (traits().rankStepRaisesPower) {
        savedUpgradePower += 1;
        store().setInt(k.upPower, savedUpgradePower);
    } else {
        secondStat() += 1;
        store().setInt(k.upSecond, secondStat());
    }
    IncreaseCost(traits().costGrowth);
    IncreaseTime(kUpgradeHoursGrowth);
    UpdateRankBar();
    UpdateCostText();
}

void HomeObject::LevelUp() {
    const HomeObjectKeys& k = traits().keys;
    store().setInt(k.isUp, 0);
    savedUpgradeLevel += 1;
    savedUpgradeRank = 0;
    store().setInt(k.upRank, savedUpgradeRank);
    store().setInt(k.level, savedUpgradeLevel);
    if (traits().rankStepRaisesPower) {
        secondStat() += 1;
        store().setInt(k.upSecond, secondStat());
    } else {
        savedUpgradePower += 1;
        store().setInt(k.upPower, savedUpgradePower);
    }
    IncreaseCost(traits().costGrowth);
    IncreaseTime(kUpgradeHoursGrowth);
    UpdateRankBar();
    UpdateCostText();
}

void HomeObject::IncreaseCost(int cost) {
    savedUpgradeCost += cost;
    store().setInt(traits().keys.upCost, savedUpgradeCost);
}

// Hours come in, seconds are kept. The first growth step takes 7200 to 7200 + 3600 x 1 = 10800
// seconds, three hours.
void HomeObject::IncreaseTime(float time) {
    savedUpgradeTime += convertToHours * time;
    store().setFloat(traits().keys.upTime, savedUpgradeTime);
}

void HomeObject::UpgradeCountdown() {
    if (!isUpgrading()) return;
    if (currentUpgradeTime > 0) {
        // The step may leave the time at or below zero; the text then reads 00:00:00, and the next
        // frame completes the upgrade.
        m_upgradeCountdown.step(currentUpgradeTime, time().frameDeltaTime);
    } else {
        UpgradeObject();
        show(upgradeLocked, false);
        store().setInt(traits().keys.isUp, 0);
        // Taken after UpgradeObject has lengthened savedUpgradeTime, so the text shows the next
        // upgrade's length and the bar falls to 1 - 1 = 0.
        currentUpgradeTime = savedUpgradeTime;
    }
    UpdateUpgradeText();
}

void HomeObject::CooldownCountdown() {
    if (!isOnCooldown()) return;
    if (currentCooldownTime > 0) {
        m_cooldownCountdown.step(currentCooldownTime, time().frameDeltaTime);
    } else {
        UnlockObject();
        store().setInt(traits().keys.isOnCd, 0);
        currentCooldownTime = static_cast<float>(objectCooldown);
    }
    UpdateCooldownText();
}

void HomeObject::UnlockObject() {
    show(cooldownLocked, false);
    ResetCooldownTimer();
}

void HomeObject::ResetCooldownTimer() {
    if (cooldownTimer)
        cooldownTimer->text = formatHoursMinutesSeconds(static_cast<float>(objectCooldown));
}

// For members with an isOnCd key only. The remaining time and the flag must be set before the
// save, which stores the time with its stamp.
void HomeObject::startCooldown() {
    show(cooldownLocked, true);
    currentCooldownTime = static_cast<float>(objectCooldown);
    store().setInt(traits().keys.isOnCd, 1);
    saveAfterTimerStart();
}

void HomeObject::UpdateCostText() {
    if (upgradeCost) upgradeCost->text = std::to_string(savedUpgradeCost);
}

// The casts make rank 1 of 3 fill a third of the bar; integer division would leave it at 0 until
// the last rank.
void HomeObject::UpdateRankBar() {
    if (levelNumber) levelNumber->text = std::to_string(savedUpgradeLevel);
    if (rankBar && maxRank > 0)
        rankBar->fillAmount = static_cast<float>(savedUpgradeRank) / static_cast<float>(maxRank);
}

void HomeObject::UpdateUpgradeText() {
    if (upgradeTimer) upgradeTimer->text = formatHoursMinutesSeconds(currentUpgradeTime);
    UpdateUpgradeBar();
}

// Fills as the time runs down: 1800 of 7200 seconds left give 1 - 0.25 = 0.75. A length of 0
// leaves the bar alone, since it would be the divisor.
void HomeObject::UpdateUpgradeBar() {
    if (upgradeBar && savedUpgradeTime > 0)
        upgradeBar->fillAmount = 1 - currentUpgradeTime / savedUpgradeTime;
}

void HomeObject::UpdateCooldownText() {
    if (cooldownTimer) cooldownTimer->text = formatHoursMinutesSeconds(currentCooldownTime);
    UpdateCooldownBar();
}

void HomeObject::UpdateCooldownBar() {
    if (cooldownBar && objectCooldown > 0)
        cooldownBar->fillAmount = 1 - currentCooldownTime / static_cast<float>(objectCooldown);
}

// Puts the lock back when the scene starts during a saved cooldown. A member that overrides this
// has to call it or do the same itself.
void HomeObject::memberBegin() {
    if (isOnCooldown()) show(cooldownLocked, true);
}

void HomeObject::onBegin() {
    // The scene flow loads the stats of all four before this; a scene without it still works.
    if (!m_prefsLoaded) GetPrefs();
    if (isUpgrading()) show(upgradeLocked, true);
    memberBegin();
    UpdateCostText();
    UpdateRankBar();
    // Until a timer runs, its text shows the full length the next one will take.
    if (upgradeTimer && !isUpgrading())
        upgradeTimer->text = formatHoursMinutesSeconds(savedUpgradeTime);
    if (!isOnCooldown()) ResetCooldownTimer();
}

void HomeObject::onFrame() {
    UpgradeCountdown();
    memberCountdowns();
}

void HomeObject::onAppQuit() { SavePrefs(); }

// The operating system may end a backgrounded app without a quit notice.
void HomeObject::onAppPause(bool paused) {
    if (paused) SavePrefs();
}

}  // namespace nl
