#pragma once
// The command line shared by the window app and the headless app.
#include <optional>
#include <string>

namespace nl {

struct Options {
    bool headless = false;
    std::string scene;      // start scene; empty = the start-up scene
    long long frames = -1;  // -1 = until `app quit` (headless: at most 10^6 frames)
    std::string store;      // save store file; empty = default location (headless: memory)
    std::string now;        // ISO 8601 start time (headless)
    unsigned seed = 1;
    std::string input;              // scripted input file
    std::string dump;               // state dump file written at the end
    std::string screenshot;         // window: PNG of the last frame (with --frames)
    std::string record;             // window: write the played input as a script
    double frameTime = 1.0 / 60.0;  // headless fixed frame time, seconds
    std::string assets;             // asset folder override
    bool listComponents = false;    // print every component and its fields as JSON, then end
    std::string map;       // window: the level map the scene was converted from; a key reloads it
    int windowWidth = 0;   // --window WxH: the window's size (headless: the screen's shape);
    int windowHeight = 0;  // 0 = the size the window had last time (headless: 1280 x 720)
    std::string run;       // --run CODE: a shared run, handed to the game as the launch value "run"
};

// Parses argv; on an error returns nullopt and sets `error` to a line for the user.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usage();

// The default save file: $XDG_DATA_HOME/ninelives/save.db or ~/.local/share/ninelives/save.db.
std::string defaultStorePath();
// Where the window app remembers its size between runs: window.txt beside the save file.
std::string windowSizePath(const std::string& storePath);

constexpr const char* kStartUpScene = "StartUp";

}  // namespace nl
