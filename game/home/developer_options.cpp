#include "game/home/developer_options.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "game/catalogue/level_catalogue.hpp"
#include "game/flow/save_keys.hpp"
#include "game/select/level_manager.hpp"

namespace nl {

NL_COMPONENT(DeveloperOptions) {
    r.field("entryButton", &DeveloperOptions::entryButton);
    r.method("ClearAllData", &DeveloperOptions::ClearAllData)
        .method("LockAllLevels", &DeveloperOptions::LockAllLevels)
        .method("UnlockAllLevels", &DeveloperOptions::UnlockAllLevels)
        .method("DisplayAllScores", &DeveloperOptions::DisplayAllScores)
        .method("AddGold", &DeveloperOptions::AddGold)
        .method("AddGems", &DeveloperOptions::AddGems)
        .method("ResetExp", &DeveloperOptions::ResetExp)
        .method("Close", &DeveloperOptions::Close);
}

namespace {
// Every numbered world's count: `count`, or its size when `count` is below 0.
void setAllWorlds(SaveStore& store, int count) {
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    for (int i = 1; i <= catalogue.numberedWorlds(); ++i) {
        const std::string& key = catalogue.worlds()[static_cast<size_t>(i - 1)].unlockKey;
        store.setInt(key, count < 0 ? catalogue.worldSize(i) : count);
        Log::line(key + " == " + std::to_string(store.getInt(key)));
    }
}
}  // namespace

namespace developer {

void clearAllData(SaveStore& store) {
    store.removeAll();
    Log::line("All saved data deleted.");
}

// With every count at 0 not even level 1 is open until the levels are unlocked again or the
// data cleared.
void lockAllLevels(SaveStore& store) {
    setAllWorlds(store, 0);
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    for (const CatalogueLevel& level : catalogue.levels())
        if (level.number > 0) store.setInt(catalogue.scoreKey(level), 0);
    Log::line("All scores cleared.");
}

void unlockAllLevels(SaveStore& store) { setAllWorlds(store, -1); }

// Lists world 1 only, up to the level before its unlock count.
void displayAllScores(const SaveStore& store) {
    for (int i = 1; i < store.getInt(keys::kWorld1PlayerLevel); ++i)
        Log::line("Level " + std::to_string(i) + " " +
                  std::to_string(store.getInt(keys::levelScoreKey(i))));
}

void addGold(SaveStore& store) {
    store.setInt(keys::kCoins, store.getInt(keys::kCoins) + DeveloperOptions::kGoldStep);
    Log::line("Coins = " + std::to_string(store.getInt(keys::kCoins)));
}

void addGems(SaveStore& store) {
    store.setInt(keys::kGems, store.getInt(keys::kGems) + DeveloperOptions::kGemStep);
    Log::line("Gems = " + std::to_string(store.getInt(keys::kGems)));
}

// isFirstStartup 0 makes the statistics start afresh at their next load.
void resetExp(SaveStore& store) {
    store.setFloat(keys::kXP, 0.0f);
    store.setInt(keys::kPlayerLevel, 1);
    store.setInt(keys::kIsFirstStartup, 0);
    Log::line("Player level set to 1 and exp set to 0.");
}

}  // namespace developer

// An ordinary player must never reach these controls, not even through a stray scene setting:
// outside developer builds the window and its entry control are gone before the first frame.
void DeveloperOptions::onCreate() {
    if (kInThisBuild) return;
    if (GameObject* entry = entryButton.get()) engine().destroy(entry);
    engine().destroy(&object());
}

void DeveloperOptions::ClearAllData() { developer::clearAllData(engine().store()); }
void DeveloperOptions::LockAllLevels() { developer::lockAllLevels(engine().store()); }
void DeveloperOptions::UnlockAllLevels() { developer::unlockAllLevels(engine().store()); }
void DeveloperOptions::DisplayAllScores() { developer::displayAllScores(engine().store()); }
void DeveloperOptions::AddGold() { developer::addGold(engine().store()); }
void DeveloperOptions::AddGems() { developer::addGems(engine().store()); }
void DeveloperOptions::ResetExp() { developer::resetExp(engine().store()); }
void DeveloperOptions::Close() { object().setActive(false); }

}  // namespace nl
