/*
 * Guards the JSON parser and the narrowing of its numbers: nesting is measured before parsing,
 * parser exceptions become a reason string, and the number readers give nullopt when a value does
 * not fit.
 */
#include "engine/core/json_text.hpp"

#include <cmath>

namespace nl {
namespace {
// The deepest nesting of lists and objects, counted outside strings. Malformed text gets a
// count too; the parser then says what is wrong with it.
int nestingDepth(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so the quote in \" does not end the string and brackets
            // after it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > kMaxJsonDepth) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}
}  // namespace

std::optional<nlohmann::json> parseJsonText(const std::string& text, std::string& why) {
    // Has to come before the parse, since the limit is there to bound what the parser is given.
    if (nestingDepth(text) > kMaxJsonDepth) {
        why = "lists and objects nest more than " + std::to_string(kMaxJsonDepth) + " deep";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Parse errors, and numbers too large for a double (out_of_range).
        why = std::string("it is not valid JSON (") + e.what() + ")";
        return std::nullopt;
    }
}

std::optional<float> jsonFloat(const nlohmann::json& v, double limit) {
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > limit) return std::nullopt;
    return static_cast<float>(d);
}

std::optional<long long> jsonInt(const nlohmann::json& v, long long lo, long long hi) {
    // The parser stores non-negative whole numbers as unsigned. Read directly as long long,
    // 18446744073709551615 would become -1, so it is compared with hi while still unsigned; a
    // negative hi would convert to a huge value and is refused first.
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        if (hi < 0 || u > static_cast<unsigned long long>(hi)) return std::nullopt;
        auto s = static_cast<long long>(u);
        return s >= lo ? std::optional<long long>(s) : std::nullopt;
    }
    if (!v.is_number_integer()) return std::nullopt;
    auto s = v.get<long long>();
    if (s < lo || s > hi) return std::nullopt;
    return s;
}

}  // namespace nl
