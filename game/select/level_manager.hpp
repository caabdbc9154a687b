#pragma once
// LevelManager: the level catalogue, kept for the whole run. It holds how many levels of each
// world are open, saves each level's best score when the level is completed, writes the
// first-run defaults, and sets up the level select every time the home scene is entered.
// A kept service: engine().service<LevelManager>(), and the LevelSelect the home's level menu
// asks for.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/flow/level_select.hpp"

namespace nl {

struct CatalogueLevel;
class GameObject;
class LockedLevels;
class SaveStore;
class ScoreTracker;
class StarManager;

class LevelManager : public Component, public LevelSelect {
  public:
    // The level select's shape: three world panels of 45 buttons on three pages. Which level a
    // button plays, and every rule of progress, come from the LevelCatalogue.
    static constexpr int kWorlds = 3;
    static constexpr int kLevelsPerWorld = 45;
    static constexpr int kPagesPerWorld = 3;
    static constexpr int kLevelCount = kWorlds * kLevelsPerWorld;  // buttons of the level select

    // A numbered level (its scene number) was completed: keeps the better score and opens the
    // next level of its world when this was the world's last open one.
    void UnlockLevel(int levelName);
    // The same for any level of the catalogue by its scene name ("48", "<pack>:<map>").
    void CompleteScene(std::string scene);

    // Paging of the level select. worldNumber = 10 x world + page (11..13, 21..23, 31..33; 41 on
    // for the pages of levels beyond the shipped panels): hides every world panel, shows the
    // level-select screen, the world's panel and its page.
    void ShowLevelSelect(int worldNumber) override;
    // Shows page 1..3 of whichever world panel is shown; other pages stay as they are.
    void ShowPage(int pageNumber) override;
    void HidePages() override;
    // The level a pasted run races on, as a friend's link would start it (RunLink).
    PastedRun ReadPastedRun(const std::string& pasted) const override;
    // Each world's page tabs as the player should read them: the shown page's tab marked, the
    // tab of a page without an open level locked.
    void MarkPageTabs();

    void onCreate() override;
    void onFrame() override;

    bool playOnceMain = false;  // the level select of this visit of "Main" is set up
    // The running level's ScoreTracker on "HUD"; it reads as none once that scene has gone.
    Ref<ScoreTracker> scoreTracker;
    int world1PlayerLevel = 0;  // in-memory copies of the stored unlock counts
    int world2PlayerLevel = 0;
    int world3PlayerLevel = 0;
    int levelsPerPage = 15;
    std::vector<Ref<GameObject>> levelPages;    // world 1 page 1 .. world 3 page 3
    std::vector<Ref<GameObject>> levelButtons;  // level n at index n - 1
    std::vector<Ref<GameObject>> worlds;        // the three world panels
    Ref<GameObject> HUD;
    Ref<LockedLevels> lockedLevelScript;
    Ref<StarManager> starManager;

  private:
    void SetUpLevelSelect();
    void Complete(const CatalogueLevel& level);
    // Levels the shipped panels have no button for (a 46th level of a world, a world of one's
    // own, a level pack) get pages of their own: panels "Extras<k>" made like world 1's, reached
    // by "More levels" on the level select and by ShowLevelSelect(10 x (3 + k) + page).
    void SetUpExtraPages();
    // A numbered world after the shipped three has no star quota: it opens once the world
    // before it is done (the save already done when the world was added, too).
    static void OpenWorldsAfterDoneOnes(SaveStore& store);
    void FillExtraPage(GameObject& page, int world, int first);
    GameObject* ShownExtraPanel() const;

    std::vector<Ref<GameObject>> m_extraPanels;
    void WriteFirstRunDefaults();
    void CopyStoredCounts();
    int& CountOfWorld(int world);

    Ref<Component> mainMenu;  // the home MainMenu on a part of HUD, when the scene has one
    Ref<GameObject> levelSelectScreen;
};

}  // namespace nl
