#pragma once
#include <string>

namespace nl {

// What the level menu of the home needs of the level select: its pages, and what a pasted run
// is worth. The level select, in a room above the flow, answers it as a kept service
// (engine().service<LevelSelect>()), so the flow does not depend on its code.
class LevelSelect {
  public:
    // worldNumber = 10 x world + page: the world's panel at that page.
    virtual void ShowLevelSelect(int worldNumber) = 0;
    virtual void ShowPage(int pageNumber) = 0;
    virtual void HidePages() = 0;

    // A run the player pasted (its code, or a whole link): the level to race it on with its
    // code, or level 0 and the line that says why not. Reads the save, never writes it.
    struct PastedRun {
        int level = 0;
        std::string code;
        std::string said;
    };
    virtual PastedRun ReadPastedRun(const std::string& pasted) const = 0;

  protected:
    ~LevelSelect() = default;
};

}  // namespace nl
