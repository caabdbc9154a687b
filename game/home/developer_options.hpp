#pragma once
// DeveloperOptions: the developer window of the home scene. Its controls change the saved game
// directly and tell nothing to the running game; each change shows where the game next reads
// the store. The window exists only in developer builds (CMake option NL_DEVELOPER_BUILD): in
// any other build it removes itself, with its entry control, as the scene is created.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class GameObject;
class SaveStore;

class DeveloperOptions : public Component {
  public:
    static constexpr bool kInThisBuild = NL_DEVELOPER_BUILD != 0;
    static constexpr int kGoldStep = 500;  // gold added per press
    static constexpr int kGemStep = 5;     // gems added per press

    void ClearAllData();
    void LockAllLevels();
    void UnlockAllLevels();
    void DisplayAllScores();
    void AddGold();
    void AddGems();
    void ResetExp();
    void Close();  // hides the window

    void onCreate() override;

    // The control that opens this window (on the computer's window); removed with it in
    // builds without the developer window.
    Ref<GameObject> entryButton;
};

// The window's actions on a store, usable without a window (tests, tools).
namespace developer {
void clearAllData(SaveStore& store);
void lockAllLevels(SaveStore& store);
void unlockAllLevels(SaveStore& store);
void displayAllScores(const SaveStore& store);
void addGold(SaveStore& store);
void addGems(SaveStore& store);
void resetExp(SaveStore& store);
}  // namespace developer

}  // namespace nl
