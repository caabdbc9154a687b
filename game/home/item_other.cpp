/*
 * Switches a shop slot between its buy and locked looks as the player's balance changes. The price
 * is read once at the start; each frame then compares the stored gold and gems with the last ones
 * seen and refreshes the slot on a change. There is no owned state, so a readable price and the
 * balance alone decide.
 */
#include "game/home/item_other.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"
#include "game/home/shop.hpp"

namespace nl {

NL_COMPONENT(ItemOther) {
    r.field("goldCost", &ItemOther::goldCost)
        .field("gemCost", &ItemOther::gemCost)
        .field("playerGold", &ItemOther::playerGold)
        .field("playerGems", &ItemOther::playerGems)
        .field("gemsOnly", &ItemOther::gemsOnly)
        .field("priceReadable", &ItemOther::priceReadable);
}

void ItemOther::onBegin() {
    int price = 0;
    Text* priceText = slotText(object(), "Price");
    priceReadable = priceText && parseWholeNumber(priceText->text, price);
    if (!priceReadable)
        Log::line("ItemOther: the price of \"" + object().name() + "\" is not a whole number.");
    // gemsOnly must be set before this runs, since it decides which cost field receives the price.
    if (gemsOnly)
        gemCost = price;
    else
        goldCost = price;
    UpdateAccessibility();
}

void ItemOther::onFrame() { CheckForUpdate(); }

void ItemOther::CheckForUpdate() {
    const SaveStore& store = engine().store();
    if (store.getInt(keys::kCoins) != playerGold || store.getInt(keys::kGems) != playerGems)
        UpdateAccessibility();
}

// Keeps the balance it judged by, which stops CheckForUpdate from refreshing again on the next
// frame. For a gem item with gemCost 50, 49 gems show the lock and 50 the buy button.
void ItemOther::UpdateAccessibility() {
    const SaveStore& store = engine().store();
    playerGold = store.getInt(keys::kCoins);
    playerGems = store.getInt(keys::kGems);
    m_purchasable = priceReadable && (gemsOnly ? playerGems >= gemCost : playerGold >= goldCost);
    const GameObject& slot = object();
    show(slot.findChild("Buy"), m_purchasable);
    show(slot.findChild("Locked"), !m_purchasable);
    show(slot.findChild("Price"), true);
}

}  // namespace nl
