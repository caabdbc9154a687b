#pragma once
// Helpers shared by the tests: a temporary asset folder and a quiet log.
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"

namespace nl::test {

// A fresh asset folder under /tmp, removed again at the end of the test.
class TempAssets {
  public:
    TempAssets() {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
                ("nl-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir / "scenes");
        std::filesystem::create_directories(m_dir / "prefabs");
        Engine::setAssetDir(m_dir.string());
    }
    ~TempAssets() {
        Engine::setAssetDir("");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    void scene(const std::string& name, const std::string& json) {
        write("scenes/" + name + ".json", json);
    }
    void prefab(const std::string& name, const std::string& json) {
        write("prefabs/" + name + ".json", json);
    }
    // Every prefab the game ships, and the shipped scenes named, so test scenes can place them.
    void copyGame(std::initializer_list<const char*> scenes = {}) {
        const std::filesystem::path source = std::filesystem::path(NL_SOURCE_DIR) / "assets";
        std::string text;
        for (auto& f : std::filesystem::directory_iterator(source / "prefabs"))
            if (readFile(f.path().string(), text)) prefab(f.path().stem().string(), text);
        for (const char* name : scenes)
            if (readFile((source / "scenes" / (std::string(name) + ".json")).string(), text))
                scene(name, text);
    }
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(m_dir / rel, std::ios::binary) << text;
    }
    std::filesystem::path dir() const { return m_dir; }

  private:
    std::filesystem::path m_dir;
};

// Keeps expected error lines out of the test output; they are asserted through Log::lines().
struct QuietLog {
    QuietLog() {
        Log::setEcho(false);
        Log::clear();
    }
    ~QuietLog() { Log::setEcho(true); }
};

}  // namespace nl::test
