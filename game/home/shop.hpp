#pragma once
// Shop: the wardrobe's window. It sells characters for gold ("Venom" for gems), gold for gems
// and other items for gold, lets the player wear any owned character, and shows the gold and
// gems. Every item is a scene object named as the item; its price and amount are the texts of
// its children, and what the player owns is stored under the item's name.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class GameObject;
class Text;

class Shop : public Component {
  public:
    static constexpr const char* kGemCharacter = "Venom";  // the one character sold for gems
    static constexpr const char* kGoldPack = "Gold";       // gold sold for gems

    void PurchaseItem(std::string itemName);
    void AcceptPurchase();
    void CancelPurchase();
    void SelectChar(std::string itemName);
    void UpdateCurrencies();
    void SetDefaultShopState();
    void CharactersButton();
    void AccessoriesButton();
    void OtherButton();
    void ThemeButton();
    void SelectTheme();
    void CloseThemesWindow();

    void onBegin() override;

    Ref<GameObject> charactersSet, accessoriesSet, otherSet;
    Ref<GameObject> charactersButton, accessoriesButton, otherButton;
    Ref<GameObject> charactersPressed, accessoriesPressed, otherPressed;
    Ref<GameObject> themesWindow;
    Ref<Text> goldText, gemsText;
    Ref<GameObject>
        confirmationWindow;  // the question is the text on its first child's first child

    Vec3 charPos, accPos, othPos;  // recorded positions of the pages' contents
    std::string selectedItem;
    int selectedCost = 0;
    int selectedValue = 0;  // gold being bought ("Gold" only)

  private:
    void openPage(GameObject* page, GameObject* button, GameObject* pressed, Vec3 contentPos);
};

// Reads a whole decimal number (an optional minus, then digits) from a slot's text.
bool parseWholeNumber(const std::string& text, int& out);
// The text of a slot's part ("Price", "Amount", "Name"), or null when the part or its text is
// missing.
Text* slotText(GameObject& slot, const char* part);

}  // namespace nl
