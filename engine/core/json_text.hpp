#pragma once
// Reading the JSON data files (scenes, prefabs, animation controllers, the sprite manifest) so
// that no file can take the game down: every way the parser can fail becomes a reason, and
// numbers come out only when they fit where they go.
#include <cfloat>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace nl {

// How deep lists and objects may nest in a data file. The shipped files nest about 20 deep; the
// limit keeps the parser, and everything that walks what it built, far from the end of the stack.
constexpr int kMaxJsonDepth = 512;

// Parses a data file's text. nullopt, with the reason in `why`, for text that is not JSON, that
// nests deeper than kMaxJsonDepth, or that holds a number beyond a double (1e400).
std::optional<nlohmann::json> parseJsonText(const std::string& text, std::string& why);

// A number as a float; nullopt when it is not a number or lies beyond ±limit (by default the
// float's own range, so 1e39 is refused rather than turned into infinity).
std::optional<float> jsonFloat(const nlohmann::json& v, double limit = FLT_MAX);

// A whole number within [lo, hi]; nullopt for anything else, including values that would only
// fit after narrowing (4294967297 for an int) and unsigned values beyond a long long.
std::optional<long long> jsonInt(const nlohmann::json& v, long long lo, long long hi);

}  // namespace nl
