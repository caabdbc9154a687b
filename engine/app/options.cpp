/*
 * Turns the command line into an Options value, reading the arguments left to right and stopping
 * at the first one it cannot use. Numbers are checked for form and range as they are read, while
 * names and paths are stored as typed. A scene implied by the map is filled in after the loop, so
 * it makes no difference whether --scene comes before or after --map. The path helpers at the end
 * only build strings and leave the disk alone.
 */
#include "engine/app/options.hpp"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>

namespace nl {
namespace {

// The most frames a run may ask for: over six months of play at 60 frames a second. A larger
// count is a slip of the keyboard, and would run until killed.
constexpr long long kMaxFrames = 1'000'000'000;

// A whole number in [min, max], written in plain decimal and nothing else: no sign unless
// negative numbers are allowed, no blanks, no empty text, nothing that does not fit.
template <class T>
bool parseWhole(std::string_view text, T min, T max, T& out) {
    if (text.empty() || text[0] == '+') return false;
    T value{};
    // from_chars skips no blanks and takes a minus only for signed types, so "-1" already fails
    // here for the unsigned seed.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" reads as 12 but stops at the x, so the end test refuses it. A number too large for T
    // comes back as an error code, not as a wrapped value.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    if (value < min || value > max) return false;
    // Written only on success, so a refused text leaves the caller's default in place.
    out = value;
    return true;
}

}  // namespace

const char* usage() {
    // A new option needs its text here as well as its branch in parseOptions, as nothing ties the
    // two together.
    return "usage: ninelives [--headless] [--scene NAME] [--frames N] [--store PATH] [--now "
           "ISO8601]\n"
           "                 [--seed N] [--input FILE] [--dump FILE] [--frame-time SECONDS]\n"
           "                 [--screenshot FILE] [--record FILE] [--assets DIR] [--map FILE]\n"
           "                 [--window WxH] [--run CODE]\n"
           "       ninelives --list-components\n";
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Takes the next argument whatever it looks like, so "--scene --headless" makes
        // "--headless" the scene name. Moving i on here keeps the loop from reading the value as
        // an option of its own.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            // The default of -1 cannot be typed: 0 is the lowest count let through.
            if (!parseWhole(v, 0LL, kMaxFrames, o.frames)) {
                error = "--frames takes a whole number from 0 to " + std::to_string(kMaxFrames) +
                        ", not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            constexpr unsigned kMaxSeed = std::numeric_limits<unsigned>::max();
            if (!parseWhole(v, 0u, kMaxSeed, o.seed)) {
                error = "--seed takes a whole number from 0 to " + std::to_string(kMaxSeed) +
                        ", not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--frame-time") {
            if (!value(v)) return std::nullopt;
            // strtod rather than from_chars: the web build's library has no float from_chars.
            char* end = nullptr;
            // strtod sets errno on a range error but does not clear it on success, so a stale
            // ERANGE would refuse a good number.
            errno = 0;
            const double seconds = std::strtod(v.c_str(), &end);
            // strtod skips leading blanks, hence the test of the first character, and *end catches
            // leftovers such as the s in "0.02s". The range is a negated test so that "nan", which
            // fails both comparisons, is refused too; 1 passes and 0 does not.
            if (v.empty() || std::isspace(static_cast<unsigned char>(v[0])) || *end ||
                errno == ERANGE || !(seconds > 0 && seconds <= 1)) {
                error = "--frame-time takes seconds between 0 and 1, not \"" + v + "\"";
                return std::nullopt;
            }
            o.frameTime = seconds;
        } else if (a == "--store") {
            if (!value(o.store)) return std::nullopt;
        } else if (a == "--now") {
            if (!value(o.now)) return std::nullopt;
        } else if (a == "--input") {
            if (!value(o.input)) return std::nullopt;
        } else if (a == "--dump") {
            if (!value(o.dump)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--record") {
            if (!value(o.record)) return std::nullopt;
        } else if (a == "--window") {
            if (!value(v)) return std::nullopt;
            // "2400x1080" splits at index 4 into 2400 and 1080. With "2400x1080x2" the second part
            // is "1080x2", which parseWhole refuses.
            const size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos ||
                !parseWhole(std::string_view(v).substr(0, x), 160, 16384, w) ||
                !parseWhole(std::string_view(v).substr(x + 1), 160, 16384, h)) {
                error = "--window takes a size such as 2400x1080 (160 to 16384 each way), not \"" +
                        v + "\"";
                return std::nullopt;
            }
            // Both sides are copied only once both have parsed, so Options never holds a new width
            // with an old height.
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--assets") {
            if (!value(o.assets)) return std::nullopt;
        } else if (a == "--map") {
            if (!value(o.map)) return std::nullopt;
        } else if (a == "--run") {
            if (!value(o.run)) return std::nullopt;
        } else if (a == "--list-components") {
            o.listComponents = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing ends at once, so arguments after the help option are not looked at.
            error = "";
            return std::nullopt;
        } else {
            error = "unknown option " + std::string(a);
            return std::nullopt;
        }
    }
    // A level played from its map opens the scene the map converts to (levels/maps/12.tmj: "12").
    if (!o.map.empty() && o.scene.empty()) {
        // In "levels/maps/12.tmj" the last slash is at index 11, which leaves "12.tmj", and the
        // cut at the first dot leaves "12". A path without a slash is used from its start, and a
        // name without a dot is kept whole.
        std::string_view m = o.map;
        m = m.substr(m.find_last_of('/') == std::string_view::npos ? 0 : m.find_last_of('/') + 1);
        o.scene = std::string(m.substr(0, m.find('.')));
    }
    return o;
}

std::string defaultStorePath() {
    // A variable that is set but empty counts as unset, as it would otherwise give a path at the
    // root of the disk. With neither variable the file name is relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/ninelives/save.db";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/ninelives/save.db";
    return "ninelives-save.db";
}

std::string windowSizePath(const std::string& storePath) {
    // "saves/a.db" gives "saves/window.txt"; a bare "a.db" has no parent folder and gives
    // "window.txt" in the working directory.
    std::filesystem::path p(storePath);
    return (p.has_parent_path() ? p.parent_path() / "window.txt"
                                : std::filesystem::path("window.txt"))
        .string();
}

}  // namespace nl
