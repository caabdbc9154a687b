#pragma once
// Fridge: a snack that restores health, or at high power lives, then 20 hours of rest.
#include "game/home/home_object.hpp"

namespace nl {

class Fridge : public HomeObject {
  public:
    static constexpr int kHealthPerPower = 15;     // percent of maximum health per power
    static constexpr int kLivesFromPower = 7;      // power from which the snack gives lives
    static constexpr int kLivesOffset = 5;         // lives given: power - 5
    static constexpr int kMostLivesForSnack = 8;   // with more lives the snack is refused
    static constexpr int kFirstUpgradeCost = 100;  // gold; the first upgrade takes two hours

    Fridge();
    const HomeObjectTraits& traits() const override;
    int& secondStat() override { return savedUpgradeSpeed; }

    void GetPrefs() override;  // also lifts a free first upgrade of older saves to its price
    void ShowObjectWindow() override;
    void UseObject() override;  // have a snack
    bool givesLives() const { return savedUpgradePower >= kLivesFromPower; }
    int healthPercent() const { return healthRestoreAmount + kHealthPerPower * savedUpgradePower; }
    int livesGiven() const { return savedUpgradePower - kLivesOffset; }

    int savedUpgradeSpeed = 0;
    int healthRestoreAmount = 25;  // base percent of maximum health
};

}  // namespace nl
