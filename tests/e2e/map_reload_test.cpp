// Playing a level from its map in the window: F5 converts the map again and restarts the level
// with the edit; a map that no longer converts leaves the running level as it was.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_support.hpp"

namespace nl {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class MapReload : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
        // The window's graphics libraries leave a few bytes behind in a module they unload, which
        // no suppression can name; our own allocations are checked by the headless runs.
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
        // The game's assets, but scenes of our own: the converter writes the level there.
        const fs::path src = fs::path(NL_SOURCE_DIR) / "assets";
        fs::create_directories(dir.path("assets/scenes"));
        for (const auto& e : fs::directory_iterator(src))
            if (e.path().filename() != "scenes")
                fs::create_directory_symlink(e.path(),
                                             dir.path("assets/" + e.path().filename().string()));
        fs::copy_file(src / "scenes" / "12.json", dir.path("assets/scenes/12.json"));
        map = json::parse(slurp(std::string(NL_SOURCE_DIR) + "/levels/maps/12.tmj"));
        map["tilesets"][0]["source"] = std::string(NL_SOURCE_DIR) + "/levels/terrain.tsj";
        dir.write("f5.input", "30 key down F5\n31 key up F5\n");
    }

    // Plays 60 frames of the level from the map, F5 at frame 30 (unless `f5` is false); the
    // Respawn's x at the end.
    double play(const std::string& log, bool f5 = true) {
        const std::string mapPath = dir.write("12.tmj", map.dump());
        std::vector<std::string> args = {
            "--map",          mapPath,    "--assets", dir.path("assets"), "--store",
            dir.path("s.db"), "--frames", "60",       "--dump",           dir.path("d.json")};
        if (f5) args.insert(args.end(), {"--input", dir.path("f5.input")});
        int code = test::runGame(args, log);
        EXPECT_EQ(code, 0) << slurp(log);
        const json dump = test::readJson(dir.path("d.json"));
        const json* respawn = dump.is_discarded() ? nullptr : test::dumpObject(dump, "Respawn");
        return respawn ? (*respawn)["position"][0].get<double>() : -999;
    }

    json& pieces() {
        for (json& layer : map["layers"])
            if (layer["name"] == "Pieces") return layer["objects"];
        return map["layers"][1]["objects"];
    }

    test::Scratch dir;
    json map;
};

TEST_F(MapReload, F5PlaysTheMapAsItNowStands) {
    for (json& o : pieces())
        if (o["type"] == "Respawn") o["x"] = o["x"].get<double>() + 320;  // five units on
    EXPECT_DOUBLE_EQ(play(dir.path("log.txt")), 5.0) << slurp(dir.path("log.txt"));
    EXPECT_NE(slurp(dir.path("log.txt")).find("Level \"12\" converted again"), std::string::npos);
    // The scene is written where the game reads it.
    const json scene = test::readJson(dir.path("assets/scenes/12.json"));
    double x = -999;
    for (const json& o : scene["objects"])
        if (o.value("name", "") == "Respawn") x = o["position"][0].get<double>();
    EXPECT_DOUBLE_EQ(x, 5.0);
}

TEST_F(MapReload, TheLevelOpensFromTheMapAsItNowStandsWithoutF5) {
    for (json& o : pieces())
        if (o["type"] == "Respawn") o["x"] = o["x"].get<double>() + 320;  // five units on
    EXPECT_DOUBLE_EQ(play(dir.path("log.txt"), false), 5.0) << slurp(dir.path("log.txt"));
    EXPECT_NE(slurp(dir.path("log.txt")).find("Level \"12\" converted from "), std::string::npos)
        << slurp(dir.path("log.txt"));
}

TEST_F(MapReload, AMapThatNoLongerConvertsLeavesTheLevelRunning) {
    json& objects = pieces();
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i]["type"] == "Respawn") objects.erase(i);
    const std::string before = slurp(dir.path("assets/scenes/12.json"));
    EXPECT_DOUBLE_EQ(play(dir.path("log.txt")), 0.0);
    const std::string log = slurp(dir.path("log.txt"));
    EXPECT_NE(log.find("level map error: 12.tmj: no \"Respawn\" object"), std::string::npos) << log;
    EXPECT_NE(log.find("did not convert; \"12\" stays"), std::string::npos) << log;
    // At the start too: the level opens as last converted, and the log says so.
    EXPECT_NE(log.find("did not convert; level \"12\" plays as it was last converted"),
              std::string::npos)
        << log;
    EXPECT_EQ(slurp(dir.path("assets/scenes/12.json")), before);
}

}  // namespace
}  // namespace nl
