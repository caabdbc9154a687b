#pragma once
// Input scripts: one event a line, in frame order, `#` comments, frames counted from 0.
//   <frame> key down|up <KEY>      <frame> press|move <finger> <x> <y>   <frame> release <finger>
//   <frame> tap <object path>      <frame> app pause|resume|quit|kill  <frame> clock <ISO 8601>
//   <frame> pad connect [xbox|playstation|nintendo]    <frame> pad disconnect
//   <frame> pad <BUTTON> down|up   (A B X Y Back Start Up Down Left Right LB RB; by position)
//   <frame> pad axis leftx|lefty <-1..1>               (the left stick; y down is positive)
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/input/input.hpp"

namespace nl {

class Engine;

struct ScriptEvent {
    enum class Type {
        Key,
        Press,
        Move,
        Release,
        Tap,
        AppPause,
        AppResume,
        AppQuit,
        AppKill,
        Clock,
        PadButton,
        PadAxis,
        PadConnect,
        PadDisconnect
    } type;
    long long frame = 0;
    Key key = Key::A;
    nl::PadButton padButton = nl::PadButton::A;
    PadAxis axis = PadAxis::LeftX;
    float value = 0;  // pad axis
    PadLayout layout = PadLayout::Xbox;
    bool down = false;
    int finger = 0;
    Vec2 position;
    std::string path;  // tap
    DateTime clock = 0;
};

// Parses a whole script; on a bad line returns nullopt with "FILE:LINE: what" in error.
std::optional<std::vector<ScriptEvent>> parseScript(const std::string& text,
                                                    const std::string& file, std::string& error);
std::string formatEvent(const ScriptEvent& e);

// Where a tap lands: the centre of a UI control in logical screen coordinates. The UI module
// installs this; without it a tap logs a line and does nothing.
using ControlLocator = std::optional<Vec2> (*)(Engine&, const std::string& path);
void setControlLocator(ControlLocator locator);
ControlLocator controlLocator();

}  // namespace nl
