#pragma once
// LockedLevels: on the level-select screen. Collects the 135 level buttons into the catalogue
// and shows which levels are open: an open level has its lock overlay (child 1) hidden, its
// star holder (child 2) shown, and only an open level's button can be pressed.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class LevelManager;

class LockedLevels : public Component {
  public:
    static constexpr int kLockChild = 1;
    static constexpr int kStarHolderChild = 2;

    void FindLevels();
    // Reads the unlock counts from the store. Never locks a button again.
    void CheckUnlockedLevels();

    void onBegin() override;

    Ref<LevelManager> levelManager;

  private:
    LevelManager* manager();
};

}  // namespace nl
