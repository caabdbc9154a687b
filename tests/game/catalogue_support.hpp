#pragma once
// A small home scene around the game's own world-select and level-select prefabs, and level
// scenes that carry a score tracker, for the progression tests.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/level/score_tracker.hpp"
#include "game/select/level_manager.hpp"
#include "game/select/star_manager.hpp"
#include "support.hpp"

namespace nl::test {

inline std::string readAsset(const std::string& rel) {
    std::ifstream in(std::filesystem::path(NL_SOURCE_DIR) / "assets" / rel, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The home scene: the catalogue, then HUD with a stand-in first child (where the home menu
// sits) and the two screens. `screenChanges` is spliced into the world select's entry.
inline std::string homeScene(const std::string& worldSelectExtra = "") {
    return R"({"objects": [
        {"name": "LevelManager", "components": [{"type": "LevelManager"}]},
        {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
            {"name": "Menu"},
            {"prefab": "WorldSelectScreen")" +
           worldSelectExtra + R"(},
            {"prefab": "LevelSelectScreen"}]}]})";
}

constexpr const char* kLevelScene = R"({"objects": [
    {"name": "LevelManager", "components": [{"type": "LevelManager"}]},
    {"name": "HUD", "components": [{"type": "ScoreTracker"}]}]})";

class ProgressionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The world select carries the home cat figure.
        for (const char* p :
             {"WorldSelectScreen", "LevelSelectScreen", "DeveloperWindow", "HomeCat"})
            assets.prefab(p, readAsset(std::string("prefabs/") + p + ".json"));
        assets.scene("Main", homeScene());
    }
    void level(int n) { assets.scene(std::to_string(n), kLevelScene); }
    void load(const std::string& scene) {
        ASSERT_TRUE(engine.loadSceneNow(scene)) << scene;
        engine.frame(1.0f / 60);
    }
    LevelManager& lm() { return *engine.service<LevelManager>(); }
    SaveStore& store() { return engine.store(); }
    GameObject* at(const std::string& path) { return engine.findIncludingHidden(path); }
    GameObject* button(int n) { return lm().levelButtons.at(static_cast<size_t>(n - 1)).get(); }
    bool locked(int n) { return button(n)->child(1)->activeSelf(); }
    bool pressable(int n) { return button(n)->getComponent<Button>()->interactable; }
    int marks(int n) {
        int shown = 0;
        for (auto& m : button(n)->child(2)->children()) shown += m->activeSelf() ? 1 : 0;
        return shown;
    }
    StarManager& stars() { return *at("HUD/LevelSelectScreen")->getComponent<StarManager>(); }
    // Completes level n with a score, as the level result hands it over.
    void complete(int n, float score) {
        level(n);
        load(std::to_string(n));
        at("HUD")->getComponent<ScoreTracker>()->score = score;
        lm().UnlockLevel(n);
    }

    QuietLog quiet;
    TempAssets assets;
    Engine engine;
};

}  // namespace nl::test
