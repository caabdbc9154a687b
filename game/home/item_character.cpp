/*
 * Shows a character's shop slot in one of four states, worked out from the store and the slot's
 * own price text. Name and price are read once at the start; after that each frame compares gold,
 * gems and the worn character with the values last seen, and works the state out again only when
 * one differs. Nothing is bought or selected here: the slot only follows what the store holds.
 */
#include "game/home/item_character.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"
#include "game/home/shop.hpp"

namespace nl {

NL_COMPONENT(ItemCharacter) {
    r.field("goldCost", &ItemCharacter::goldCost)
        .field("gemCost", &ItemCharacter::gemCost)
        .field("playerGold", &ItemCharacter::playerGold)
        .field("playerGems", &ItemCharacter::playerGems)
        .field("activeChar", &ItemCharacter::activeChar)
        .field("characterName", &ItemCharacter::characterName)
        .field("displayName", &ItemCharacter::displayName)
        .field("priceReadable", &ItemCharacter::priceReadable);
}

void ItemCharacter::onBegin() {
    // The slot is named as the character: that name is the key of its ownership and of
    // "ActiveChar". Its part "Name" is the name the player reads, which may differ (the first cat's
    // key stays "Beta" for the saves that hold it).
    characterName = object().name();
    if (Text* name = slotText(object(), "Name")) displayName = name->text;
    int price = 0;
    Text* priceText = slotText(object(), "Price");
    priceReadable = priceText && parseWholeNumber(priceText->text, price);
    if (!priceReadable)
        Log::line("ItemCharacter: the price of \"" + object().name() + "\" is not a whole number.");
    // One character is priced in gems, the others in gold. Only the matching cost field is filled,
    // and UpdateAccessibility makes the same choice when it compares.
    if (characterName == Shop::kGemCharacter)
        gemCost = price;
    else
        goldCost = price;
    UpdateAccessibility();
    remember();
}

void ItemCharacter::onFrame() { CheckForUpdate(); }

void ItemCharacter::remember() {
    const SaveStore& store = engine().store();
    playerGold = store.getInt(keys::kCoins);
    playerGems = store.getInt(keys::kGems);
    activeChar = store.getString(keys::kActiveChar);
}

// Ownership is not among the compared values: code that changes it alone must call
// UpdateAccessibility itself.
void ItemCharacter::CheckForUpdate() {
    const SaveStore& store = engine().store();
    if (store.getInt(keys::kCoins) != playerGold || store.getInt(keys::kGems) != playerGems ||
        store.getString(keys::kActiveChar) != activeChar) {
        UpdateAccessibility();
        remember();
    }
}

// The order of the tests decides: a worn character is Selected without a look at ownership, and an
// owned one is Selectable whatever its price. With a goldCost of 500, 499 gold leaves an unowned
// slot Locked and 500 makes it Purchasable. A price that could not be read keeps it Locked however
// much the player has.
void ItemCharacter::UpdateAccessibility() {
    const SaveStore& store = engine().store();
    if (store.getString(keys::kActiveChar) == characterName)
        m_state = State::Selected;
    else if (store.getInt(characterName) == 1)
        m_state = State::Selectable;
    else if (priceReadable &&
             (characterName == Shop::kGemCharacter ? store.getInt(keys::kGems) >= gemCost
                                                   : store.getInt(keys::kCoins) >= goldCost))
        m_state = State::Purchasable;
    else
        m_state = State::Locked;
    const GameObject& slot = object();
    show(slot.findChild("Buy"), m_state == State::Purchasable);
    show(slot.findChild("Locked"), m_state == State::Locked);
    show(slot.findChild("Price"), m_state == State::Purchasable || m_state == State::Locked);
    show(slot.findChild("Select"), m_state == State::Selectable);
    show(slot.findChild("Selected"), m_state == State::Selected);
}

}  // namespace nl
