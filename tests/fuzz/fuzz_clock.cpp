// Saved date-times and command-line date-times: any text either parses to a time that formats
// and parses back to itself, or is refused; never a crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/clock.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto t = nl::Clock::parse(text)) {
        if (!std::isfinite(*t)) std::abort();
        auto back = nl::Clock::parse(nl::Clock::format(*t));
        if (!back || *back != std::floor(*t)) std::abort();
    }
    if (auto t = nl::Clock::parseIso(text)) {
        if (!std::isfinite(*t)) std::abort();
        auto back = nl::Clock::parseIso(nl::Clock::formatIso(*t));
        if (!back || *back != std::floor(*t)) std::abort();
    }
    return 0;
}
