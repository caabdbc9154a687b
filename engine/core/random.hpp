#pragma once
// Seedable randomness: headless runs seed it so that a run repeats exactly.
#include <cstdint>
#include <random>

namespace nl {

class Random {
  public:
    static void seed(uint32_t seed);
    // A whole number from min to max - 1 (max excluded), as the game's draws expect;
    // min when the range is empty.
    static int range(int min, int maxExclusive);
    // A float from min to max inclusive.
    static float range(float min, float max);

  private:
    static std::mt19937& engine();
};

}  // namespace nl
