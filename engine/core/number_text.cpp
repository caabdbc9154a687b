/*
 * Converts numbers to and from text through charconv, which ignores the locale, so the decimal
 * point is the same everywhere.
 */
#include "engine/core/number_text.hpp"

#include <charconv>

namespace nl {

std::string numberText(float value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing "12a" succeeds with 12 but stops at the "a", so the end must be checked too.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace nl
