#pragma once
// Bank: earns one gold coin a minute of real time into its savings, up to its capacity, also
// while the player is away; the player collects the savings at its window. Upgrades raise the
// capacity.
#include "game/home/home_object.hpp"

namespace nl {

class Bank : public HomeObject {
  public:
    static constexpr int kCapacityStep = 50;  // gold of capacity per capacity step

    Bank();
    const HomeObjectTraits& traits() const override;
    int& secondStat() override { return savedUpgradeCap; }

    void UseObject() override;  // collect the savings
    void ShowObjectWindow() override;
    void GetPrefs() override;
    void UpdateDescription();
    void RegenCountdown();
    void UpdateRegenText();
    void UpdateRegenBar();
    // maxGold + 50 per capacity step.
    int capacity() const { return capacityFor(savedUpgradeCap); }
    int capacityFor(int capSteps) const { return maxGold + kCapacityStep * capSteps; }

    Ref<Image> regenBar;
    Ref<Text> regenTimer;
    float currentRegenTime = 0;  // seconds to the next gold tick
    float goldRegenTimer = 60;   // seconds per tick
    int goldRegenAmount = 1;     // gold per tick
    int maxGold = 100;           // capacity before upgrades
    int savedUpgradeCap = 0;
    int savedGoldGenerated = 0;  // savings waiting to be collected

  protected:
    void saveTimers() override;
    void memberCatchUp() override;
    void memberCountdowns() override { RegenCountdown(); }
    void memberBegin() override;

  private:
    ExactCountdown m_regenCountdown;
};

}  // namespace nl
