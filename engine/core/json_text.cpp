#include "engine/core/json_text.hpp"

#include <cmath>

namespace nl {
namespace {
// The library's own tree builder, stopped where lists and objects nest too deep: one pass over
// the text, rather than a count of the nesting first and the parse after.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  public:
    using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
    using Base::Base;
    bool tooDeep = false;
    bool start_object(std::size_t n) { return deeper() && Base::start_object(n); }
    bool start_array(std::size_t n) { return deeper() && Base::start_array(n); }
    bool end_object() {
        --m_depth;
        return Base::end_object();
    }
    bool end_array() {
        --m_depth;
        return Base::end_array();
    }

  private:
    bool deeper() {
        if (++m_depth <= kMaxJsonDepth) return true;
        tooDeep = true;
        return false;
    }
    int m_depth = 0;
};
}  // namespace

std::optional<nlohmann::json> parseJsonText(const std::string& text, std::string& why) {
    try {
        nlohmann::json result;
        DepthLimitedBuilder builder(result);
        if (nlohmann::json::sax_parse(text, &builder) && !builder.tooDeep) return result;
        why = "lists and objects nest more than " + std::to_string(kMaxJsonDepth) + " deep";
        return std::nullopt;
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
