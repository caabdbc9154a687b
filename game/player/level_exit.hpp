#pragma once

namespace nl {

// What the cat needs of the level's exit: whether it stands open. The exit door, a piece of the
// level above the cat's own code, answers it, so the cat's code does not depend on the door's.
class LevelExit {
  public:
    virtual bool exitOpen() const = 0;

  protected:
    ~LevelExit() = default;
};

}  // namespace nl
