#pragma once

namespace nl {

// The level's clock as the pieces that keep time with it read it. The HUD's score keeper, in a
// room above the pieces, answers it, so a piece does not depend on the scoring code.
class LevelClock {
  public:
    virtual int clockSeconds() const = 0;  // the clock in whole seconds
    virtual float timeLimit() const = 0;   // the level's time, in seconds

  protected:
    ~LevelClock() = default;
};

}  // namespace nl
