/*
 * Opens and closes the shop window at home, closing the menu's other windows first and putting the
 * shop in its default state on each opening. An empty link just skips its own step.
 */
#include "game/home/wardrobe.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/home/main_menu.hpp"
#include "game/home/shop.hpp"

namespace nl {

NL_COMPONENT(Wardrobe) {
    r.field("mainMenu", &Wardrobe::mainMenu)
        .field("objectWindow", &Wardrobe::objectWindow)
        .field("shopScreen", &Wardrobe::shopScreen);
    r.method("ShowObjectWindow", &Wardrobe::ShowObjectWindow)
        .method("CloseObjectWindow", &Wardrobe::CloseObjectWindow);
}

void Wardrobe::onCreate() {
    // A menu linked by the scene is kept; only an empty link is looked up from this object.
    if (!mainMenu) mainMenu = MainMenu::above(object());
}

void Wardrobe::ShowObjectWindow() {
    if (mainMenu) mainMenu->CloseWindows();
    if (objectWindow) objectWindow->setActive(true);
    if (shopScreen) shopScreen->SetDefaultShopState();
}

void Wardrobe::CloseObjectWindow() {
    if (objectWindow) objectWindow->setActive(false);
}

}  // namespace nl
