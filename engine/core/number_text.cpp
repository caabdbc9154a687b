#include "engine/core/number_text.hpp"

#include <charconv>

namespace nl {

std::string numberText(float value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

}  // namespace nl
