/*
 * Runs the Python level converter as a child process on maps built in memory and checks what it
 * leaves behind. goodMap() builds a valid map as JSON, and a test writes it to a scratch directory
 * and passes it to convert(). One test reads back the scene written for the good map. The other
 * breaks a fresh copy in one way per case, then checks the exit code, the error text and that no
 * scene appeared. The cases reach pieces by position, so they depend on the order in goodMap().
 */
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_support.hpp"

namespace nl {
namespace {

using json = nlohmann::json;

// Runs the level converter on one map into `out`; its exit code, its error text in `errors`.
int convert(const std::string& map, const std::string& out, const std::string& errors) {
    // The child replaces itself with Python, while the parent waits below and turns the child's
    // end into a return value.
    pid_t pid = fork();
    if (pid == 0) {
        std::string py = "python3";
        std::string tool = std::string(NL_SOURCE_DIR) + "/tools/levels/convert.py";
        std::string flag = "--out";
        std::vector<std::string> args = {py, tool, map, flag, out};
        std::vector<char*> argv;
        // argv holds pointers into the strings of args, so args must stay unchanged until execvp;
        // the list must end in a null pointer.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Descriptor 2 is stderr, so the converter's messages land in the file that the tests read
        // afterwards.
        if (FILE* f = std::fopen(errors.c_str(), "w")) dup2(fileno(f), 2);
        execvp(py.c_str(), argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stream flushing that
        // the child copied from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A converter killed by a signal gives 128, so it can't pass for the 0 or 1 that the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

json object(int id, const std::string& type, double x, double y, json props = json::array()) {
    json o = {{"id", id}, {"name", ""}, {"type", type}, {"point", true}, {"x", x}, {"y", y}};
    // An object without properties has no "properties" key at all, rather than an empty list.
    if (!props.empty()) o["properties"] = props;
    return o;
}

json prop(const std::string& name, const std::string& type, json value) {
    return {{"name", name}, {"type", type}, {"value", value}};
}

// A small good map: ground along the bottom, the cat's start, a switch and its locked door.
json goodMap() {
    const int w = 20, h = 8;
    json data = json::array();
    // Tiles go row by row: with h = 8, rows 6 and 7 are ground, so its top is at y = 6 * 32 = 192,
    // where the cat's start, switch and door are placed.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) data.push_back(r >= h - 2 ? 1 : 0);
    // Keep this order: the broken cases use index 0 for Respawn, 1 for the switch, 2 for the door
    // and 3 for the saw. Each id is its index plus one, and the expected messages quote ids.
    json pieces = json::array(
        {object(1, "Respawn", 64, 192), object(2, "DoorSwitch", 320, 192),
         object(3, "ExitDoor", 512, 192, {prop("locked", "bool", true)}),
         object(4, "MovingSaw", 400, 256, {prop("MovingTraps.moveSpeed", "float", 1.5)})});
    return {{"width", w},
            {"height", h},
            {"tilewidth", 32},
            {"tileheight", 32},
            {"properties", json::array({prop("world", "int", 1), prop("maxTime", "float", 60.0)})},
            {"layers",
             json::array({{{"type", "tilelayer"}, {"name", "ground"}, {"data", data}},
                          {{"type", "objectgroup"}, {"name", "Pieces"}, {"objects", pieces}}})}};
}

// Returns a reference so that edits change the map itself; the object group must stay the second
// layer.
json& pieces(json& m) { return m["layers"][1]["objects"]; }

TEST(LevelMaps, AGoodMapBecomesALevelScene) {
    test::Scratch dir;
    const std::string map = dir.write("50.tmj", goodMap().dump());
    ASSERT_EQ(convert(map, dir.path(""), dir.path("err.txt")), 0)
        << test::readJson(dir.path("err.txt"));
    const json scene = test::readJson(dir.path("50.json"));
    ASSERT_FALSE(scene.is_discarded());
    std::set<std::string> names;
    // An object without a name is listed under its prefab, and the check below also accepts
    // "LevelHUD" for "HUD".
    for (const json& o : scene["objects"]) names.insert(o.value("name", o.value("prefab", "")));
    for (const char* n : {"Singletons", "HUD", "Main Camera", "Respawn", "Player", "Level",
                          "Pieces", "DoorSwitch", "ExitDoor"})
        EXPECT_TRUE(names.count(n) || names.count(std::string(n) == "HUD" ? "LevelHUD" : n)) << n;
}

// Each broken map fails with its name, the object and what is wrong.
TEST(LevelMaps, BrokenMapsFailWithTheMapTheObjectAndTheFault) {
    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"unknown piece", [](json& m) { pieces(m)[3]["type"] = "Trampoline"; },
         "object \"Trampoline\" (id 4): unknown piece \"Trampoline\""},
        {"home object as a piece", [](json& m) { pieces(m)[3]["type"] = "HomeCat"; },
         "unknown piece \"HomeCat\""},
        {"missing exit", [](json& m) { pieces(m).erase(2); }, "no \"ExitDoor\""},
        {"missing Respawn", [](json& m) { pieces(m).erase(0); }, "no \"Respawn\" object"},
        {"two exits", [](json& m) { pieces(m).push_back(object(9, "ExitDoor", 600, 384)); },
         "(id 9): a second ExitDoor"},
        {"locked door with no switch", [](json& m) { pieces(m).erase(1); },
         "(id 3): a locked door with no switch"},
        {"switch with an open door", [](json& m) { pieces(m)[2].erase("properties"); },
         "(id 2): a switch but the exit door is not \"locked\""},
        {"unknown field",
         [](json& m) { pieces(m)[3]["properties"][0]["name"] = "MovingTraps.speed"; },
         "(id 4): property \"MovingTraps.speed\": MovingTraps has no field \"speed\""},
        {"component the piece lacks",
         [](json& m) { pieces(m)[3]["properties"][0]["name"] = "Swing.m_swingForce"; },
         "MovingSaw has no component Swing"},
        {"wrong type",
         [](json& m) {
             // The property keeps its name, so only its type and value are at fault.
             pieces(m)[3]["properties"][0] = prop("MovingTraps.moveSpeed", "string", "fast");
         },
         "property \"MovingTraps.moveSpeed\" should be a number, not 'fast'"},
        {"bad vector",
         [](json& m) { pieces(m)[3]["properties"][0] = prop("Saw:position", "string", "[1, 2"); },
         "property \"Saw:position\" is not a valid vector"},
        {"missing child",
         [](json& m) {
             // The vector is well formed here, which leaves the child's name as the only fault.
             pieces(m)[3]["properties"][0] = prop("Blade:position", "string", "[1, 2]");
         },
         "MovingSaw has no child \"Blade\""},
        {"bad tile", [](json& m) { m["layers"][0]["data"][0] = 9; },
         "tile at column 0, row 0 is 9, which no tileset holds"},
        {"bad world", [](json& m) { m["properties"][0]["value"] = 4; },
         "map property \"world\" must be 1, 2 or 3"},
        {"not a map", [](json& m) { m = json("just text"); }, "not a readable map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so no 77.json from an earlier case can be found below.
        test::Scratch dir;
        json m = goodMap();
        c.breakIt(m);
        // Dumping the "not a map" case would still give valid JSON, a quoted string, so text that
        // can't be parsed is written instead.
        const std::string map = dir.write("77.tmj", m.is_string() ? "{oops" : m.dump());
        EXPECT_EQ(convert(map, dir.path(""), dir.path("err.txt")), 1);
        std::ifstream in(dir.path("err.txt"));
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("77.tmj"), std::string::npos) << text.str();
        // The message need only appear somewhere in the output, so the converter may print more
        // around it.
        EXPECT_NE(text.str().find(c.message), std::string::npos) << text.str();
        EXPECT_FALSE(std::ifstream(dir.path("77.json")).good())
            << "no scene is written for a broken map";
    }
}

}  // namespace
}  // namespace nl
