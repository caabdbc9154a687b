/*
 * Matches the level select's buttons to the catalogue's levels and shows the stored progress on
 * them. The buttons sit in the level manager's list, which StarManager fills and reads too, while
 * the unlock counts come from the save store. The list has to be filled before progress is
 * applied, because an empty slot is passed over silently.
 */
#include "game/select/locked_levels.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/catalogue/level_catalogue.hpp"
#include "game/flow/save_keys.hpp"
#include "game/select/level_manager.hpp"

namespace nl {

NL_COMPONENT(LockedLevels) {
    r.field("levelManager", &LockedLevels::levelManager);
    r.method("FindLevels", &LockedLevels::FindLevels)
        .method("CheckUnlockedLevels", &LockedLevels::CheckUnlockedLevels);
}

void LockedLevels::onBegin() { levelManager = engine().service<LevelManager>(); }

LevelManager* LockedLevels::manager() {
    // Looks the service up again while the reference is empty, so a call made before onBegin can
    // still find the manager. The result may be null, and both callers check it.
    if (!levelManager) levelManager = engine().service<LevelManager>();
    return levelManager.get();
}

// Button i of the select stands for the level at place i of its world panel: "Level<N>" under
// the page's "Levels", N that level's number.
void LockedLevels::FindLevels() {
    LevelManager* lm = manager();
    if (!lm || lm->levelsPerPage <= 0) return;
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    const size_t perPage = static_cast<size_t>(lm->levelsPerPage);
    const size_t perWorld = perPage * LevelManager::kPagesPerWorld;
    // Refills only the slots the list already has; StarManager::SetStarsForCompletedLevels can
    // grow it. With 15 buttons a page, slot 50 is on page index 3 and stands for world 2, place 6.
    for (size_t i = 0; i < lm->levelButtons.size(); ++i) {
        const size_t k = i / perPage;
        GameObject* page = k < lm->levelPages.size() ? lm->levelPages[k].get() : nullptr;
        GameObject* row = page ? page->findChild(kLevelsRow) : nullptr;
        const CatalogueLevel* level =
            catalogue.at(static_cast<int>(i / perWorld) + 1, static_cast<int>(i % perWorld) + 1);
        lm->levelButtons[i] =
            row && level ? row->findChild("Level" + std::to_string(level->number)) : nullptr;
    }
}

void LockedLevels::CheckUnlockedLevels() {
    LevelManager* lm = manager();
    if (!lm) return;
    const SaveStore& store = engine().store();
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    const int worlds = std::min(LevelManager::kWorlds, catalogue.numberedWorlds());
    for (int w = 1; w <= worlds; ++w) {
        // A finished world counts its size + 1; a panel has only 45 buttons.
        const int open =
            std::min(store.getInt(catalogue.worlds()[static_cast<size_t>(w - 1)].unlockKey),
                     LevelManager::kLevelsPerWorld);
        for (int p = 1; p <= open; ++p) {
            // World 2's third level gives (2 - 1) * 45 + 3 - 1 = slot 47. This agrees with the
            // order in FindLevels while levelsPerPage is 15.
            const size_t index =
                static_cast<size_t>((w - 1) * LevelManager::kLevelsPerWorld + p - 1);
            GameObject* button =
                index < lm->levelButtons.size() ? lm->levelButtons[index].get() : nullptr;
            if (!button) continue;
            if (GameObject* lock = button->findChild(kLock)) lock->setActive(false);
            if (GameObject* stars = button->findChild(kStarHolder)) stars->setActive(true);
        }
    }
    // The lock overlay is only a picture: the button itself must refuse a locked level.
    for (auto& ref : lm->levelButtons) {
        GameObject* button = ref.get();
        if (!button) continue;
        const GameObject* lock = button->findChild(kLock);
        // Has to follow the loop above, since it reads the lock state left there. A button without
        // a lock overlay stays pressable.
        if (Button* b = button->getComponent<Button>())
            b->interactable = !(lock && lock->activeSelf());
    }
}

}  // namespace nl
