#pragma once
// CatBed: a nap that raises all experience earned for some minutes, then 36 hours of rest.
#include "game/home/home_object.hpp"

namespace nl {

class CatBed : public HomeObject {
  public:
    static constexpr int kBaseBoost = 20;      // percent
    static constexpr int kBoostPerPower = 10;  // percent per power
    static constexpr int kBaseMinutes = 6;     // minutes, plus one per duration step

    CatBed();
    const HomeObjectTraits& traits() const override;
    int& secondStat() override { return savedUpgradeDuration; }

    void ShowObjectWindow() override;
    void UseObject() override;  // take a nap
    void ExpBoostCountdown();
    int boostPercent() const { return kBaseBoost + kBoostPerPower * savedUpgradePower; }
    int boostMinutes() const { return kBaseMinutes + savedUpgradeDuration; }

    int savedUpgradeDuration = 0;
    float currentBoostDuration = 0;  // seconds; 0 or less when no boost runs

  protected:
    void saveTimers() override;
    void memberCatchUp() override;
    void memberCountdowns() override;

  private:
    ExactCountdown m_boostCountdown;
};

}  // namespace nl
