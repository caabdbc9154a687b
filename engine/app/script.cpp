/*
 * Converts input scripts between text and ScriptEvent values. The parser takes one line at a time,
 * reads the frame number and the verb, lets the verb's branch read its own words, and gives up on
 * the whole script at the first bad line. The events it returns are in frame order, which lets a
 * player walk them with a single index. formatEvent writes an event back in the same grammar, so a
 * change to a verb has to be made on both sides. The tap locator kept here is one pointer for the
 * whole process and is not used by the parser.
 */
#include "engine/app/script.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

namespace nl {
namespace {
// Null until setControlLocator is called, so whoever calls it must test it first.
ControlLocator g_locator = nullptr;

// Fingers a script may name: more than any screen takes at once (9 is the scripted taps').
constexpr int kMaxFinger = 31;
// Logical screen units reach a few thousand on any screen; far beyond is a slip, not a place.
constexpr float kMaxCoordinate = 1e6f;

bool fingerOk(int finger) { return finger >= 0 && finger <= kMaxFinger; }
// Negative places pass, so a finger may lie a little outside the screen; infinities and NaN do
// not.
bool coordinateOk(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }
}  // namespace

void setControlLocator(ControlLocator locator) { g_locator = locator; }
ControlLocator controlLocator() { return g_locator; }

std::optional<std::vector<ScriptEvent>> parseScript(const std::string& text,
                                                    const std::string& file, std::string& error) {
    std::vector<ScriptEvent> out;
    // Editors on some systems start a UTF-8 file with a byte order mark; it is no part of line 1.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // A text shorter than the mark simply compares unequal, so an empty script is read as it is.
    std::istringstream in(text.compare(0, kBom.size(), kBom) == 0 ? text.substr(kBom.size())
                                                                  : text);
    std::string line;
    int lineNo = 0;
    long long lastFrame = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the one an editor shows.
        ++lineNo;
        // The cut is made wherever the sign stands, so a tap path cannot contain a '#'.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        // A new event for each line keeps fields from leaking into the next one. Its type has no
        // default, so each verb that is accepted must set it before the check for extra words
        // reads it.
        ScriptEvent e;
        std::string first, verb;
        // Fills in error and hands back nullopt, so that a refusal is a single return statement.
        auto bad = [&](const std::string& what) {
            error = file + ":" + std::to_string(lineNo) + ": " + what;
            return std::nullopt;
        };
        if (!(ls >> first)) continue;  // blank
        // Only a minus followed by a digit gets this message; "-x" falls through to the general
        // one below.
        if (first[0] == '-' && first.size() > 1 &&
            std::isdigit(static_cast<unsigned char>(first[1])))
            return bad("frames count from 0");
        // Three outcomes are told apart: a number too large for long long, a word that is no
        // number or has a tail such as "12a", and a good frame.
        auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), e.frame);
        if (ec == std::errc::result_out_of_range)
            return bad("the frame number " + first + " is too large");
        if (ec != std::errc() || end != first.data() + first.size() || first[0] == '+')
            return bad("a line starts with its frame number");
        // Equal frames are allowed and keep their order in the file: after a line for frame 10,
        // another for 10 is accepted and one for 9 is refused.
        if (e.frame < lastFrame)
            return bad("frame " + std::to_string(e.frame) + " comes after frame " +
                       std::to_string(lastFrame) + "; lines go in frame order");
        if (!(ls >> verb)) return bad("frame " + first + " has no event after it");
        if (verb == "key") {
            std::string dir, key;
            // The reads are not tested themselves: a missing direction stays empty and fails the
            // check on dir.
            ls >> dir >> key;
            auto k = keyFromName(key);
            if ((dir != "down" && dir != "up") || !k) return bad("expected key down|up <KEY>");
            e.type = ScriptEvent::Type::Key;
            e.down = dir == "down";
            e.key = *k;
        } else if (verb == "press" || verb == "move") {
            e.type = verb == "press" ? ScriptEvent::Type::Press : ScriptEvent::Type::Move;
            if (!(ls >> e.finger >> e.position.x >> e.position.y))
                return bad("expected " + verb + " <finger> <x> <y>");
            if (!fingerOk(e.finger) || !coordinateOk(e.position.x) || !coordinateOk(e.position.y))
                return bad(verb + " takes a finger from 0 to " + std::to_string(kMaxFinger) +
                           " and a position within a million units of the corner");
        } else if (verb == "release") {
            e.type = ScriptEvent::Type::Release;
            if (!(ls >> e.finger)) return bad("expected release <finger>");
            if (!fingerOk(e.finger))
                return bad("release takes a finger from 0 to " + std::to_string(kMaxFinger));
        } else if (verb == "tap") {
            e.type = ScriptEvent::Type::Tap;
            // The path is the rest of the line, so it may hold blanks: "30 tap Panel/Play Button
            // # go" gives "Panel/Play Button". The loop below drops the blanks left before a
            // comment and the carriage return of a Windows line ending.
            std::getline(ls >> std::ws, e.path);
            while (!e.path.empty() && (e.path.back() == ' ' || e.path.back() == '\r'))
                e.path.pop_back();
            if (e.path.empty()) return bad("expected tap <object path>");
        } else if (verb == "app") {
            std::string what;
            ls >> what;
            if (what == "pause")
                e.type = ScriptEvent::Type::AppPause;
            else if (what == "resume")
                e.type = ScriptEvent::Type::AppResume;
            else if (what == "quit")
                e.type = ScriptEvent::Type::AppQuit;
            else if (what == "kill")
                e.type = ScriptEvent::Type::AppKill;
            else
                return bad("expected app pause|resume|quit|kill");
        } else if (verb == "pad") {
            std::string what;
            ls >> what;
            if (what == "connect") {
                e.type = ScriptEvent::Type::PadConnect;
                std::string layout;
                // The layout may be left out, and the event then keeps its Xbox default.
                if (ls >> layout) {
                    auto l = padLayoutFromName(layout);
                    if (!l) return bad("expected pad connect [xbox|playstation|nintendo]");
                    e.layout = *l;
                }
            } else if (what == "disconnect") {
                e.type = ScriptEvent::Type::PadDisconnect;
            } else if (what == "axis") {
                std::string axis;
                ls >> axis;
                e.type = ScriptEvent::Type::PadAxis;
                // Any word but "lefty" is taken as LeftX for the moment; the test that follows
                // refuses a wrong name before the event can be used.
                e.axis = axis == "lefty" ? PadAxis::LeftY : PadAxis::LeftX;
                if ((axis != "leftx" && axis != "lefty") || !(ls >> e.value) ||
                    !std::isfinite(e.value) || e.value < -1 || e.value > 1)
                    return bad("expected pad axis leftx|lefty <-1..1>");
            } else {
                std::string dir;
                ls >> dir;
                // Reached only when the word is not connect, disconnect or axis, so those three
                // cannot serve as button names. The state follows the name here, while for keys it
                // comes first.
                auto b = padButtonFromName(what);
                if (!b || (dir != "down" && dir != "up"))
                    return bad(
                        "expected pad <BUTTON> down|up, pad axis, pad connect or pad "
                        "disconnect");
                e.type = ScriptEvent::Type::PadButton;
                e.padButton = *b;
                e.down = dir == "down";
            }
        } else if (verb == "clock") {
            std::string when;
            ls >> when;
            auto t = Clock::parseIso(when);
            if (!t) return bad("expected clock <ISO 8601 date-time>");
            e.type = ScriptEvent::Type::Clock;
            e.clock = *t;
        } else {
            return bad("unknown event \"" + verb + "\"");
        }
        std::string extra;
        // Tap is left out because its path has already taken the rest of the line. A trailing
        // carriage return counts as a blank to >>, so it is not reported as an extra word.
        if (e.type != ScriptEvent::Type::Tap && (ls >> extra))
            return bad("unexpected \"" + extra + "\"");
        lastFrame = e.frame;
        out.push_back(std::move(e));
    }
    // A script with nothing but blanks and comments gives an empty list, which is a success and
    // not nullopt.
    return out;
}

// Returns the line without a line break. Numbers go out with the stream's default of six
// significant digits, so an x of 1234.567 is written as 1234.57.
std::string formatEvent(const ScriptEvent& e) {
    std::ostringstream o;
    o << e.frame << ' ';
    // There is no default case, so a new event type needs its own case here or only its frame
    // number is written.
    switch (e.type) {
        case ScriptEvent::Type::Key:
            o << "key " << (e.down ? "down " : "up ") << keyName(e.key);
            break;
        case ScriptEvent::Type::Press:
            o << "press " << e.finger << ' ' << e.position.x << ' ' << e.position.y;
            break;
        case ScriptEvent::Type::Move:
            o << "move " << e.finger << ' ' << e.position.x << ' ' << e.position.y;
            break;
        case ScriptEvent::Type::Release:
            o << "release " << e.finger;
            break;
        case ScriptEvent::Type::Tap:
            o << "tap " << e.path;
            break;
        case ScriptEvent::Type::AppPause:
            o << "app pause";
            break;
        case ScriptEvent::Type::AppResume:
            o << "app resume";
            break;
        case ScriptEvent::Type::AppQuit:
            o << "app quit";
            break;
        case ScriptEvent::Type::AppKill:
            o << "app kill";
            break;
        case ScriptEvent::Type::Clock:
            o << "clock " << Clock::formatIso(e.clock);
            break;
        case ScriptEvent::Type::PadButton:
            o << "pad " << padButtonName(e.padButton) << (e.down ? " down" : " up");
            break;
        case ScriptEvent::Type::PadAxis:
            o << "pad axis " << (e.axis == PadAxis::LeftX ? "leftx " : "lefty ") << e.value;
            break;
        case ScriptEvent::Type::PadConnect:
            // The layout is written out even when the parsed line had none, as the event does not
            // remember that it was left out.
            o << "pad connect " << padLayoutName(e.layout);
            break;
        case ScriptEvent::Type::PadDisconnect:
            o << "pad disconnect";
            break;
    }
    return o.str();
}

}  // namespace nl
