#pragma once
// ItemCharacter: one character's slot in the shop. It follows the stored gold, gems and worn
// character frame by frame and shows itself selected, selectable, purchasable or locked.
#include <string>

#include "engine/core/component.hpp"

namespace nl {

class ItemCharacter : public Component {
  public:
    enum class State { Selected, Selectable, Purchasable, Locked };

    void UpdateAccessibility();
    void CheckForUpdate();
    State state() const { return m_state; }

    void onBegin() override;
    void onFrame() override;

    int goldCost = 0;
    int gemCost = 0;
    int playerGold = 0;          // gold seen at the last refresh
    int playerGems = 0;          // gems seen at the last refresh
    std::string activeChar;      // worn character seen at the last refresh
    std::string characterName;   // the key: the slot's object name
    std::string displayName;     // what the slot shows (child 6)
    bool priceReadable = false;  // the price text held a whole number

  private:
    void remember();
    State m_state = State::Locked;
};

}  // namespace nl
