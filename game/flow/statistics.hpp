#pragma once

namespace nl {

// What the game's flow needs of the cat's statistics: a life given (for an advert watched, say)
// and a save before the app may be ended. The statistics panel, in a room above the flow,
// answers it as a kept service (engine().service<Statistics>()), so the flow does not depend on
// the panel's code.
class Statistics {
  public:
    virtual void AddLives(int value) = 0;
    virtual void Save() = 0;

  protected:
    ~Statistics() = default;
};

}  // namespace nl
