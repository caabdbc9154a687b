#include "engine/app/map_reload.hpp"

#include <filesystem>
#include <sstream>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/app/map_note.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace nl {

namespace {

// Runs the level converter on `map`, writing its scene into the asset folder. The converter gets
// its arguments as they are, never through a shell. False when the map does not convert or the
// converter cannot run; what it said is in `lines` (one entry a line).
bool runConverter(const std::string& map, std::vector<std::string>& lines) {
#ifdef __EMSCRIPTEN__
    (void)map;
    lines.push_back("Converting a level from its map needs the desktop build.");
    return false;
#else
    namespace fs = std::filesystem;
    const std::string tool =
        (fs::path(NL_ASSET_DIR).parent_path() / "tools" / "levels" / "convert.py").string();
    const std::string out = (fs::path(Engine::assetDir()) / "scenes").string();
    std::vector<std::string> args = {"python3", tool, map, "--out", out};
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        lines.push_back("The level converter cannot be started.");
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::istringstream text(said);
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        if (pid < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127))
            lines.push_back("The level converter (python3 " + tool + ") cannot be run.");
        return false;
    }
    return true;
#endif
}

bool namesALevel(const std::string& map) {
    const std::string scene = std::filesystem::path(map).stem().string();
    return Engine::assetPath("scenes", scene, ".json").has_value();
}

std::string notALevel(const std::string& map, const std::string& what) {
    return "The map " + map + " is not named as a level scene (levels/maps/N.tmj or N.tmx); " +
           what;
}

// Says why in the log and in the window; the level that runs stays.
bool refuse(Engine& engine, const std::vector<std::string>& lines, bool logged = false) {
    if (!logged)
        for (const std::string& l : lines) Log::line(l);
    showMapNote(engine, lines);
    return false;
}

}  // namespace

bool convertMapAtStart(const std::string& map) {
    if (!namesALevel(map)) {
        Log::line(notALevel(map, "nothing converted."));
        return false;
    }
    const std::string scene = std::filesystem::path(map).stem().string();
    std::vector<std::string> lines;
    if (!runConverter(map, lines)) {
        for (const std::string& l : lines) Log::line(l);
        Log::line("The map " + map + " did not convert; level \"" + scene +
                  "\" plays as it was last converted.");
        return false;
    }
    Log::line("Level \"" + scene + "\" converted from " + map + ".");
    return true;
}

bool reloadMap(Engine& engine, const std::string& map) {
    if (!namesALevel(map)) return refuse(engine, {notALevel(map, "nothing reloaded.")});
    const std::string scene = std::filesystem::path(map).stem().string();
    std::vector<std::string> lines;
    if (!runConverter(map, lines)) {
        lines.push_back("The map " + map + " did not convert; \"" + engine.activeSceneName() +
                        "\" stays.");
        return refuse(engine, lines);
    }
    Log::line("Level \"" + scene + "\" converted again from " + map + ".");
    // Loaded at once, between frames, so that a scene the game refuses is said here too; the
    // level that runs then stays.
    const size_t before = Log::lines().size();
    if (!engine.loadSceneNow(scene)) {
        const auto& said = Log::lines();
        if (before < said.size()) return refuse(engine, {said.back()}, true);
        return refuse(engine, {"Level \"" + scene + "\" cannot be loaded."});
    }
    clearMapNote(engine);
    return true;
}

}  // namespace nl
