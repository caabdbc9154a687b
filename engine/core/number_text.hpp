#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace nl {

// A number as the shortest decimal text that reads back as the same float: 12.5, 1500, -2.
std::string numberText(float value);

// The whole text as a decimal int ("12", "-3"), or nullopt where it is anything else: empty,
// "12a", " 12", "1.5", or too large for an int.
std::optional<int> wholeNumber(std::string_view text);

}  // namespace nl
