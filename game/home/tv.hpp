#pragma once
// TV: watching a rewarded advert pays gold, and from speed 4 on gems as well. The reward is
// paid once for each advert watched to its end, never for one skipped or failed; a paid
// reward rests the TV for its cooldown.
#include "game/home/home_object.hpp"

namespace nl {

class TV : public HomeObject {
  public:
    static constexpr int kBaseGold = 100;     // gold per advert, plus one per power
    static constexpr int kGemsFromSpeed = 4;  // speed from which gems are paid: speed - 3
    static constexpr int kGemsOffset = 3;

    TV();
    const HomeObjectTraits& traits() const override;
    int& secondStat() override { return savedUpgradeSpeed; }

    void ShowObjectWindow() override;
    void UseObject() override;  // asks whether to watch an advert
    // The advert question's accept control: shows the rewarded advert and pays on its outcome.
    void WatchAd();
    void RewardForAd();
    void NoRewardForAd();
    void CloseRewardWindows();
    int goldReward() const { return kBaseGold + savedUpgradePower; }
    int gemReward() const {
        return savedUpgradeSpeed >= kGemsFromSpeed ? savedUpgradeSpeed - kGemsOffset : 0;
    }
    bool isAdvertShowing() const { return m_advertShowing; }

    int savedUpgradeSpeed = 0;
    Ref<GameObject> rewardWindow;
    Ref<GameObject> noRewardWindow;

  private:
    bool m_advertShowing = false;
};

}  // namespace nl
