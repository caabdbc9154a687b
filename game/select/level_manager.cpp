/*
 * Sets up the level select on the home scene and records finished levels in the save store. On
 * "Main", onFrame runs SetUpLevelSelect once a visit: it finds the panels, pages and buttons,
 * reads or creates the unlock counts, and builds extra panels for levels the shipped ones have no
 * room for. In other scenes it looks for the ScoreTracker, which Complete reads when a level is
 * won. The store is the authority on progress; the three count members are copies of it. Pages are
 * shown and hidden through active flags, which MarkPageTabs then reads back to draw the tabs.
 */
#include "game/select/level_manager.hpp"

#include <algorithm>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/catalogue/level_catalogue.hpp"
#include "game/flow/save_keys.hpp"
#include "game/level/run_link.hpp"
#include "game/level/score_tracker.hpp"
#include "game/select/locked_levels.hpp"
#include "game/select/star_manager.hpp"

namespace nl {

NL_COMPONENT(LevelManager) {
    r.field("playOnceMain", &LevelManager::playOnceMain)
        .field("scoreTracker", &LevelManager::scoreTracker)
        .field("world1PlayerLevel", &LevelManager::world1PlayerLevel)
        .field("world2PlayerLevel", &LevelManager::world2PlayerLevel)
        .field("world3PlayerLevel", &LevelManager::world3PlayerLevel)
        .field("levelsPerPage", &LevelManager::levelsPerPage)
        .field("levelPages", &LevelManager::levelPages)
        .field("levelButtons", &LevelManager::levelButtons)
        .field("worlds", &LevelManager::worlds)
        .field("HUD", &LevelManager::HUD)
        .field("lockedLevelScript", &LevelManager::lockedLevelScript)
        .field("starManager", &LevelManager::starManager);
    r.keptService();
    // These can be called by name, as the "More levels" button does with ShowLevelSelect.
    r.method("UnlockLevel", &LevelManager::UnlockLevel)
        .method("CompleteScene", &LevelManager::CompleteScene)
        .method("ShowLevelSelect", &LevelManager::ShowLevelSelect)
        .method("ShowPage", &LevelManager::ShowPage)
        .method("HidePages", &LevelManager::HidePages)
        .method("MarkPageTabs", &LevelManager::MarkPageTabs);
}

namespace {
constexpr const char* kHome = "Main";
constexpr const char* kLevelSelectScreen = "LevelSelectScreen";
constexpr const char* kWorldSelectScreen = "WorldSelectScreen";
constexpr const char* kPasteRunButton = "PasteRunButton";
constexpr const char* kPasteRunNote = "PasteRunNote";
// SetUpExtraPages gives its button this name, and ShowLevelSelect finds it again by it.
constexpr const char* kMoreLevelsButton = "MoreLevelsButton";

// UI y grows downward, so MarkPageTabs subtracts this to raise a tab.
constexpr float kTabRaise = 10.0f;  // UI units the shown page's tab stands above the others

}  // namespace

// The callback of the "More levels" button names this object, so the two names must stay equal.
void LevelManager::onCreate() { object().setName("LevelManager"); }

// Polls the active scene each frame. playOnceMain means that the current home visit is already set
// up.
void LevelManager::onFrame() {
    const bool atHome = engine().activeSceneName() == kHome;
    // A fresh "Main" that follows another "Main" (home reloaded from home) has new screens too:
    // the ones set up before went with the old scene.
    if (atHome && playOnceMain && !HUD) playOnceMain = false;
    if (atHome && !playOnceMain) SetUpLevelSelect();

    // The tracker belongs to a level's HUD, so the search repeats each frame until one is found.
    // Clearing playOnceMain here makes the next visit home set its screens up again.
    if (!atHome && !scoreTracker) {
        GameObject* hud = engine().find("HUD");
        scoreTracker = hud ? hud->getComponent<ScoreTracker>() : nullptr;
        playOnceMain = false;
    }
}

// The order of steps matters: objects are found first, then the store is brought up to date, and
// the tabs are marked last, from the results of both.
void LevelManager::SetUpLevelSelect() {
    const int pages = kWorlds * kPagesPerWorld;
    // One flat list, page after page: page index i owns the slots from i x levelsPerPage up to the
    // next page's first. MarkPageTabs relies on this layout. A negative levelsPerPage gives an
    // empty list.
    levelButtons.assign(static_cast<size_t>(std::max(levelsPerPage, 0) * pages), nullptr);
    HUD = engine().find("HUD");
    worlds.clear();
    levelPages.clear();
    lockedLevelScript = nullptr;
    starManager = nullptr;
    levelSelectScreen = HUD ? HUD->findChild(kLevelSelectScreen) : nullptr;

    if (levelSelectScreen) {
        // A panel that is not found still takes its place as null, so that worlds[w - 1] stays
        // world w.
        for (int w = 1; w <= kWorlds; ++w)
            worlds.push_back(HUD->findChild(std::string(kLevelSelectScreen) + "/Background/World" +
                                            std::to_string(w)));
        lockedLevelScript = levelSelectScreen->getComponent<LockedLevels>();
        // Flat as well: page p of world w is at (w - 1) x kPagesPerWorld + p - 1, and a missing
        // page keeps its place as null.
        for (int w = 1; w <= kWorlds; ++w)
            for (int p = 1; p <= kPagesPerWorld; ++p)
                levelPages.push_back(HUD->findChild(std::string(kLevelSelectScreen) +
                                                    "/Background/World" + std::to_string(w) +
                                                    "/Page" + std::to_string(p)));
    } else {
        Log::line(
            "LevelManager: \"Main\" has no HUD/LevelSelectScreen, so there is no level select. "
            "Add the LevelSelectScreen prefab under HUD.");
    }

    // Both screens start shown so that they can be found by name; they open from the computer.
    show(levelSelectScreen, false);
    // A run code is pasted on the desktop; the page opens a run sent as a link by itself.
    if (levelSelectScreen) {
        show(levelSelectScreen->findChild(kPasteRunButton), !engine().canShareLinks());
        show(levelSelectScreen->findChild(kPasteRunNote), false);
    }
    show(HUD ? HUD->findChild(kWorldSelectScreen) : nullptr, false);

    // Looked up before the store is checked, because WriteFirstRunDefaults calls the menu through
    // this reference. The first direct child of the HUD with a MainMenu is taken.
    mainMenu = nullptr;
    if (HUD)
        for (auto& part : HUD->children())
            if (Component* menu = part->getComponentByType("MainMenu")) {
                mainMenu = menu;
                break;
            }

    // The presence of world 1's key, whatever its value, tells a save already begun from a first
    // run.
    if (engine().store().has(keys::kWorld1PlayerLevel))
        CopyStoredCounts();
    else
        WriteFirstRunDefaults();

    if (levelSelectScreen) starManager = levelSelectScreen->getComponent<StarManager>();
    if (lockedLevelScript) {
        lockedLevelScript->FindLevels();
        lockedLevelScript->CheckUnlockedLevels();
    }
    if (starManager) {
        starManager->SetStarsForCompletedLevels();
        starManager->SetWorldStars();
    }
    // Reaching a world's star quota opens its first level in the store; show it open on this
    // visit already, and judge the next completion against it.
    if (lockedLevelScript) lockedLevelScript->CheckUnlockedLevels();
    // Copied a second time because the star step may have raised counts in the store since the
    // first copy.
    CopyStoredCounts();
    // Must come before SetUpExtraPages, whose buttons are locked or opened from the stored counts
    // of the later worlds.
    OpenWorldsAfterDoneOnes(engine().store());
    SetUpExtraPages();
    MarkPageTabs();
    playOnceMain = true;
}

// Covers the three worlds that have a member here; the counts of later worlds and packs are read
// from the store where they are needed.
void LevelManager::CopyStoredCounts() {
    const SaveStore& store = engine().store();
    world1PlayerLevel = store.getInt(keys::kWorld1PlayerLevel);
    world2PlayerLevel = store.getInt(keys::kWorld2PlayerLevel);
    world3PlayerLevel = store.getInt(keys::kWorld3PlayerLevel);
}

// The store is filled first and the members copied from it, so both start equal. The home objects'
// own first values come from the menu's InitializeUpgradeRanks.
void LevelManager::WriteFirstRunDefaults() {
    SaveStore& store = engine().store();
    keys::writeFirstRunDefaults(store);
    CopyStoredCounts();
    if (mainMenu)
        engine().invoke(&mainMenu->object(), "MainMenu", "InitializeUpgradeRanks");
    else
        Log::line(
            "LevelManager: no MainMenu on HUD's first child, so the home objects got no "
            "first-run values.");
}

// Returns a reference so that Complete can raise the member in place. Any number other than 1 or 2
// yields world 3's count, so the caller must first check that the world is within kWorlds.
int& LevelManager::CountOfWorld(int world) {
    return world == 1 ? world1PlayerLevel : world == 2 ? world2PlayerLevel : world3PlayerLevel;
}

// Completion by level number. A number the catalogue does not know leaves the store untouched.
void LevelManager::UnlockLevel(int levelName) {
    const CatalogueLevel* level = LevelCatalogue::get().numbered(levelName);
    if (!level) {
        Log::line("LevelManager: level " + std::to_string(levelName) +
                  " is not a level scene (1 to " +
                  std::to_string(LevelCatalogue::get().numberedCount()) + "); nothing saved.");
        return;
    }
    Complete(*level);
}

// Completion by scene name, which also serves levels that carry no number.
void LevelManager::CompleteScene(std::string scene) {
    const CatalogueLevel* level = LevelCatalogue::get().find(scene);
    if (!level) {
        Log::line("LevelManager: \"" + scene + "\" is not a level scene of the catalogue (" +
                  LevelCatalogue::kFile + " or a level pack); nothing saved.");
        return;
    }
    Complete(*level);
}

// Saves the best score, then moves the world's unlock count. The two are independent: without a
// ScoreTracker the score is lost but the next level still opens.
void LevelManager::Complete(const CatalogueLevel& level) {
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    SaveStore& store = engine().store();
    // A level played before the home was ever visited: the counts start where a first run
    // starts them, so that winning level 1 opens level 2.
    if (!store.has(keys::kWorld1PlayerLevel)) keys::writeMissingFirstRunDefaults(store);

    if (!scoreTracker) {
        GameObject* hud = engine().find("HUD");
        scoreTracker = hud ? hud->getComponent<ScoreTracker>() : nullptr;
    }
    const std::string key = catalogue.scoreKey(level);
    if (scoreTracker) {
        const int score = scoreTracker->GetScore();
        const int best = store.getInt(key);
        // A stored 0 counts as no score yet, so a first result is written even if it is 0; after
        // that a higher one is needed.
        if (best == 0 || best < score) store.setInt(key, score);
    } else {
        Log::line("LevelManager: no ScoreTracker on this scene's HUD; the score of level " +
                  level.scene + " was not saved.");
    }

    // The in-memory counts are only refreshed at home; a skip (or a run that never went home)
    // may have moved the stored count on since. Never judge against, or store, less progress
    // than the store already holds. A pack opens its first level without being earned.
    const CatalogueWorld* world = catalogue.worldOf(level);
    if (!world) return;
    const bool pack = !world->pack.empty();
    int kept = 0;
    // Worlds past kWorlds have no member, so their count is worked out in a local and lives on in
    // the store alone.
    int& count = level.world <= kWorlds ? CountOfWorld(level.world) : kept;
    count = std::max({count, store.getInt(world->unlockKey), pack ? 1 : 0});
    // The count is the highest open position. With 4 open, finishing level 4 stores 5, while
    // replaying level 2 changes nothing. It moves one step at a time: finishing level 7 with 4
    // open also gives 5. Finishing the last of 45 gives 46, which is how a completed world is
    // recognised.
    if (level.position >= count) {
        count += 1;
        store.setInt(world->unlockKey, count);
    }
    // Reads the counts back from the store, so it has to follow the write above.
    OpenWorldsAfterDoneOnes(store);
    // Makes the next frame at home rebuild the level select with the new progress.
    playOnceMain = false;
}

// Opens the first level of each numbered world past kWorlds once the world before it is done, that
// is, when its count exceeds its size: 46 for 45 levels. A world already at 1 or more keeps its
// count, so repeated calls are harmless. Packs are left out, as their first level is open anyway.
void LevelManager::OpenWorldsAfterDoneOnes(SaveStore& store) {
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    for (int w = kWorlds + 1; w <= catalogue.numberedWorlds(); ++w) {
        // World numbers start at 1 and the list at 0: for world 4, index 2 is the world before and
        // index 3 the world itself.
        const std::string& before = catalogue.worlds()[static_cast<size_t>(w - 2)].unlockKey;
        const std::string& key = catalogue.worlds()[static_cast<size_t>(w - 1)].unlockKey;
        if (store.getInt(before) > catalogue.worldSize(w - 1) && store.getInt(key) < 1)
            store.setInt(key, 1);
    }
}

// The argument holds two digits' worth of meaning: 23 is world 2, page 3. Numbers above kWorlds
// stand for extras panels in the order they were built, not for catalogue worlds, so with three
// worlds 41 is the first page of the first extras panel.
void LevelManager::ShowLevelSelect(int worldNumber) {
    const int world = worldNumber / 10;
    const int panels = kWorlds + static_cast<int>(m_extraPanels.size());
    if (world < 1 || world > panels || worldNumber % 10 < 1 || worldNumber % 10 > kPagesPerWorld) {
        Log::line("LevelManager: ShowLevelSelect(" + std::to_string(worldNumber) +
                  ") names no page; use 10 x world + page, 11 to 33.");
        return;
    }
    // Every panel is hidden before one is shown, because ShowPage works on the first active panel
    // it meets.
    for (auto& w : worlds) show(w.get(), false);
    for (auto& w : m_extraPanels) show(w.get(), false);
    show(levelSelectScreen.get(), true);
    if (world > kWorlds) {
        GameObject* panel = m_extraPanels[static_cast<size_t>(world - kWorlds - 1)].get();
        show(panel, true);
        show(levelSelectScreen ? levelSelectScreen->findChild(kMoreLevelsButton) : nullptr, false);
        // The panel must be active by now, and the old page hidden: ShowPage adds a page without
        // hiding the others.
        HidePages();
        ShowPage(worldNumber % 10);
        return;
    }
    show(levelSelectScreen ? levelSelectScreen->findChild(kMoreLevelsButton) : nullptr, true);
    if (levelSelectScreen) show(levelSelectScreen->findChild(kPasteRunNote), false);
    if (static_cast<size_t>(world) <= worlds.size()) show(worlds[world - 1].get(), true);
    HidePages();
    ShowPage(worldNumber % 10);
}

// Shows one page of whichever panel is active, an extras panel taking precedence. Call HidePages
// first, or the former page stays visible as well.
void LevelManager::ShowPage(int pageNumber) {
    if (pageNumber < 1 || pageNumber > kPagesPerWorld) return;
    if (GameObject* panel = ShownExtraPanel()) {
        // An extras panel holds as many pages as it has levels for; the others stay hidden.
        GameObject* tab = panel->findChild("Tabs/Tab" + std::to_string(pageNumber));
        // The tab's active flag, set in SetUpExtraPages, serves as the record of whether the page
        // has levels.
        if (tab && tab->activeSelf())
            show(panel->findChild("Page" + std::to_string(pageNumber)), true);
        MarkPageTabs();
        return;
    }
    for (size_t w = 0; w < worlds.size(); ++w) {
        GameObject* panel = worlds[w].get();
        if (!panel || !panel->activeSelf()) continue;
        // For world 2 (w = 1), page 3, with three pages a world, this is 1 x 3 + 3 - 1 = 5.
        const size_t index = w * kPagesPerWorld + static_cast<size_t>(pageNumber) - 1;
        if (index < levelPages.size()) show(levelPages[index].get(), true);
        break;
    }
    MarkPageTabs();
}

// Clears the pages of hidden panels too, so that a panel opened later does not come up with an old
// page still on.
void LevelManager::HidePages() {
    for (auto& p : levelPages) show(p.get(), false);
    for (auto& panel : m_extraPanels)
        for (int p = 1; p <= kPagesPerWorld; ++p)
            show(panel ? panel->findChild("Page" + std::to_string(p)) : nullptr, false);
    MarkPageTabs();
}

// ShowLevelSelect leaves at most one panel active, so the first match is the one on screen; null
// means a shipped world, or nothing, is shown.
GameObject* LevelManager::ShownExtraPanel() const {
    for (const auto& panel : m_extraPanels)
        if (panel && panel->activeSelf()) return panel.get();
    return nullptr;
}

// Lists the pages that the shipped panels cannot show, spreads them over copies of world 1's
// panel, and adds the button that leads there. When there are no such pages, neither panels nor
// button are made.
void LevelManager::SetUpExtraPages() {
    m_extraPanels.clear();
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    struct Page {
        int world, first;
    };
    std::vector<Page> pages;
    // At least 1, since this is the step of the page loop below and 0 would never end it.
    const int perPage = std::max(levelsPerPage, 1);
    for (int w = 1; w <= static_cast<int>(catalogue.worlds().size()); ++w) {
        // The shipped panels show the first 45 levels of the first three numbered worlds.
        const bool shipped = w <= kWorlds && w <= catalogue.numberedWorlds();
        // With 15 levels a page, a shipped world of 50 levels adds one page starting at 46, and a
        // later world or pack of 40 adds pages starting at 1, 16 and 31.
        for (int p = shipped ? kLevelsPerWorld + 1 : 1; p <= catalogue.worldSize(w); p += perPage)
            pages.push_back({w, p});
    }
    if (pages.empty() || worlds.empty() || !worlds[0] || !levelSelectScreen) return;
    GameObject* model = worlds[0].get();
    // Each panel takes the next kPagesPerWorld pages, whatever worlds they belong to. Seven pages
    // at three a panel make panels of 3, 3 and 1, the last with two tabs hidden.
    for (size_t first = 0; first < pages.size(); first += kPagesPerWorld) {
        GameObject* panel = engine().instantiate(*model, model->parent());
        if (!panel) return;
        panel->setName("Extras" + std::to_string(m_extraPanels.size() + 1));
        panel->setActive(false);
        setText(panel->findChild("Title"), "More levels");
        for (int p = 1; p <= kPagesPerWorld; ++p) {
            GameObject* page = panel->findChild("Page" + std::to_string(p));
            GameObject* tab = panel->findChild("Tabs/Tab" + std::to_string(p));
            const size_t index = first + static_cast<size_t>(p - 1);
            show(page, false);
            show(tab, index < pages.size());
            if (page && index < pages.size())
                FillExtraPage(*page, pages[index].world, pages[index].first);
        }
        // The place in this list is what ShowLevelSelect counts from, so panels must be added in
        // order.
        m_extraPanels.push_back(panel);
    }
    // The way in: a button like "Paste run", at the bottom left, clear of the tabs and of the
    // developer button in the corner.
    GameObject* paste = levelSelectScreen->findChild(kPasteRunButton);
    GameObject* more = paste ? engine().instantiate(*paste, levelSelectScreen.get()) : nullptr;
    if (!more) return;
    more->setName(kMoreLevelsButton);
    // The copied button may be hidden, as SetUpLevelSelect hides it where links can be shared.
    more->setActive(true);
    if (UiRect* r = more->getComponent<UiRect>()) {
        // Both anchors sit at the bottom left, so the offset runs 280 to the right and 56 up.
        r->anchorMin = r->anchorMax = {0, 1};
        r->offset = {280, -56};
        r->size = {260, 72};
    }
    GameObject* label = more->findChild("Label");
    setText(label, "More levels");
    if (UiRect* r = label ? label->getComponent<UiRect>() : nullptr) r->size = {250, 64};
    // With three worlds the argument is 10 x 4 + 1 = 41, page 1 of the first extras panel.
    if (Button* b = more->getComponent<Button>())
        b->onClick = {Callback{"LevelManager", "LevelManager", "ShowLevelSelect",
                               Arg{10 * (kWorlds + 1) + 1}, nullptr}};
}

// One page of an extras panel: the levels of `world` from its place `first` on, each button
// loading its scene, open, locked and starred as the save says.
void LevelManager::FillExtraPage(GameObject& page, int world, int first) {
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    const CatalogueWorld& w = catalogue.worlds()[static_cast<size_t>(world - 1)];
    const SaveStore& store = engine().store();
    const bool pack = !w.pack.empty();
    setText(page.findChild("Title"), pack ? w.pack
                                     : world <= kWorlds
                                         ? "World " + std::to_string(world) + ", more"
                                         : "World " + std::to_string(world));
    // Read from the store rather than the members, which cover three worlds only. A pack counts as
    // having its first level open even with nothing saved.
    const int open = std::max(store.getInt(w.unlockKey), pack ? 1 : 0);
    GameObject* row = page.findChild(LockedLevels::kLevelsRow);
    int stars = 0, slots = 0;
    for (size_t s = 0; row && s < row->children().size(); ++s) {
        // The row's slots are filled in the order they stand (their names are set here).
        GameObject* button = row->children()[s].get();
        // Null past the world's last level. For a world of 50 and a page starting at 46, slots 0
        // to 4 get levels 46 to 50 and the remaining slots are hidden.
        const CatalogueLevel* level = catalogue.at(world, first + static_cast<int>(s));
        show(button, level != nullptr);
        if (!level) continue;
        ++slots;
        button->setName(level->number > 0 ? "Level" + std::to_string(level->number)
                                          : "Level" + std::to_string(level->position));
        setText(button->findChild("Face/Number"),
                std::to_string(level->number > 0 ? level->number : level->position));
        // Compared by place within the world, not by the number on the button, because unlock
        // counts start afresh in each world.
        const bool isOpen = level->position <= open;
        show(button->findChild(LockedLevels::kLock), !isOpen);
        GameObject* marks = button->findChild(LockedLevels::kStarHolder);
        show(marks, isOpen);
        const int earned = StarManager::StarsForScore(store.getInt(catalogue.scoreKey(*level)));
        stars += earned;
        for (int k = 1; k <= 3; ++k)
            show(marks ? marks->findChild("Star" + std::to_string(k)) : nullptr, k <= earned);
        if (Button* b = button->getComponent<Button>()) {
            b->interactable = isOpen;
            // Loads by scene name, so levels without a number work too.
            b->onClick = {Callback{"HUD", "LoadLevel", "LoadNewLevel", Arg{level->scene}, nullptr}};
        }
    }
    // The total counts filled slots, locked ones included: five levels with 7 stars earned read
    // "7/15".
    setText(page.findChild("StarCount/Text"),
            std::to_string(stars) + "/" + std::to_string(3 * slots));
}

// Redraws the lock, the current mark and the height of the tabs from the present state. It stores
// nothing itself, so it must run again after pages are switched or buttons unlocked.
void LevelManager::MarkPageTabs() {
    for (size_t w = 0; w < worlds.size(); ++w) {
        GameObject* panel = worlds[w].get();
        if (!panel) continue;
        for (int p = 1; p <= kPagesPerWorld; ++p) {
            const size_t index = w * kPagesPerWorld + static_cast<size_t>(p) - 1;
            GameObject* page = index < levelPages.size() ? levelPages[index].get() : nullptr;
            GameObject* tab = panel->findChild("Tabs/Tab" + std::to_string(p));
            if (!page || !tab) continue;
            // Open when any of its level buttons can be pressed: the locks decide that.
            bool open = false;
            // With 15 buttons a page, page index 4 covers slots 60 to 74. Slots still null count
            // as closed, so a page without found buttons shows a lock.
            const size_t first = index * static_cast<size_t>(std::max(levelsPerPage, 0));
            for (size_t i = first; i < first + static_cast<size_t>(std::max(levelsPerPage, 0)) &&
                                   i < levelButtons.size();
                 ++i) {
                const Button* b =
                    levelButtons[i] ? levelButtons[i]->getComponent<Button>() : nullptr;
                if (b && b->interactable) open = true;
            }
            // A locked tab still opens its page, whose padlocks say what opens it.
            show(tab->findChild("Lock"), !open);
            const bool current = page->activeSelf();
            show(tab->findChild("Current"), current);
            // The shown page's tab stands up out of the row, on its mark.
            if (UiRect* r = tab->getComponent<UiRect>()) r->offset.y = current ? -kTabRaise : 0.0f;
        }
    }
    for (auto& ref : m_extraPanels) {
        GameObject* panel = ref.get();
        for (int p = 1; panel && p <= kPagesPerWorld; ++p) {
            GameObject* page = panel->findChild("Page" + std::to_string(p));
            GameObject* tab = panel->findChild("Tabs/Tab" + std::to_string(p));
            if (!page || !tab) continue;
            show(tab->findChild("Lock"), false);  // its page says which levels are open
            const bool shownPage = page->activeSelf();
            show(tab->findChild("Current"), shownPage);
            if (UiRect* r = tab->getComponent<UiRect>())
                r->offset.y = shownPage ? -kTabRaise : 0.0f;
        }
    }
}

// Takes the run code out of the pasted text and has RunLink judge it. The result carries the
// level, the code and the verdict's message; nothing is loaded or saved here.
LevelSelect::PastedRun LevelManager::ReadPastedRun(const std::string& pasted) const {
    const std::string code = RunLink::CodeIn(pasted);
    const RunLink::Verdict v = RunLink::Judge(engine(), code);
    return {v.level, code, v.said};
}

}  // namespace nl
