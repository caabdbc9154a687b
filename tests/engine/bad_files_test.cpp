// Hostile data files: every one is refused with one line naming the file, the object path and
// the field, the running scene stays, and nothing crashes, however deep or large the numbers.
#include <filesystem>

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/app/script.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/loader.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"
#include "engine/render/sprite_atlas.hpp"
#include "support.hpp"

namespace nl {

// One field of every numeric kind the loader narrows.
class NumberSample : public Component {
  public:
    // Two values only, so that an index narrowed from a huge number could land on a real one:
    // 4294967297 cut to 32 bits is 1, which is On.
    enum class Mode { Off, On };
    int count = 0;
    float speed = 0;
    Mode mode = Mode::Off;
    std::vector<int> steps;
    Vec2 size{1, 1};
};
// Ties the names used in the JSON to the members. The mode names stand in the enum's order,
// because a scene may also give a mode by its index.
NL_COMPONENT(NumberSample) {
    r.field("count", &NumberSample::count)
        .field("speed", &NumberSample::speed)
        .field("mode", &NumberSample::mode, {"Off", "On"})
        .field("steps", &NumberSample::steps)
        .field("size", &NumberSample::size);
}

namespace {

std::string nested(const std::string& open, const std::string& inner, const std::string& close,
                   int n) {
    std::string out;
    // Reserves the exact final length, since the callers ask for up to 100,000 levels and the
    // string would otherwise be regrown many times.
    out.reserve((open.size() + close.size()) * n + inner.size());
    for (int i = 0; i < n; ++i) out += open;
    out += inner;
    for (int i = 0; i < n; ++i) out += close;
    return out;
}

// `n` objects, each the only child of the one before.
std::string chain(int n) {
    // chain(2) gives an object "c" whose children list holds a second "c" with an empty list. Each
    // object adds two levels of JSON nesting, itself and its list, on top of the two outer ones.
    return R"({"objects": [)" + nested(R"({"name": "c", "children": [)", "", "]}", n) + "]}";
}

// The caller passes raw JSON members, such as "speed": 1e39, so the number reaches the parser
// exactly as written and is not first rounded or rejected by a C++ type.
std::string sample(const std::string& fields) {
    return R"({"objects": [{"name": "A", "components": [{"type": "NumberSample", "fields": {)" +
           fields + "}}]}]}";
}

class BadFilesTest : public ::testing::Test {
  protected:
    test::QuietLog quiet;
    test::TempAssets assets;
    // Declared last, so the engine is destroyed before the asset folder and the log guard. It
    // starts without the systems; the tests that need them call installSystems themselves.
    Engine engine;
};

TEST_F(BadFilesTest, HostileScenesAreRefusedWithOneLineNamingFileObjectAndField) {
    // The scene that has to survive: after each refusal below it must still be active and its
    // object still found.
    ASSERT_TRUE(engine.loadSceneFromText("old", R"({"objects": [{"name": "Old"}]})", "old.json"));
    // Many rows sit just past a limit or would pass if checked too late. 4294967297 is 2^32 + 1
    // and narrows to 1, a valid layer, count and mode. In the row three parents down, the scale of
    // 10 puts B at 5.5e6, C at 9.5e6 and D at 1.05e7, so only D is out. A chain of 65 objects is
    // about 130 JSON levels, below 512, and so reaches the object depth check, while 50,000 stop
    // at the JSON one.
    struct Case {
        const char* what;
        std::string json;
        // Pieces looked for separately in the one log line, so its wording may change around them;
        // the file name is checked for every row in the loop.
        std::vector<std::string> mustMention;
    } cases[] = {
        {"a number beyond a double",
         R"({"objects": [{"name": "A", "position": [1e400, 0]}]})",
         {"not valid JSON", "number overflow"}},
        {"a float field beyond a float",
         sample(R"("speed": 1e39)"),
         {"\"A\"", "NumberSample.speed", "beyond"}},
        {"a float field that is absurd",
         sample(R"("speed": -2e9)"),
         {"\"A\"", "NumberSample.speed", "beyond"}},
        {"a position beyond a float",
         R"({"objects": [{"name": "A", "position": [0, 1e39]}]})",
         {"\"A\"", "\"position\"", "beyond"}},
        {"a size beyond sense",
         sample(R"("size": [1e7, 1])"),
         {"\"A\"", "NumberSample.size", "beyond"}},
        {"a scale beyond sense",
         R"({"objects": [{"name": "A", "scale": 1e30}]})",
         {"\"A\"", "\"scale\"", "beyond"}},
        {"scales that multiply to infinity",
         R"({"objects": [{"name": "A", "scale": 1e4, "children": [{"name": "B", "scale": [1, 1e4]}]}]})",
         {"\"A/B\"", "\"scale\"", "with its parents' scales"}},
        {"a position that scales out of the world",
         R"({"objects": [{"name": "A", "scale": 1e4, "children": [{"name": "B", "position": [1e6, 0]}]}]})",
         {"\"A/B\"", "\"position\"", "in the world"}},
        {"a position three parents down",
         R"({"objects": [{"name": "A", "position": [0, 5e5], "scale": 10, "children": [{"name": "B",
             "position": [0, 5e5], "children": [{"name": "C", "position": [0, 4e5],
             "children": [{"name": "D", "position": [0, 1e5]}]}]}]}]})",
         {"\"A/B/C/D\"", "\"position\"", "in the world"}},
        {"a layer that fits only after narrowing",
         R"({"objects": [{"name": "A", "layer": 4294967297}]})",
         {"\"A\"", "\"layer\"", "0 to 31"}},
        {"a layer beyond a long long",
         R"({"objects": [{"name": "A", "layer": 18446744073709551615}]})",
         {"\"A\"", "\"layer\""}},
        {"an int field beyond a long long",
         sample(R"("count": 18446744073709551615)"),
         {"\"A\"", "NumberSample.count", "out of range"}},
        {"an int field that fits only after narrowing",
         sample(R"("count": 4294967297)"),
         {"\"A\"", "NumberSample.count", "out of range"}},
        {"an int list entry beyond an int",
         sample(R"("steps": [1, 9223372036854775807])"),
         {"\"A\"", "NumberSample.steps", "out of range"}},
        {"an enum index that narrows to a name",
         sample(R"("mode": 4294967297)"),
         {"NumberSample.mode", "Off, On"}},
        {"100,000 nested lists",
         R"({"objects": [{"name": "A", "position": )" + nested("[", "0", "]", 100000) + "}]}",
         {"nest more than 512 deep"}},
        {"50,000 nested children", chain(50000), {"nest more than 512 deep"}},
        {"65 nested children", chain(65), {"objects nest more than 64 deep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the count below covers this load alone.
        Log::clear();
        EXPECT_FALSE(engine.loadSceneFromText("bad", c.json, "bad.json"));
        // Exactly one line: a second would mean the same problem was reported twice. ASSERT,
        // because the next statement reads the first entry.
        ASSERT_EQ(Log::lines().size(), 1u);
        const std::string& line = Log::lines()[0];
        EXPECT_NE(line.find("bad.json"), std::string::npos) << line;
        for (const std::string& m : c.mustMention)
            EXPECT_NE(line.find(m), std::string::npos) << line;
        EXPECT_EQ(engine.activeSceneName(), "old");
        EXPECT_NE(engine.find("Old"), nullptr);
    }
    // At the limits, the same shapes load.
    EXPECT_TRUE(engine.loadSceneFromText("deep", chain(64), "deep.json")) << Log::lines().back();
    // 1.3e7 units out along a parent turned by 45 degrees: 9.2e6 across and up, inside.
    EXPECT_TRUE(engine.loadSceneFromText("turned",
                                         R"({"objects": [{"name": "A", "rotation": 45, "scale": 13,
            "children": [{"name": "B", "position": [1e6, 0]}]}]})",
                                         "turned.json"))
        << Log::lines().back();
    // The outermost accepted values: the largest and smallest int, and 1e9 for a float field,
    // where -2e9 was refused above.
    EXPECT_TRUE(engine.loadSceneFromText(
        "ok", sample(R"("count": 2147483647, "speed": 1e9, "steps": [-2147483648])"), "ok.json"))
        << Log::lines().back();
}

TEST_F(BadFilesTest, APrefabTooDeepForItsPlaceIsRefused) {
    std::string deep = chain(60);
    // Drops the 13 characters of {"objects": [ in front and the closing ]} behind, 15 in all,
    // because a prefab file is a single object and not a scene.
    assets.prefab("Deep", deep.substr(13, deep.size() - 15));  // the chain's root object alone
    EXPECT_TRUE(engine.loadSceneFromText("a", R"({"objects": [{"prefab": "Deep"}]})", "a.json"))
        << Log::lines().back();
    Log::clear();
    // Neither file is too deep by itself: the scene has five objects above the prefab and the
    // prefab has 60, which makes 65 levels only once they are joined.
    EXPECT_FALSE(engine.loadSceneFromText(
        "b",
        R"({"objects": [{"name": "1", "children": [{"name": "2", "children": [{"name": "3", "children": [{"name": "4", "children": [{"name": "5", "children": [{"prefab": "Deep"}]}]}]}]}]}]})",
        "b.json"));
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_NE(Log::lines()[0].find("with prefab \"Deep\" objects nest more than 64 deep"),
              std::string::npos)
        << Log::lines()[0];
}

// Box2D asserts on non-finite and degenerate shapes; what the loader lets through must step.
TEST_F(BadFilesTest, ExtremeButAcceptedPlacementsRunWithPhysics) {
    // Installed before the load so that the bodies and colliders of the scene take part in the
    // physics.
    installSystems(engine, SystemEnv{true});
    // Each object strains the shapes differently: "Huge" has a box of 1e6 scaled by 1e4, so 1e10
    // across; at a scale of 1e-30 the square of a size is too small for a float and becomes 0;
    // "Flat" has no width at all; "Fast" gains enormous speed in a few steps.
    ASSERT_TRUE(engine.loadSceneFromText("edge", R"({"objects": [
        {"name": "Huge", "scale": 1e4, "position": [1e6, -1e6], "components": [
            {"type": "Rigidbody"}, {"type": "BoxCollider", "fields": {"size": [1e6, 1e6]}}]},
        {"name": "Tiny", "scale": [1e-30, 1e-30], "components": [{"type": "Rigidbody"}, {"type": "CircleCollider"}]},
        {"name": "Flat", "scale": [0, 1], "components": [{"type": "BoxCollider"}]},
        {"name": "Fast", "components": [{"type": "Rigidbody", "fields": {"gravityScale": 1e9}},
                                        {"type": "BoxCollider"}]}]})",
                                         "edge.json"))
        << Log::lines().back();
    // Two seconds of frames. An assertion inside Box2D would end the process, so reaching the next
    // line is most of the test.
    for (int i = 0; i < 120; ++i) engine.frame(1.0f / 60.0f);
    EXPECT_FALSE(dumpState(engine).empty());
}

TEST_F(BadFilesTest, ControllersAndSpriteManifestsWithHostileNumbersAreRefusedWithALine) {
    std::filesystem::create_directories(assets.dir() / "animations");
    std::filesystem::create_directories(assets.dir() / "sprites");
    // Used for both tables below, the Animator controllers and the sprite manifests.
    struct Case {
        const char* what;
        std::string text;
        const char* mustMention;
    } controllers[] = {
        {"a number beyond a double", R"({"initial": "a", "states": {"a": {"fps": 1e400}}})",
         "not valid JSON"},
        {"a number beyond a float", R"({"initial": "a", "states": {"a": {"fps": 1e39}}})",
         "beyond"},
        {"deep nesting",
         R"({"initial": "a", "states": {"a": {"frames": )" + nested("[", "", "]", 100000) + "}}}",
         "nest more than 512 deep"},
    };
    installSystems(engine, SystemEnv{true});
    int n = 0;
    for (const Case& c : controllers) {
        SCOPED_TRACE(c.what);
        // A new file name for each case, so a controller kept from an earlier case cannot be used
        // in its place.
        const std::string name = "bad" + std::to_string(n++);
        assets.write("animations/" + name + ".json", c.text);
        // Cleared before both the load and the frame, so the message counts whichever of the two
        // reads the controller.
        Log::clear();
        // The scene itself must load: it only names the controller, so a bad controller file costs
        // a log line and not the scene.
        ASSERT_TRUE(engine.loadSceneFromText(
            "s",
            R"({"objects": [{"name": "A", "components": [{"type": "Animator", "fields": {"controller": ")" +
                name + R"("}}]}]})",
            "s.json"));
        engine.frame(1.0f / 60.0f);
        // Only the start of the text is printed on failure, since the nested case is over 200,000
        // characters long.
        EXPECT_TRUE(Log::contains("Animator controller")) << c.text.substr(0, 80);
        EXPECT_TRUE(Log::contains(c.mustMention)) << (Log::lines().empty() ? "" : Log::lines()[0]);
    }

    // The manifest: sizes and pivots that do not fit are dropped, the file as a whole refused
    // only when it is not JSON.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA8888);
    // Draws into the surface in memory, so the atlas gets a real renderer without a window.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    // The first two files are refused whole. The third is valid JSON with unusable numbers, among
    // them 4294967297, which would pass as a height of 1 if narrowed; it is still read, and the
    // logged line names the sprite's image.
    const Case manifests[] = {
        {"a number beyond a double", R"({"sprites": {"a": {"file": "a.png", "w": 1e400}}})",
         "not valid JSON"},
        {"deep nesting", R"({"sprites": {"a": )" + nested("[", "", "]", 100000) + "}}",
         "nest more than 512 deep"},
        {"sizes beyond an int",
         R"({"pixelsPerUnit": 1e39, "sprites": {"a": {"file": "a.png", "w": 1e39, "h": 4294967297,
            "x": -5, "pivot": [1e39, 0], "slice": [18446744073709551615, 1, 1, 1]}}})",
         "a.png"},
    };
    for (const Case& c : manifests) {
        SCOPED_TRACE(c.what);
        assets.write("sprites/sprites.json", c.text);
        Log::clear();
        // Built anew for each case so that the manifest just written is the one it reads, and gone
        // at the end of each pass, before the renderer is destroyed.
        SpriteAtlas atlas(renderer);
        const SpriteInfo& info = atlas.get("a");
        EXPECT_TRUE(info.placeholder);
        // The third manifest asks for 1e39, so 64 shows that a value which does not fit leaves the
        // default in place.
        EXPECT_EQ(atlas.pixelsPerUnit(), 64.0f);
        EXPECT_TRUE(Log::contains(c.mustMention)) << (Log::lines().empty() ? "" : Log::lines()[0]);
    }
    // The renderer goes first because it draws into the surface.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

TEST(InputScriptTest, BadLinesGetTheirOwnMessageAndGoodOnesParse) {
    struct Case {
        const char* what;
        // In the first row the byte order mark is a string literal of its own: a hex escape takes
        // every hex digit after it, so a 0 directly behind \xBF would become part of the escape.
        std::string text;
        // Compared as a whole, with the name given to parseScript and a line number counted from
        // 1. A frame may repeat, as the last row shows, but may not go back.
        const char* error;  // empty: parses
    } cases[] = {
        {"a byte order mark",
         "\xEF\xBB\xBF"
         "0 key down D\n5 app quit\n",
         ""},
        {"an overflowing frame", "99999999999999999999 key down D\n",
         "t.input:1: the frame number 99999999999999999999 is too large"},
        {"a frame and nothing else", "0 key down D\n7\n",
         "t.input:2: frame 7 has no event after it"},
        {"a frame and a comment", "3 # later\n", "t.input:1: frame 3 has no event after it"},
        {"lines out of frame order", "10 key down D\n4 key up D\n",
         "t.input:2: frame 4 comes after frame 10; lines go in frame order"},
        {"a negative frame", "-1 app quit\n", "t.input:1: frames count from 0"},
        {"a word for a frame", "soon app quit\n", "t.input:1: a line starts with its frame number"},
        {"a frame glued to a word", "12x app quit\n",
         "t.input:1: a line starts with its frame number"},
        {"an unknown event", "1 jump\n", "t.input:1: unknown event \"jump\""},
        {"equal frames in order", "1 key down D\n1 key down A\n2 app quit\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto events = parseScript(c.text, "t.input", error);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(events.has_value()) << error;
            // A script that parses must also give events, so an accepted text whose lines were all
            // skipped would fail here.
            EXPECT_FALSE(events->empty());
        } else {
            // One bad line refuses the whole script: the row with a good first line and a lone 7
            // on the second gives no events, only the message.
            EXPECT_FALSE(events.has_value());
            EXPECT_EQ(error, c.error);
        }
    }
}

}  // namespace
}  // namespace nl
