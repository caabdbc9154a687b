/*
 * Fills the level manager's button slots from the page objects and opens the buttons the save
 * allows. FindLevels writes the slots and CheckUnlockedLevels reads them, so after a change of
 * pages they have to run in that order. The lock picture's active flag carries the result from the
 * first pass of CheckUnlockedLevels to the second.
 */
#include "game/catalogue/locked_levels.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/catalogue/level_manager.hpp"
#include "game/flow/save_keys.hpp"

namespace nl {

NL_COMPONENT(LockedLevels) {
    r.field("levelManager", &LockedLevels::levelManager);
    r.method("FindLevels", &LockedLevels::FindLevels)
        .method("CheckUnlockedLevels", &LockedLevels::CheckUnlockedLevels);
}

void LockedLevels::onBegin() { levelManager = engine().service<LevelManager>(); }

// Asks for the service again while the reference is empty, so both methods also work if onBegin
// found no manager.
LevelManager* LockedLevels::manager() {
    if (!levelManager) levelManager = engine().service<LevelManager>();
    return levelManager.get();
}

void LockedLevels::FindLevels() {
    LevelManager* lm = manager();
    // A page size of zero would divide by zero below.
    if (!lm || lm->levelsPerPage <= 0) return;
    const int perPage = lm->levelsPerPage;
    for (size_t i = 0; i < lm->levelButtons.size(); ++i) {
        // With 15 buttons to a page, slot 32 is on page 2 as child 2 of the row, both counted from
        // 0. The row is the page's first child; a missing page, row or child empties the slot.
        const size_t k = i / static_cast<size_t>(perPage);
        GameObject* page = k < lm->levelPages.size() ? lm->levelPages[k].get() : nullptr;
        GameObject* row = page && page->childCount() > 0 ? page->child(0) : nullptr;
        const size_t n = i - k * static_cast<size_t>(perPage);
        lm->levelButtons[i] = row && n < row->childCount() ? row->child(n) : nullptr;
    }
}

void LockedLevels::CheckUnlockedLevels() {
    LevelManager* lm = manager();
    if (!lm) return;
    const SaveStore& store = engine().store();
    // Indexed by w - 1, so there must be a key for each of the kWorlds worlds.
    const char* const worldKeys[] = {keys::kWorld1PlayerLevel, keys::kWorld2PlayerLevel,
                                     keys::kWorld3PlayerLevel};
    for (int w = 1; w <= LevelManager::kWorlds; ++w) {
        // A finished world counts 46; it still has only 45 buttons.
        const int open = std::min(store.getInt(worldKeys[w - 1]), LevelManager::kLevelsPerWorld);
        for (int p = 1; p <= open; ++p) {
            // Slots run through the worlds in order: world 2, position 3 is 45 + 3 - 1 = 47.
            const size_t index =
                static_cast<size_t>((w - 1) * LevelManager::kLevelsPerWorld + p - 1);
            GameObject* button =
                index < lm->levelButtons.size() ? lm->levelButtons[index].get() : nullptr;
            if (!button) continue;
            // Locks are only taken away here, never put back.
            if (button->childCount() > kLockChild) button->child(kLockChild)->setActive(false);
            if (button->childCount() > kStarHolderChild)
                button->child(kStarHolderChild)->setActive(true);
        }
    }
    // The lock overlay is only a picture: the button itself must refuse a locked level.
    for (auto& ref : lm->levelButtons) {
        GameObject* button = ref.get();
        if (!button) continue;
        // Read after the loop above has hidden the open levels' locks. A button without a lock
        // child counts as open.
        const bool locked =
            button->childCount() > kLockChild && button->child(kLockChild)->activeSelf();
        if (Button* b = button->getComponent<Button>()) b->interactable = !locked;
    }
}

}  // namespace nl
