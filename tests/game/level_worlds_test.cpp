// Each world looks like itself: the name a player reads, the backdrop with its scrolling layers,
// the ground's tiles and the details in the air all belong to the same world, in every level;
// and the drifting details stay around the view wherever the camera goes.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/render/render.hpp"
#include "game/level/ambient_details.hpp"
#include "support.hpp"

namespace nl {
namespace {

using json = nlohmann::json;

// Paths are taken from the source tree, so the working directory doesn't matter. Parsing runs with
// exceptions off: a missing or malformed file gives a discarded value, for which is_object() and
// contains() are false, so a caller's ASSERT can report it.
json readSource(const std::string& path) {
    std::ifstream in(std::string(NL_SOURCE_DIR) + "/" + path);
    return json::parse(in, nullptr, false);
}

// Levels count from 1 and each world holds 45. The integer division puts 45 in world 1 (44 / 45 +
// 1), 46 in world 2 and 135 in world 3.
int worldOf(int n) { return (n - 1) / 45 + 1; }

// Works on the JSON sources alone, with no engine running. A failed ASSERT ends the whole test, so
// later levels go unchecked, while a failed EXPECT lets the loop go on.
TEST(WorldLooks, EveryLevelShowsItsOwnWorld) {
    const json sprites = readSource("assets/sprites/sprites.json");
    ASSERT_TRUE(sprites.contains("worlds"));
    auto known = [&](const std::string& s) { return sprites["sprites"].contains(s); };

    // The world select names the worlds as their art does.
    const json select = readSource("assets/prefabs/WorldSelectScreen.json");
    std::set<std::string> headings;
    // A std::function, because the lambda has to call itself by name to reach nested children.
    std::function<void(const json&)> walk = [&](const json& o) {
        for (const json& c : o.value("components", json::array()))
            if (c["type"] == "Text")
                headings.insert(c.value("fields", json::object()).value("text", ""));
        for (const json& ch : o.value("children", json::array())) walk(ch);
    };
    walk(select);
    for (int w = 1; w <= 3; ++w) {
        const std::string name = sprites["worlds"]["world" + std::to_string(w)];
        // The whole text must match, line break included: the world's number on the first line,
        // its name on the second.
        EXPECT_TRUE(headings.count("World " + std::to_string(w) + "\n" + name)) << name;
    }

    for (int n = 1; n <= 135; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const json scene = readSource("assets/scenes/" + std::to_string(n) + ".json");
        ASSERT_TRUE(scene.is_object());
        const std::string world = "world" + std::to_string(worldOf(n));
        // Both stay null until a matching component is found, which is what the is_object() checks
        // below rely on. A component without fields still counts as found, and if there are
        // several the last one visited wins.
        json camera, ambience;
        std::set<std::string> tiles;
        std::function<void(const json&)> look = [&](const json& o) {
            for (const json& c : o.value("components", json::array())) {
                const json fields = c.value("fields", json::object());
                if (c["type"] == "Camera") camera = fields;
                if (c["type"] == "AmbientDetails") ambience = fields;
                // The tag must sit on the same object as the renderer; a parent's tag is not
                // passed down.
                if (c["type"] == "SpriteRenderer" && o.value("tag", "") == "Platform")
                    tiles.insert(fields.value("sprite", ""));
            }
            for (const json& ch : o.value("children", json::array())) look(ch);
        };
        for (const json& o : scene["objects"]) look(o);
        ASSERT_TRUE(camera.is_object());
        EXPECT_EQ(camera.value("backgroundSprite", ""), "bg/" + world);
        const json layers = camera.value("backgroundLayers", json::array());
        const json parallax = camera.value("backgroundParallax", json::array());
        // Both sizes are settled first because the checks below index entries 0 and 1 directly.
        ASSERT_EQ(layers.size(), 2u);
        ASSERT_EQ(parallax.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            // rfind from position 0 is a "starts with" test. The trailing underscore keeps the
            // plain backdrop, such as "bg/world1", from passing as a layer.
            EXPECT_EQ(layers[i].get<std::string>().rfind("bg/" + world + "_", 0), 0u) << layers[i];
            EXPECT_TRUE(known(layers[i])) << layers[i];
        }
        // The far layer drifts slower than the near one, and both slower than the ground.
        EXPECT_LT(parallax[0].get<float>(), parallax[1].get<float>());
        EXPECT_LT(parallax[1].get<float>(), 1.0f);
        EXPECT_GT(parallax[0].get<float>(), 0.0f);
        for (const std::string& t : tiles) EXPECT_EQ(t.rfind(world + "/", 0), 0u) << t;
        ASSERT_TRUE(ambience.is_object()) << "the level has details in its air";
        EXPECT_GT(ambience.value("count", 0), 0);
        ASSERT_FALSE(ambience.value("sprites", json::array()).empty());
        for (const json& s : ambience["sprites"]) EXPECT_TRUE(known(s)) << s;
        // The first level of each world. An empty tile set would slip through the prefix loop
        // above, so these levels must have at least one platform sprite.
        if (n == 1 || n == 46 || n == 91) {
            EXPECT_FALSE(tiles.empty());
        }
    }
    // Each world's details are its own.
    std::set<std::string> firsts;
    // Only top-level objects named "Ambience" are read, with the details as their first component.
    // Two worlds sharing a first sprite would leave fewer than three entries in the set.
    for (int n : {1, 46, 91}) {
        const json scene = readSource("assets/scenes/" + std::to_string(n) + ".json");
        for (const json& o : scene["objects"])
            if (o.value("name", "") == "Ambience")
                firsts.insert(o["components"][0]["fields"]["sprites"][0].get<std::string>());
    }
    EXPECT_EQ(firsts.size(), 3u);
}

TEST(AmbientDetailsTest, DetailsDriftAroundTheViewAndHoldStillWhenPaused) {
    test::QuietLog quiet;
    Engine engine;
    ASSERT_TRUE(engine.loadSceneFromText("91", R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "fields": {"viewHeight": 8}}]},
      {"name": "Ambience", "components": [{"type": "AmbientDetails", "fields": {
        "sprites": ["fx/snowflake"], "count": 20, "velocity": [-0.2, -0.8], "margin": 1}}]}]})",
                                         "ambience test"));
    engine.frame(1.0f / 60);
    GameObject* amb = engine.find("Ambience");
    ASSERT_EQ(amb->getComponent<AmbientDetails>()->made, 20);
    ASSERT_EQ(amb->childCount(), 20u);
    Camera* cam = engine.find("Cam")->getComponent<Camera>();
    // Half the view plus the margin of 1 set in the scene.
    const Vec2 half = cam->viewSize() * 0.5f + Vec2{1, 1};
    auto inside = [&](Vec2 centre) {
        for (size_t i = 0; i < amb->childCount(); ++i) {
            const Vec2 p = amb->child(i)->position().xy();
            if (std::abs(p.x - centre.x) > half.x + 0.05f ||
                std::abs(p.y - centre.y) > half.y + 0.05f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(inside({0, 0}));
    // Heights are kept by child index, to be compared with the same children later.
    std::vector<float> ys;
    for (size_t i = 0; i < amb->childCount(); ++i) ys.push_back(amb->child(i)->position().y);
    // One second in all, so a velocity of -0.8 lowers a flake by about 0.8, well past the 0.3
    // asked for below.
    for (int i = 0; i < 60; ++i) engine.frame(1.0f / 60);
    int fell = 0;  // the few that left at the bottom came back in at the top
    for (size_t i = 0; i < amb->childCount(); ++i)
        fell += amb->child(i)->position().y < ys[i] - 0.3f;
    // Of the 20 flakes, up to 8 may have wrapped to the top and so not count as fallen.
    EXPECT_GE(fell, 12) << "snow falls";

    // The camera travels on: the details come along, a few frames behind at most.
    engine.find("Cam")->setPosition({40, 6, 0});
    // Half a second of drift is only about 0.1 sideways, so the details can't reach x = 40 unless
    // they are carried along with the view.
    for (int i = 0; i < 30; ++i) engine.frame(1.0f / 60);
    EXPECT_TRUE(inside({40, 6}));

    engine.time().timeScale = 0;  // paused: nothing drifts
    const Vec3 still = amb->child(3)->position();
    for (int i = 0; i < 30; ++i) engine.frame(1.0f / 60);
    // An exact comparison: the frames still run with a real time step, so any movement that
    // ignored the time scale would show.
    EXPECT_EQ(amb->child(3)->position(), still);
}

}  // namespace
}  // namespace nl
