#include "engine/app/map_reload.hpp"

#include <filesystem>
#include <sstream>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace nl {

namespace {

// Runs the level converter on `map`, writing its scene into the asset folder. The converter gets
// its arguments as they are, never through a shell. False (with the converter's lines logged)
// when the map does not convert or the converter cannot run.
bool runConverter(const std::string& map) {
#ifdef __EMSCRIPTEN__
    (void)map;
    Log::line("Converting a level from its map needs the desktop build.");
    return false;
#else
    namespace fs = std::filesystem;
    const std::string tool =
        (fs::path(NL_ASSET_DIR).parent_path() / "tools" / "levels" / "convert.py").string();
    const std::string out = (fs::path(Engine::assetDir()) / "scenes").string();
    std::vector<std::string> args = {"python3", tool, map, "--out", out};
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        Log::line("The level converter cannot be started.");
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
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);) Log::line(line);
        if (pid < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127))
            Log::line("The level converter (python3 " + tool + ") cannot be run.");
        return false;
    }
    return true;
#endif
}

bool namesALevel(const std::string& map, const std::string& what) {
    const std::string scene = std::filesystem::path(map).stem().string();
    if (Engine::assetPath("scenes", scene, ".json")) return true;
    Log::line("The map " + map + " is not named as a level scene (levels/maps/N.tmj or N.tmx); " +
              what);
    return false;
}

}  // namespace

bool convertMapAtStart(const std::string& map) {
    if (!namesALevel(map, "nothing converted.")) return false;
    const std::string scene = std::filesystem::path(map).stem().string();
    if (!runConverter(map)) {
        Log::line("The map " + map + " did not convert; level \"" + scene +
                  "\" plays as it was last converted.");
        return false;
    }
    Log::line("Level \"" + scene + "\" converted from " + map + ".");
    return true;
}

bool reloadMap(Engine& engine, const std::string& map) {
    if (!namesALevel(map, "nothing reloaded.")) return false;
    const std::string scene = std::filesystem::path(map).stem().string();
    if (!runConverter(map)) {
        Log::line("The map " + map + " did not convert; \"" + engine.activeSceneName() +
                  "\" stays.");
        return false;
    }
    Log::line("Level \"" + scene + "\" converted again from " + map + ".");
    engine.loadScene(scene);
    return true;
}

}  // namespace nl
