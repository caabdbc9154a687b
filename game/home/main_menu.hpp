#pragma once
// MainMenu: the home scene's window manager. Only one object window is open at a time; it asks
// before an upgrade or an advert, keeps the gold and gems display current, and loads,
// initialises and saves the four timed home objects together. It sits on HUD's first child.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Bank;
class CatBed;
class Computer;
class Fridge;
class GameObject;
class HomeNavigation;
class LoadLevel;
class Shop;
class TV;
class Wardrobe;

class MainMenu : public Component {
  public:
    void CloseWindows();
    void DisableComputerWindows();
    void ShowControls();
    void ShowCredits();
    void ShowDevOptions();
    void ShowOptions();
    void BackButton();
    // Ends the app; where that closes it for good (a desktop), asks first with quitConfirmation.
    void QuitGame();
    void ConfirmQuit();  // the question's yes: the app ends
    void CancelQuit();   // its no: back to the computer
    void ShowWorldSelect();
    void HomeButton();
    // Shows the upgrade question with the panel of its number: 1 cat bed, 2 fridge, 3 bank, 4 TV.
    void PromptUpgradeConfirmation(int panel);
    void CloseConfirmationWindow();
    void PromptAdConfirmation();
    void CloseWatchAdWindow();
    void UpdateCurrencies();
    void GetUpgradeRanks();
    void InitializeUpgradeRanks();
    // SavePrefs of cat bed, fridge, bank and TV, in that order, under one stamp.
    void SaveHomeObjects();
    // The home objects' taps: the figure walks there (the scene's walks, on "HUD"), so that the
    // home's own controls need no path out of the home screen.
    void WalkTo(int objectNumber);

    void onCreate() override;
    // The gold and gems display shows the store's figures in every frame, whatever changed
    // them (a payment, a reward, a collection) and whether or not the shop was ever opened.
    void onLateFrame() override;

    // The menu on this object or the nearest one above it: the home objects' default menu.
    static MainMenu* above(const GameObject& object);

    Ref<LoadLevel> loadLevel;
    // The walks of the home scene, on the same object as loadLevel (found there when unset).
    Ref<HomeNavigation> homeNavigation;
    Ref<GameObject> confirmationWindow;  // the upgrade question: a panel per home object
    Ref<GameObject> adConfirmationWindow;
    Ref<CatBed> catBed;
    Ref<Fridge> fridge;
    Ref<Wardrobe> wardrobe;
    Ref<Bank> bank;
    Ref<TV> tv;
    Ref<Computer> computer;
    Ref<GameObject> controlsWindow;
    Ref<GameObject> optionsWindow;
    Ref<GameObject> creditsWindow;
    Ref<GameObject> devOptionsWindow;
    Ref<GameObject> quitConfirmation;  // "Quit Nine Lives?", yes or no
    Ref<Shop> shop;

  private:
    HomeNavigation* navigation();
};

}  // namespace nl
