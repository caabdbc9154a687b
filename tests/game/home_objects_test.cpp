// The timed home objects: upgrade curves, timers and their texts, the catch-up after time away,
// the bank's savings, the cat bed's nap, the fridge's snack and the TV's advert reward.
#include <gtest/gtest.h>

#include "engine/ads/ads.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "game/flow/ads_manager.hpp"
#include "game/home/bank.hpp"
#include "game/home/cat_bed.hpp"
#include "game/home/fridge.hpp"
#include "game/home/main_menu.hpp"
#include "game/home/tv.hpp"
#include "game/stats/player_canvas.hpp"
#include "home_support.hpp"

namespace nl {
namespace {

const double kStart = *Clock::parseIso("2026-12-22T10:00:00Z");

class HomeObjects : public ::testing::Test {
  protected:
    test::QuietLog quiet;
    test::HomeWorld w{kStart};
    MainMenu& menu() { return w.get<MainMenu>("HUD/Home"); }
    Bank& bank() { return w.get<Bank>("HUD/Home/Bank"); }
    CatBed& catBed() { return w.get<CatBed>("HUD/Home/CatBed"); }
    Fridge& fridge() { return w.get<Fridge>("HUD/Home/Fridge"); }
    TV& tv() { return w.get<TV>("HUD/Home/TVObject"); }
    void firstStart() {
        menu().InitializeUpgradeRanks();
        w.frames();
    }
    // Pays for and completes one upgrade at once.
    void upgradeNow(HomeObject& o) {
        w.store().setInt("Coins", 1000000);
        o.BeginUpgrade();
        ASSERT_TRUE(o.isUpgrading());
        o.currentUpgradeTime = 0;
        w.frames();
        ASSERT_FALSE(o.isUpgrading());
    }
};

TEST(HomeTimerTexts, HoursMinutesSecondsAndTheBanksTick) {
    struct Case {
        float seconds;
        const char* hms;
        const char* ms;
    } cases[] = {
        {0, "00:00:00", "00:00"},
        {59, "00:00:59", "00:59"},
        {59.9996f, "00:01:00", "01:00"},
        {60, "00:01:00", "01:00"},
        {3600, "01:00:00", "00:00"},
        {7200, "02:00:00", "00:00"},
        {25 * 3600, "25:00:00", "00:00"},
        {129600, "36:00:00", "00:00"},
        {49 * 3600 + 5, "49:00:05", "00:05"},
        {50 * 3600 + 5, "50:00:05", "00:05"},
        {-0.4f, "00:00:00", "00:00"},
        {-30, "00:00:00", "00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatHoursMinutesSeconds(c.seconds), c.hms) << c.seconds;
        EXPECT_EQ(formatMinutesSeconds(c.seconds), c.ms) << c.seconds;
    }
}

TEST_F(HomeObjects, FirstStartValuesAreWrittenAndShown) {
    firstStart();
    struct Case {
        const char* path;
        const char* cost;
        HomeObject* object;
    } cases[] = {{"HUD/Home/Bank", "100", &bank()},
                 {"HUD/Home/CatBed", "200", &catBed()},
                 {"HUD/Home/Fridge", "100", &fridge()},
                 {"HUD/Home/TVObject", "500", &tv()}};
    for (const Case& c : cases) {
        EXPECT_EQ(w.text(std::string(c.path) + "/Window/Cost"), c.cost) << c.path;
        EXPECT_EQ(w.text(std::string(c.path) + "/Window/Level"), "1") << c.path;
        EXPECT_EQ(w.get<Image>(std::string(c.path) + "/Window/RankBar").fillAmount, 0.0f);
        EXPECT_EQ(c.object->savedUpgradeTime, 7200.0f);
        EXPECT_FALSE(c.object->isUpgrading());
    }
}

// A save from when the fridge's first upgrade was free keeps everything but that price.
TEST_F(HomeObjects, AnOldSavesFreeFridgeUpgradeGetsItsPrice) {
    firstStart();
    w.store().setInt("fUpCost", 0);
    w.store().setInt("fUpPow", 2);
    w.restart(60);
    w.frames();
    EXPECT_EQ(fridge().savedUpgradeCost, 100);
    EXPECT_EQ(w.store().getInt("fUpCost"), 100);
    EXPECT_EQ(w.text("HUD/Home/Fridge/Window/Cost"), "100");
    EXPECT_EQ(fridge().savedUpgradePower, 2);
    // A price that had already grown stays as it is.
    w.store().setInt("fUpCost", 700);
    w.restart(60);
    w.frames();
    EXPECT_EQ(fridge().savedUpgradeCost, 700);
}

// Price and length of every upgrade across two levels, and the stat each step raises.
TEST_F(HomeObjects, PriceAndTimeCurvesAcrossRanksAndLevels) {
    firstStart();
    struct Member {
        HomeObject* object;
        int firstCost, growth;
        int* rankStat;   // raised by rank steps
        int* levelStat;  // raised by level steps
    } members[] = {
        {&bank(), 100, 500, &bank().savedUpgradeCap, &bank().savedUpgradePower},
        {&catBed(), 200, 200, &catBed().savedUpgradeDuration, &catBed().savedUpgradePower},
        {&fridge(), 100, 100, &fridge().savedUpgradeSpeed, &fridge().savedUpgradePower},
        {&tv(), 500, 200, &tv().savedUpgradePower, &tv().savedUpgradeSpeed},
    };
    for (const Member& m : members) {
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(std::string(m.object->traits().name) + " upgrade " + std::to_string(n));
            EXPECT_EQ(m.object->savedUpgradeCost, m.firstCost + m.growth * (n - 1));
            EXPECT_EQ(m.object->savedUpgradeTime, 7200.0f + 3600.0f * (n - 1));
            w.store().setInt("Coins", m.object->savedUpgradeCost);
            m.object->BeginUpgrade();
            EXPECT_EQ(w.store().getInt("Coins"), 0);  // exactly the price: paid to 0
            EXPECT_EQ(m.object->currentUpgradeTime, 7200.0f + 3600.0f * (n - 1));
            m.object->currentUpgradeTime = 0;
            w.frames();
            // n upgrades done: n / 4 level steps, the rest rank steps.
            EXPECT_EQ(m.object->savedUpgradeLevel, 1 + n / 4);
            EXPECT_EQ(m.object->savedUpgradeRank, n % 4);
            EXPECT_EQ(*m.rankStat, n - n / 4);
            EXPECT_EQ(*m.levelStat, n / 4);
        }
    }
    // The stored values follow, so a restart reads the same curve.
    EXPECT_EQ(w.store().getInt("bUpCost"), 100 + 500 * 8);
    EXPECT_EQ(w.store().getFloat("bUpTime"), 7200.0f + 3600 * 8);
    EXPECT_EQ(w.store().getInt("bLevel"), 3);
    EXPECT_EQ(w.store().getInt("tvUpSpd"), 2);
    EXPECT_EQ(w.text("HUD/Home/Bank/Window/Cost"), "4100");
}

TEST_F(HomeObjects, AnUpgradeNeedsItsPriceAndRunsOneAtATime) {
    firstStart();
    w.store().setInt("Coins", 99);
    bank().BeginUpgrade();
    EXPECT_FALSE(bank().isUpgrading());
    EXPECT_EQ(w.store().getInt("Coins"), 99);
    // The fridge's first upgrade has a price too, and takes two hours.
    w.store().setInt("Coins", 99);
    fridge().BeginUpgrade();
    EXPECT_FALSE(fridge().isUpgrading());
    w.store().setInt("Coins", 100);
    menu().PromptUpgradeConfirmation(1);
    fridge().BeginUpgrade();
    EXPECT_TRUE(fridge().isUpgrading());
    EXPECT_EQ(w.store().getInt("Coins"), 0);
    EXPECT_FALSE(w.at("HUD/Home/Confirm")->activeSelf());
    EXPECT_TRUE(w.at("HUD/Home/Fridge/Window/UpgradeLocked")->activeSelf());
    w.frames(60);
    EXPECT_EQ(w.text("HUD/Home/Fridge/Window/UpgradeTimer"), "01:59:59");
    // A second payment while one runs would buy nothing.
    w.store().setInt("Coins", 5000);
    bank().BeginUpgrade();
    const int afterBank = w.store().getInt("Coins");
    bank().BeginUpgrade();
    EXPECT_EQ(w.store().getInt("Coins"), afterBank);
    EXPECT_EQ(afterBank, 4900);
}

// Upgrade started, the app quit, started again after some time.
TEST_F(HomeObjects, RunningTimersCatchUpWithTheTimeAway) {
    firstStart();
    w.store().setInt("Coins", 100);
    bank().BeginUpgrade();
    struct Case {
        const char* what;
        double away;
        bool upgraded;
        float remaining;
    } cases[] = {
        {"an hour later", 3600, false, 3600},
        {"after it would have finished", 5 * 3600, true, 10800},  // new full time: 3 hours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HomeWorld again{kStart};
        again.store().setInt("Coins", 100);
        again.get<MainMenu>("HUD/Home").InitializeUpgradeRanks();
        again.frames();
        again.get<Bank>("HUD/Home/Bank").BeginUpgrade();
        again.restart(c.away);
        Bank& b = again.get<Bank>("HUD/Home/Bank");
        EXPECT_NEAR(b.currentUpgradeTime, c.upgraded ? 7200 - c.away : c.remaining, 0.05);
        again.frames();
        EXPECT_EQ(b.savedUpgradeRank, c.upgraded ? 1 : 0);
        EXPECT_EQ(b.savedUpgradeCap, c.upgraded ? 1 : 0);
        EXPECT_EQ(b.isUpgrading(), !c.upgraded);
        EXPECT_NEAR(b.currentUpgradeTime, c.remaining, 0.05);
        // One step only, however long the absence.
        again.frames(5);
        EXPECT_EQ(b.savedUpgradeRank, c.upgraded ? 1 : 0);
    }
}

TEST_F(HomeObjects, AClockSetBackOrAbsurdAbsenceCountsAsNoTimeAway) {
    firstStart();
    w.store().setInt("Coins", 100);
    bank().BeginUpgrade();
    w.frames(60);          // one second of the two hours has run
    w.restart(-3 * 3600);  // the device clock went back three hours
    EXPECT_NEAR(bank().currentUpgradeTime, 7199, 0.05);
    EXPECT_EQ(bank().timeSinceLastOpenedGame, 0.0f);
    EXPECT_TRUE(Log::contains("later than the clock"));
    w.restart(40.0 * 365 * 24 * 3600);  // forty years
    EXPECT_NEAR(bank().currentUpgradeTime, 7199, 0.05);
    EXPECT_TRUE(bank().isUpgrading());
}

// The stamp is shared: the statistics save, a home object saves a minute later, and the next
// start measures from the later one.
TEST_F(HomeObjects, TwoSavesAMinuteApartMeasureFromTheLater) {
    firstStart();
    w.store().setInt("Coins", 100);
    bank().BeginUpgrade();
    w.engine().service<PlayerCanvas>()->Save();
    w.advanceClock(60);
    bank().SavePrefs();
    const float saved = bank().currentUpgradeTime;
    w.restart(600, /*quitCleanly=*/false);
    EXPECT_NEAR(bank().timeSinceLastOpenedGame, 600, 0.05);
    EXPECT_NEAR(bank().currentUpgradeTime, saved - 600, 0.05);
}

// Killed right after paying: the upgrade still runs from the moment it was bought.
TEST_F(HomeObjects, AKillAfterPayingKeepsTheUpgradeAndItsTimer) {
    firstStart();
    w.store().setInt("Coins", 100);
    w.advanceClock(3600);
    bank().BeginUpgrade();
    w.frames();  // the frame's writes commit
    w.restart(600, /*quitCleanly=*/false);
    EXPECT_EQ(w.store().getInt("Coins"), 0);
    EXPECT_TRUE(bank().isUpgrading());
    EXPECT_NEAR(bank().currentUpgradeTime, 7200 - 600, 0.1);
}

// An hour at home, frame by frame: every timer has lost an hour, to the frame, whatever its
// length (a 32-bit countdown near 36 hours rounds each sixtieth of a second by a third).
TEST_F(HomeObjects, AnHourAtHomeCountsAnHourOffEveryTimer) {
    firstStart();
    w.store().setInt("Coins", 1000);
    catBed().UseObject();     // a 36-hour rest
    fridge().BeginUpgrade();  // two hours
    const float rest = catBed().currentCooldownTime, upgrade = fridge().currentUpgradeTime;
    w.frames(3600 * 60);
    EXPECT_NEAR(catBed().currentCooldownTime, rest - 3600, 0.05);
    EXPECT_NEAR(fridge().currentUpgradeTime, upgrade - 3600, 0.05);
}

TEST_F(HomeObjects, BankSavingsAcrossTimeWithTheCapacityCap) {
    firstStart();
    struct Case {
        const char* what;
        int saved;
        float tickLeft;
        int capSteps;
        double away;
        int afterCatchUp;
        int afterFirstFrame;
    } cases[] = {
        // Ticks at 30 s, 90 s, ... 630 s: eleven, paid at once; the next at 690 s.
        {"10 min 59 s", 5, 30, 0, 659, 16, 16},
        {"3 hours at capacity 100", 40, 30, 0, 3 * 3600, 100, 100},
        {"two capacity steps", 0, 30, 2, 4 * 3600, 200, 200},
        {"under a minute", 7, 30, 0, 20, 7, 7},
        {"clock set back", 7, 30, 0, -600, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.store().setInt("bGoldGen", c.saved);
        w.store().setInt("bUpCap", c.capSteps);
        w.store().setFloat("bRegTimer", c.tickLeft);
        w.store().setString("bDateTime", Clock::format(Clock::now()));
        w.restart(c.away, /*quitCleanly=*/false);
        EXPECT_EQ(bank().savedGoldGenerated, c.afterCatchUp);
        w.frames();
        EXPECT_EQ(bank().savedGoldGenerated, c.afterFirstFrame);
        EXPECT_EQ(w.store().getInt("bGoldGen"), c.afterFirstFrame);
    }
    // The clock set right again, with no time gone by: the stamps below are of the real time.
    w.advanceClock(600);
    // A full tick shows 01:00 and fills from empty; the description states the capacity.
    w.store().setInt("bGoldGen", 0);
    w.store().setInt("bUpCap", 2);
    w.store().setFloat("bRegTimer", 30);
    w.store().setString("bDateTime", Clock::format(Clock::now()));
    w.restart(0, false);
    w.frames();
    EXPECT_TRUE(w.at("HUD/Home/Bank/Window/CooldownLocked")->activeSelf());  // nothing to collect
    bank().currentRegenTime = 0;
    w.frames();
    EXPECT_FALSE(w.at("HUD/Home/Bank/Window/CooldownLocked")->activeSelf());
    EXPECT_EQ(w.text("HUD/Home/Bank/Window/CooldownTimer"), "01:00");
    bank().ShowObjectWindow();
    EXPECT_EQ(w.text("HUD/Home/Bank/Window/Description"),
              "Collect your savings, earning 1 gold.\nMaximum 200 gold.");
    w.frames(30);  // half a second off the full minute
    EXPECT_EQ(w.text("HUD/Home/Bank/Window/CooldownTimer"), "00:59");
}

TEST_F(HomeObjects, CollectingMovesTheSavingsToTheGold) {
    firstStart();
    w.store().setInt("Coins", 10);
    bank().savedGoldGenerated = 42;
    bank().UseObject();
    EXPECT_EQ(w.store().getInt("Coins"), 52);
    EXPECT_EQ(w.store().getInt("bGoldGen"), 0);
    EXPECT_EQ(w.text("HUD/Home/Shop/Gold"), "52");
    bank().UseObject();  // nothing saved: nothing added
    EXPECT_EQ(w.store().getInt("Coins"), 52);
    EXPECT_EQ(w.text("HUD/Home/Bank/Window/Description"),
              "Collect your savings, earning 0 gold.\nMaximum 100 gold.");
}

TEST_F(HomeObjects, TheCatBedsNapBoostsThenEndsAndRests) {
    firstStart();
    catBed().ShowObjectWindow();
    EXPECT_EQ(w.text("HUD/Home/CatBed/Window/Description"),
              "Take a cat nap, granting 20% bonus experience for 6 minutes.");
    catBed().UseObject();
    EXPECT_EQ(w.store().getInt("ExpBoost"), 20);
    EXPECT_NEAR(w.store().getFloat("ExpDuration"), 360.0f, 0.05);  // as at the stamp's second
    EXPECT_EQ(w.store().getInt("cbIsOnCd"), 1);
    EXPECT_TRUE(w.at("HUD/Home/CatBed/Window/CooldownLocked")->activeSelf());
    w.frames(2400, 0.1f);  // four minutes at home
    EXPECT_NEAR(catBed().currentBoostDuration, 120, 0.1);
    // The levels: the stored boost holds there; back after three minutes it has run out.
    EXPECT_GT(w.store().getFloat("ExpDuration"), 0.0f);
    w.restart(180);
    EXPECT_EQ(w.store().getFloat("ExpDuration"), 0.0f);
    w.frames();
    EXPECT_EQ(w.store().getFloat("ExpDuration"), 0.0f);
    // 32-bit countdowns near 36 hours lose a few seconds over thousands of frames.
    EXPECT_NEAR(catBed().currentCooldownTime, 129600 - 420, 10);
    // The rest ends after 36 hours.
    w.restart(36 * 3600);
    w.frames();
    EXPECT_EQ(w.store().getInt("cbIsOnCd"), 0);
    EXPECT_FALSE(w.at("HUD/Home/CatBed/Window/CooldownLocked")->activeSelf());
    EXPECT_EQ(w.text("HUD/Home/CatBed/Window/CooldownTimer"), "36:00:00");
}

TEST_F(HomeObjects, TheFridgeRestoresHealthOrLives) {
    firstStart();
    PlayerCanvas& stats = *w.engine().service<PlayerCanvas>();
    struct Case {
        int power;
        float health;
        int lives;
        float healthAfter;
        int livesAfter;
        bool rests;
        const char* description;
    } cases[] = {
        {0, 1, 5, 2.25f, 5, true, "Have a snack, restoring 25% health."},
        {6, 1, 5, 5, 5, true, "Have a snack, restoring 115% health."},
        {0, 5, 5, 5, 5, false, "Have a snack, restoring 25% health."},  // full: nothing
        {7, 1, 8, 5, 9, true, "Have a snack, restoring 2 lives."},
        {7, 1, 9, 1, 9, false, "Have a snack, restoring 2 lives."},  // more than 8 lives
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description + std::string(" at ") + std::to_string(c.health));
        w.store().setInt("fIsOnCd", 0);
        fridge().savedUpgradePower = c.power;
        stats.maxHealth = 5;
        stats.health = c.health;
        stats.lives = c.lives;
        fridge().ShowObjectWindow();
        EXPECT_EQ(w.text("HUD/Home/Fridge/Window/Description"), c.description);
        fridge().UseObject();
        EXPECT_FLOAT_EQ(stats.health, c.healthAfter);
        EXPECT_EQ(stats.lives, c.livesAfter);
        EXPECT_EQ(w.store().getInt("fIsOnCd"), c.rests ? 1 : 0);
    }
}

class TVAdverts : public HomeObjects {
  protected:
    void SetUp() override {
        firstStart();
        ads = &SimulatedAds::install(w.engine());
        ads->initialize("0000000", true);
        w.frames(90);  // the placements load
        w.store().setInt("Coins", 0);
        w.store().setInt("Gems", 0);
    }
    SimulatedAds* ads = nullptr;
};

TEST_F(TVAdverts, TheRewardIsPaidOncePerFinishedAdvertOnly) {
    struct Case {
        std::optional<AdResult> outcome;  // none: let it play to its end
        int power, speed;
        int gold, gems;
        bool rewardWindow;
    } cases[] = {
        {std::nullopt, 0, 0, 100, 0, true},
        {AdResult::Finished, 12, 4, 112, 1, true},
        {AdResult::Skipped, 12, 4, 0, 0, false},
        {AdResult::Failed, 12, 4, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        w.store().setInt("Coins", 0);
        w.store().setInt("Gems", 0);
        w.store().setInt("tvIsOnCd", 0);
        tv().savedUpgradePower = c.power;
        tv().savedUpgradeSpeed = c.speed;
        w.frames(90);
        tv().UseObject();
        EXPECT_TRUE(w.at("HUD/Home/AdConfirm")->activeSelf());
        if (c.outcome) ads->setNextResult(*c.outcome);
        tv().WatchAd();
        tv().WatchAd();  // a second press while it shows starts nothing
        w.frames(6 * 60);
        EXPECT_EQ(w.store().getInt("Coins"), c.gold);
        EXPECT_EQ(w.store().getInt("Gems"), c.gems);
        EXPECT_EQ(w.at("HUD/Home/TVObject/Window/Reward")->activeSelf(), c.rewardWindow);
        EXPECT_EQ(w.at("HUD/Home/TVObject/Window/NoReward")->activeSelf(), !c.rewardWindow);
        EXPECT_FALSE(w.at("HUD/Home/AdConfirm")->activeSelf());
        EXPECT_EQ(tv().isOnCooldown(), c.rewardWindow);  // a paid reward rests the TV
    }
    tv().ShowObjectWindow();
    EXPECT_EQ(w.text("HUD/Home/TVObject/Window/Description"),
              "Watch an Ad, earning 112 Gold and 1 Gems.");
}

TEST_F(TVAdverts, NoAdvertReadyPaysNothing) {
    ads->show(SimulatedAds::kRewarded, [](AdResult) {});  // uses up the loaded advert
    w.frames();
    tv().WatchAd();
    w.frames(10);
    EXPECT_EQ(w.store().getInt("Coins"), 0);
    EXPECT_TRUE(w.at("HUD/Home/TVObject/Window/NoReward")->activeSelf());
    EXPECT_TRUE(
        Log::contains("Rewarded video is not ready at the moment! Please try again later!"));
}

TEST_F(HomeObjects, OneWindowAtATimeAndTheWorldSelectNeedsLives) {
    firstStart();
    bank().ShowObjectWindow();
    menu().ShowOptions();
    fridge().ShowObjectWindow();
    EXPECT_TRUE(w.at("HUD/Home/Fridge/Window")->activeSelf());
    EXPECT_FALSE(w.at("HUD/Home/Bank/Window")->activeSelf());
    EXPECT_FALSE(w.at("HUD/Home/Options")->activeSelf());
    // With no lives the world select stays shut, yet the timers are saved with a new stamp.
    w.engine().service<PlayerCanvas>()->lives = 0;
    w.advanceClock(100);
    menu().ShowWorldSelect();
    EXPECT_EQ(w.store().getString("DateTime"), Clock::format(Clock::now()));
    EXPECT_TRUE(w.store().has("cbCdTimer"));
    EXPECT_TRUE(w.store().has("bRegTimer"));
}

}  // namespace
}  // namespace nl
