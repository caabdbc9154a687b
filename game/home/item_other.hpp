#pragma once
// ItemOther: a slot of the shop's other page (the gold pack, skips...). Purchasable while the
// player can pay, locked otherwise.
#include "engine/core/component.hpp"

namespace nl {

class ItemOther : public Component {
  public:
    void UpdateAccessibility();
    void CheckForUpdate();
    bool purchasable() const { return m_purchasable; }

    void onBegin() override;
    void onFrame() override;

    int goldCost = 0;
    int gemCost = 0;
    int playerGold = 0;
    int playerGems = 0;
    bool gemsOnly = false;  // scene setting: the item is priced in gems
    bool priceReadable = false;

  private:
    bool m_purchasable = false;
};

}  // namespace nl
