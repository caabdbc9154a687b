/*
 * Sells the shop's items in two steps and keeps its pages in order. PurchaseItem reads a slot's
 * texts, records the item, cost and gold amount in the selected fields and puts up the question;
 * AcceptPurchase then settles from those fields and the saved balances, while CancelPurchase drops
 * the selection. Balances and owned counts live in the save store and are read afresh for each
 * purchase. The page buttons all go through openPage, which puts a page's content back where
 * SetDefaultShopState recorded it, so that call has to come before the pages are used.
 */
#include "game/home/shop.hpp"

#include <optional>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/number_text.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/save_keys.hpp"
#include "game/home/item_character.hpp"

namespace nl {

NL_COMPONENT(Shop) {
    r.field("charactersSet", &Shop::charactersSet)
        .field("accessoriesSet", &Shop::accessoriesSet)
        .field("otherSet", &Shop::otherSet)
        .field("charactersButton", &Shop::charactersButton)
        .field("accessoriesButton", &Shop::accessoriesButton)
        .field("otherButton", &Shop::otherButton)
        .field("charactersPressed", &Shop::charactersPressed)
        .field("accessoriesPressed", &Shop::accessoriesPressed)
        .field("otherPressed", &Shop::otherPressed)
        .field("themesWindow", &Shop::themesWindow)
        .field("goldText", &Shop::goldText)
        .field("gemsText", &Shop::gemsText)
        .field("confirmationWindow", &Shop::confirmationWindow)
        .field("charPos", &Shop::charPos)
        .field("accPos", &Shop::accPos)
        .field("othPos", &Shop::othPos)
        .field("selectedItem", &Shop::selectedItem)
        .field("selectedCost", &Shop::selectedCost)
        .field("selectedValue", &Shop::selectedValue);
    r.method("PurchaseItem", &Shop::PurchaseItem)
        .method("AcceptPurchase", &Shop::AcceptPurchase)
        .method("CancelPurchase", &Shop::CancelPurchase)
        .method("SelectChar", &Shop::SelectChar)
        .method("UpdateCurrencies", &Shop::UpdateCurrencies)
        .method("SetDefaultShopState", &Shop::SetDefaultShopState)
        .method("CharactersButton", &Shop::CharactersButton)
        .method("AccessoriesButton", &Shop::AccessoriesButton)
        .method("OtherButton", &Shop::OtherButton)
        .method("ThemeButton", &Shop::ThemeButton)
        .method("SelectTheme", &Shop::SelectTheme)
        .method("CloseThemesWindow", &Shop::CloseThemesWindow);
}

// On failure out keeps its old value, so the result has to be tested before out is used.
bool parseWholeNumber(const std::string& text, int& out) {
    const std::optional<int> n = wholeNumber(text);
    if (n) out = *n;
    return n.has_value();
}

Text* slotText(GameObject& slot, const char* part) {
    GameObject* c = slot.findChild(part);
    return c ? c->getComponent<Text>() : nullptr;
}

namespace {
// Depth first: an object is tested before its own children, and its whole branch before its next
// sibling, so the first match in scene order wins. The root itself is not tested. Active state is
// not looked at either, which lets an item be found while its page is closed.
GameObject* findNamed(GameObject& root, const std::string& name) {
    for (auto& c : root.children()) {
        if (c->isDestroyed()) continue;
        if (c->name() == name) return c.get();
        if (GameObject* f = findNamed(*c, name)) return f;
    }
    return nullptr;
}

// An item's slot: the shop's own first (a skin or a figure elsewhere may carry the same name),
// then any shown object of that name.
GameObject* slotOf(GameObject& shop, const std::string& item) {
    GameObject* slot = findNamed(shop, item);
    return slot ? slot : shop.engine().find(item);
}

// Both steps of the path must exist on the page; a missing page or content gives null, and the
// callers then leave the position alone.
GameObject* contentOf(GameObject* page) { return page ? page->findChild("View/Content") : nullptr; }
}  // namespace

void Shop::onBegin() { UpdateCurrencies(); }

void Shop::UpdateCurrencies() {
    if (goldText) goldText->text = std::to_string(engine().store().getInt(keys::kCoins));
    if (gemsText) gemsText->text = std::to_string(engine().store().getInt(keys::kGems));
}

// Asks, but moves no money. A slot that is missing or whose texts cannot be read ends the call
// before selectedItem and selectedCost are touched. For "Gold" with Price 5 and Amount 500 the
// question reads "Are you sure you want to purchase 500 Gold for 5 Gems?"; the other items are
// named without an amount.
void Shop::PurchaseItem(std::string itemName) {
    GameObject* slot = slotOf(object(), itemName);
    if (!slot) {
        Log::line("Shop: no item \"" + itemName + "\" to buy.");
        return;
    }
    Text* priceText = slotText(*slot, "Price");
    int price = 0;
    // A negative price is refused because subtracting it in AcceptPurchase would raise the
    // balance.
    if (!priceText || !parseWholeNumber(priceText->text, price) || price < 0) {
        Log::line("Shop: the price of \"" + itemName + "\" is not a whole number; nothing to ask.");
        return;
    }
    std::string question;
    if (itemName == kGoldPack) {
        Text* amountText = slotText(*slot, "Amount");
        int amount = 0;
        if (!amountText || !parseWholeNumber(amountText->text, amount) || amount < 0) {
            Log::line("Shop: the amount of \"Gold\" is not a whole number; nothing to ask.");
            return;
        }
        selectedValue = amount;
        question = "Are you sure you want to purchase " + std::to_string(selectedValue) + " " +
                   kGoldPack + " for " + std::to_string(price) + " Gems?";
    } else {
        question = "Are you sure you want to purchase " + itemName + " for " +
                   std::to_string(price) + (itemName == kGemCharacter ? " Gems?" : " Gold?");
    }
    // The cost is fixed here: AcceptPurchase charges this figure and does not read the slot's
    // price again. The selection is recorded even when there is no window to show the question in.
    selectedItem = itemName;
    selectedCost = price;
    if (!confirmationWindow) return;
    setText(confirmationWindow->findChild("Box/Question"), question);
    confirmationWindow->setActive(true);
}

void Shop::AcceptPurchase() {
    if (selectedItem.empty()) return;  // nothing asked, or already answered
    SaveStore& store = engine().store();
    // The name is copied and the selection cleared before anything is paid, so a second yes finds
    // it empty and returns instead of charging twice.
    const std::string item = selectedItem;
    selectedItem.clear();
    const int coins = store.getInt(keys::kCoins);
    const int gems = store.getInt(keys::kGems);
    // The slots offer a purchase only while the player can pay; the balance is checked here as
    // well, so that no path ever takes a balance below 0. Every write below lands in this
    // frame's commit: the payment and the item are saved together or not at all.
    if (item == kGoldPack) {
        if (gems < selectedCost) {
            Log::line("Shop: not enough gems for the gold.");
            return;
        }
        // With 20 coins, 8 gems, a cost of 5 and an amount of 500, this leaves 520 coins and 3
        // gems.
        store.setInt(keys::kCoins, coins + selectedValue);
        store.setInt(keys::kGems, gems - selectedCost);
    } else {
        GameObject* slot = slotOf(object(), item);
        // What makes an item a character is the ItemCharacter component on its slot, not its name.
        // A character can be owned once; other items may be bought again and are counted.
        const bool isCharacter = slot && slot->getComponent<ItemCharacter>();
        if (isCharacter && store.getInt(item) >= 1) {
            Log::line("Shop: \"" + item + "\" is owned already.");
            return;
        }
        if (item == kGemCharacter) {
            if (gems < selectedCost) {
                Log::line("Shop: not enough gems for \"" + item + "\".");
                return;
            }
            store.setInt(keys::kGems, gems - selectedCost);
        } else {
            if (coins < selectedCost) {
                Log::line("Shop: not enough gold for \"" + item + "\".");
                return;
            }
            store.setInt(keys::kCoins, coins - selectedCost);
        }
        // The item's own name is the key of its count, so renaming a scene object would separate
        // it from what players already own. A character goes from 0 to 1 and is put on at once;
        // another item held twice goes from 2 to 3.
        store.setInt(item, store.getInt(item) + 1);
        if (isCharacter) SelectChar(item);
    }
    show(confirmationWindow, false);
    UpdateCurrencies();
}

void Shop::CancelPurchase() {
    selectedItem.clear();
    show(confirmationWindow, false);
}

// The worn character is kept as a name in the store. AcceptPurchase calls this after the purchase
// has been counted.
void Shop::SelectChar(std::string itemName) {
    engine().store().setString(keys::kActiveChar, itemName);
}

// Records where the contents stand now, so it belongs before the player has scrolled them; called
// later, it would make the scrolled places the new starting ones. It ends on the characters page.
void Shop::SetDefaultShopState() {
    if (GameObject* c = contentOf(charactersSet)) charPos = c->localPosition();
    if (GameObject* c = contentOf(accessoriesSet)) accPos = c->localPosition();
    if (GameObject* c = contentOf(otherSet)) othPos = c->localPosition();
    CharactersButton();
}

// Everything is hidden or reset first and the chosen page's parts are set afterwards; the other
// way round, the reset would undo the choice. The chosen tab's button gives way to its pressed
// picture, and the page starts from contentPos however far it was scrolled before.
void Shop::openPage(GameObject* page, GameObject* button, GameObject* pressed, Vec3 contentPos) {
    show(charactersSet, false);
    show(accessoriesSet, false);
    show(otherSet, false);
    show(page, true);
    show(charactersButton, true);
    show(accessoriesButton, true);
    show(otherButton, true);
    show(button, false);
    show(charactersPressed, false);
    show(accessoriesPressed, false);
    show(otherPressed, false);
    show(pressed, true);
    if (GameObject* c = contentOf(page)) c->setLocalPosition(contentPos);
}

void Shop::CharactersButton() {
    openPage(charactersSet, charactersButton, charactersPressed, charPos);
}
void Shop::AccessoriesButton() {
    openPage(accessoriesSet, accessoriesButton, accessoriesPressed, accPos);
}
void Shop::OtherButton() { openPage(otherSet, otherButton, otherPressed, othPos); }
void Shop::ThemeButton() { show(themesWindow, true); }
void Shop::SelectTheme() { show(themesWindow, false); }
void Shop::CloseThemesWindow() { show(themesWindow, false); }

}  // namespace nl
