/*
 * Shows and hides the computer's window. Other windows are closed through the main menu first, so
 * whatever that call hides, this window is shown afterwards.
 */
#include "game/home/computer.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/home/main_menu.hpp"

namespace nl {

NL_COMPONENT(Computer) {
    r.field("mainMenu", &Computer::mainMenu).field("objectWindow", &Computer::objectWindow);
    r.method("ShowObjectWindow", &Computer::ShowObjectWindow)
        .method("CloseObjectWindow", &Computer::CloseObjectWindow);
}

void Computer::onCreate() {
    // A menu set by the scene is kept; the search only fills an empty reference.
    if (!mainMenu) mainMenu = MainMenu::above(object());
}

void Computer::ShowObjectWindow() {
    if (mainMenu) mainMenu->CloseWindows();
    if (objectWindow) objectWindow->setActive(true);
}

void Computer::CloseObjectWindow() {
    if (objectWindow) objectWindow->setActive(false);
}

}  // namespace nl
