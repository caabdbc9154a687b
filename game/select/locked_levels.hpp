#pragma once
// LockedLevels: on the level-select screen. Collects the level buttons ("Level<N>" under each
// page's "Levels") into the level manager in the order of the LevelCatalogue's worlds, and
// shows which levels are open: an open level has its "Lock" overlay hidden, its "Stars" shown,
// and only an open level's button can be pressed.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class LevelManager;

class LockedLevels : public Component {
  public:
    static constexpr const char* kLevelsRow = "Levels";
    static constexpr const char* kLock = "Lock";
    static constexpr const char* kStarHolder = "Stars";

    void FindLevels();
    // Reads the unlock counts from the store. Never locks a button again.
    void CheckUnlockedLevels();

    void onBegin() override;

    Ref<LevelManager> levelManager;

  private:
    LevelManager* manager();
};

}  // namespace nl
