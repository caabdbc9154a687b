/*
 * Opens and closes the windows of the home screen and passes work on to the home objects, the shop
 * and the walking figure. LoadLevel is looked up at creation, and HomeNavigation is found through
 * it on first use. The home objects, the shop and the navigation are tested before use, so a scene
 * without one skips that part. The four upgradable objects are saved, loaded and reset here as a
 * group, which keeps their stamps and remaining times together.
 */
#include "game/home/main_menu.hpp"

#include <iterator>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "game/flow/load_level.hpp"
#include "game/home/bank.hpp"
#include "game/home/cat_bed.hpp"
#include "game/home/computer.hpp"
#include "game/home/fridge.hpp"
#include "game/home/home_navigation.hpp"
#include "game/home/shop.hpp"
#include "game/home/tv.hpp"
#include "game/home/wardrobe.hpp"
#include "game/player/player_main.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {

NL_COMPONENT(MainMenu) {
    r.field("loadLevel", &MainMenu::loadLevel)
        .field("homeNavigation", &MainMenu::homeNavigation)
        .field("confirmationWindow", &MainMenu::confirmationWindow)
        .field("adConfirmationWindow", &MainMenu::adConfirmationWindow)
        .field("catBed", &MainMenu::catBed)
        .field("fridge", &MainMenu::fridge)
        .field("wardrobe", &MainMenu::wardrobe)
        .field("bank", &MainMenu::bank)
        .field("tv", &MainMenu::tv)
        .field("computer", &MainMenu::computer)
        .field("controlsWindow", &MainMenu::controlsWindow)
        .field("optionsWindow", &MainMenu::optionsWindow)
        .field("creditsWindow", &MainMenu::creditsWindow)
        .field("devOptionsWindow", &MainMenu::devOptionsWindow)
        .field("quitConfirmation", &MainMenu::quitConfirmation)
        .field("shop", &MainMenu::shop);
    // Methods are registered under these strings so that they can be called by name, the way
    // HomeButton reaches "HidePages" on LoadLevel. A changed string cuts off whoever still uses
    // the old one.
    r.method("CloseWindows", &MainMenu::CloseWindows)
        .method("DisableComputerWindows", &MainMenu::DisableComputerWindows)
        .method("ShowControls", &MainMenu::ShowControls)
        .method("ShowCredits", &MainMenu::ShowCredits)
        .method("ShowDevOptions", &MainMenu::ShowDevOptions)
        .method("ShowOptions", &MainMenu::ShowOptions)
        .method("BackButton", &MainMenu::BackButton)
        .method("QuitGame", &MainMenu::QuitGame)
        .method("ConfirmQuit", &MainMenu::ConfirmQuit)
        .method("CancelQuit", &MainMenu::CancelQuit)
        .method("ShowWorldSelect", &MainMenu::ShowWorldSelect)
        .method("HomeButton", &MainMenu::HomeButton)
        .method("PromptUpgradeConfirmation", &MainMenu::PromptUpgradeConfirmation)
        .method("CloseConfirmationWindow", &MainMenu::CloseConfirmationWindow)
        .method("PromptAdConfirmation", &MainMenu::PromptAdConfirmation)
        .method("CloseWatchAdWindow", &MainMenu::CloseWatchAdWindow)
        .method("UpdateCurrencies", &MainMenu::UpdateCurrencies)
        .method("GetUpgradeRanks", &MainMenu::GetUpgradeRanks)
        .method("InitializeUpgradeRanks", &MainMenu::InitializeUpgradeRanks)
        .method("WalkTo", &MainMenu::WalkTo);
}

namespace {
// The upgrade question's panels, by the number its buttons send.
constexpr const char* kUpgradePanels[] = {"CatBedPanel", "FridgePanel", "BankPanel", "TVPanel"};
}  // namespace

// "HUD" may be hidden when the menu is created, hence the search that includes hidden objects. A
// loadLevel that is already set is kept.
void MainMenu::onCreate() {
    if (!loadLevel)
        if (GameObject* hud = engine().findIncludingHidden("HUD"))
            loadLevel = hud->getComponent<LoadLevel>();
}

void MainMenu::onLateFrame() { UpdateCurrencies(); }

// Starts at the object itself and climbs through its parents, so the nearest menu wins. Returns
// null when none of them has one.
MainMenu* MainMenu::above(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (auto* menu = o->getComponent<MainMenu>()) return menu;
    return nullptr;
}

// A homeNavigation that is already set wins; otherwise it is fetched from LoadLevel's object and
// kept. Null when neither gives one, so callers test the result.
HomeNavigation* MainMenu::navigation() {
    if (!homeNavigation && loadLevel)
        homeNavigation = loadLevel->object().getComponent<HomeNavigation>();
    return homeNavigation.get();
}

// The upgrade and ad confirmation windows are not closed here; CloseConfirmationWindow and
// CloseWatchAdWindow do that.
void MainMenu::CloseWindows() {
    DisableComputerWindows();
    if (catBed) catBed->CloseObjectWindow();
    if (fridge) fridge->CloseObjectWindow();
    if (wardrobe) wardrobe->CloseObjectWindow();
    if (bank) bank->CloseObjectWindow();
    if (tv) tv->CloseObjectWindow();
    if (computer) computer->CloseObjectWindow();
}

// The methods that open one of these five windows call this first, so that opening one closes the
// other four.
void MainMenu::DisableComputerWindows() {
    show(controlsWindow, false);
    show(optionsWindow, false);
    show(creditsWindow, false);
    show(devOptionsWindow, false);
    show(quitConfirmation, false);
}

void MainMenu::ShowControls() {
    DisableComputerWindows();
    show(controlsWindow, true);
}

void MainMenu::ShowCredits() {
    DisableComputerWindows();
    show(creditsWindow, true);
}

void MainMenu::ShowDevOptions() {
    DisableComputerWindows();
    show(devOptionsWindow, true);
}

void MainMenu::ShowOptions() {
    DisableComputerWindows();
    show(optionsWindow, true);
}

void MainMenu::BackButton() { DisableComputerWindows(); }

void MainMenu::QuitGame() {
    // A page in a browser is only left, never closed by the game: it quits as it always has.
    if (!engine().quitEndsApp() || !quitConfirmation) {
        engine().requestQuit();
        return;
    }
    DisableComputerWindows();
    show(quitConfirmation, true);
}

void MainMenu::ConfirmQuit() { engine().requestQuit(); }

void MainMenu::CancelQuit() { show(quitConfirmation, false); }

// HomeObject calls this when one of its timers starts, so a single start writes fresh stamps for
// all four.
void MainMenu::SaveHomeObjects() {
    if (catBed) catBed->SavePrefs();
    if (fridge) fridge->SavePrefs();
    if (bank) bank->SavePrefs();
    if (tv) tv->SavePrefs();
}

// Opens the world select unless the player is out of lives. The save comes before every early
// return, so it happens even when the screen stays shut. With 0 lives the method stops before any
// figure moves; if no statistics are found, the lives are not checked at all.
void MainMenu::ShowWorldSelect() {
    // Saved first, so that the timers keep running while the player is in the levels.
    SaveHomeObjects();
    // The cast gives null when LoadLevel's canvas is not a PlayerCanvas, and the service is then
    // asked instead.
    auto* stats = loadLevel ? dynamic_cast<PlayerCanvas*>(loadLevel->playerCanvas.get()) : nullptr;
    if (!stats) stats = engine().service<PlayerCanvas>();
    if (stats && stats->GetLives() < 1) return;
    HomeNavigation* nav = navigation();
    if (!nav) {
        Log::line(
            "MainMenu: no HomeNavigation beside LoadLevel on \"HUD\"; the world select cannot "
            "open.");
        return;
    }
    if (nav->playerMain && nav->startLocation) {
        GameObject& figure = nav->playerMain->object();
        figure.setPosition(nav->startLocation->position());
        figure.setLocalScale(nav->startLocation->localScale());
    }
    DisableComputerWindows();
    if (!nav->worldSelectScreen) {
        Log::line("MainMenu: the scene has no world select screen yet.");
        return;
    }
    nav->worldSelectScreen->setActive(true);
    if (nav->playerLevel) nav->playerLevel->onBegin();  // wears a newly chosen character at once
}

// Goes back to the bare home screen by closing its windows, the world select and the level select.
// For the level pages LoadLevel is asked first, and LevelManager only when there is no LoadLevel
// or its invoke returns false.
void MainMenu::HomeButton() {
    CloseWindows();
    DisableComputerWindows();
    HomeNavigation* nav = navigation();
    if (nav) show(nav->worldSelectScreen, false);
    // The pages of the level select belong to the scene flow; absent until it offers them.
    if (!loadLevel || !engine().invoke(&loadLevel->object(), "LoadLevel", "HidePages"))
        if (GameObject* catalogue = engine().find("LevelManager"))
            engine().invoke(catalogue, "LevelManager", "HidePages");
    if (nav) show(nav->levelSelectScreen, false);
}

// Panels count from 1: 3 picks kUpgradePanels[2], "BankPanel". A number outside 1 to 4 still opens
// the window but shows no panel. Panels already visible are not hidden here, so each question
// relies on CloseConfirmationWindow having cleared the one before.
void MainMenu::PromptUpgradeConfirmation(int panel) {
    if (!confirmationWindow) return;
    confirmationWindow->setActive(true);
    if (panel >= 1 && panel <= static_cast<int>(std::size(kUpgradePanels)))
        show(confirmationWindow->findChild(kUpgradePanels[panel - 1]), true);
}

// Hides all four panels, whichever was shown, so that the next question starts from an empty
// window. BeginUpgrade also ends here once the upgrade is paid for.
void MainMenu::CloseConfirmationWindow() {
    if (!confirmationWindow) return;
    for (const char* panel : kUpgradePanels) show(confirmationWindow->findChild(panel), false);
    confirmationWindow->setActive(false);
}

void MainMenu::PromptAdConfirmation() { show(adConfirmationWindow, true); }

void MainMenu::CloseWatchAdWindow() {
    if (tv) tv->CloseRewardWindows();
    show(adConfirmationWindow, false);
}

// The number is HomeNavigation's two-digit code: 23 means floor 2, child 3. Without a navigation
// the call does nothing.
void MainMenu::WalkTo(int objectNumber) {
    if (HomeNavigation* nav = navigation()) nav->SetPlayerMainMoveLocation(objectNumber);
}

void MainMenu::UpdateCurrencies() {
    if (shop) shop->UpdateCurrencies();
}

void MainMenu::GetUpgradeRanks() {
    if (catBed) catBed->GetPrefs();
    if (fridge) fridge->GetPrefs();
    if (bank) bank->GetPrefs();
    if (tv) tv->GetPrefs();
}

// SetPrefs writes only to the store, so GetUpgradeRanks has to read the values back before the
// price texts and rank bars are drawn; drawn earlier, they would show the old stats.
void MainMenu::InitializeUpgradeRanks() {
    HomeObject* objects[] = {catBed.get(), fridge.get(), bank.get(), tv.get()};
    for (HomeObject* o : objects)
        if (o) o->SetPrefs();
    GetUpgradeRanks();
    for (HomeObject* o : objects) {
        if (!o) continue;
        o->UpdateCostText();
        o->UpdateRankBar();
    }
}

}  // namespace nl
