#include "engine/core/random.hpp"

namespace nl {

std::mt19937& Random::engine() {
    static std::mt19937 e(12345u);
    return e;
}

void Random::seed(uint32_t s) { engine().seed(s); }

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Our own mapping instead of uniform_int_distribution, whose results differ between
    // standard libraries; runs must repeat on every machine.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return min + static_cast<int>(engine()() % span);
}

float Random::range(float min, float max) {
    float t = static_cast<float>(engine()() >> 8) / static_cast<float>(1u << 24);
    return min + (max - min) * t;
}

}  // namespace nl
