#pragma once
// A small level built from the game's own prefabs for the tests of one level run: the kept
// managers (game manager, level catalogue, sounds, adverts), the statistics, a HUD canvas
// with the level clock, the coins' rising text, the on-screen controls and the result screen's
// stars, the cat on a long floor at "Respawn", and whatever a test adds.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/game_manager.hpp"
#include "game/level/score_tracker.hpp"
#include "game/player/player.hpp"
#include "game/player/player_movement.hpp"
#include "game/stats/player_canvas.hpp"
#include "support.hpp"

namespace nl::test {

inline std::string levelRunScene(const std::string& extraObjects) {
    std::string scene = R"({"objects": [
      {"prefab": "Singletons"},
      {"name": "PlayerCanvas", "components": [{"type": "PlayerCanvas"}]},
      {"name": "HUD", "components": [
        {"type": "Canvas"},
        {"type": "ScoreTracker", "fields": {
          "maxTime": 60, "timeText": "HUD/TimeText", "levelScoreText": "HUD/LevelOverScreen/Score",
          "levelOverScreen": "HUD/LevelOverScreen", "nextLevelButton": "HUD/LevelOverScreen/Next",
          "stars": ["HUD/LevelOverScreen/Star1", "HUD/LevelOverScreen/Star2",
                    "HUD/LevelOverScreen/Star3"]}}],
       "children": [
        {"name": "TimeText", "components": [{"type": "UiRect", "fields": {"raycastTarget": false}},
                                            {"type": "Text"}]},
        {"name": "FloatingText", "components": [
          {"type": "UiRect", "fields": {"raycastTarget": false}}, {"type": "Text"}, {"type": "MoveObject"}]},
        {"prefab": "Controls"},
        {"name": "LevelOverScreen", "active": false, "children": [
          {"name": "Score", "components": [{"type": "Text"}]},
          {"name": "Next", "active": false},
          {"name": "Star1", "active": false},
          {"name": "Star2", "active": false},
          {"name": "Star3", "active": false}]}]},
      {"name": "Respawn", "position": [0, 0]},
      {"prefab": "Player", "position": [0, 0]},
      {"name": "Floor", "tag": "Platform", "position": [0, -0.5],
       "components": [{"type": "BoxCollider", "fields": {"size": [40, 1]}}]})";
    if (!extraObjects.empty()) scene += ",\n" + extraObjects;
    return scene + "]}";
}

class LevelRunTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 60.0f;

    // Loads the level under a scene name (its number decides the world) and lets the cat land.
    void load(const std::string& extraObjects = "", const std::string& sceneName = "1") {
        PhysicsWorld::of(engine);
        ASSERT_TRUE(
            engine.loadSceneFromText(sceneName, levelRunScene(extraObjects), "level run test"));
        run(3);
        cat = engine.find("Player");
        ASSERT_TRUE(cat);
        player = cat->getComponent<Player>();
        moves = cat->getComponent<PlayerMovement>();
        ASSERT_TRUE(player && moves && player->playerCanvas);
    }
    void TearDown() override { engine.clear(); }
    void run(int frames, float dt = kDt) {
        for (int i = 0; i < frames; ++i) engine.frame(dt);
    }
    GameObject* at(const std::string& path) { return engine.findIncludingHidden(path); }
    template <class T>
    T* comp(const std::string& path) {
        GameObject* o = at(path);
        return o ? o->getComponent<T>() : nullptr;
    }
    GameManager& gm() { return *engine.service<GameManager>(); }
    ScoreTracker& tracker() { return *comp<ScoreTracker>("HUD"); }
    SaveStore& store() { return engine.store(); }
    bool shown(const std::string& path) {
        GameObject* o = at(path);
        return o && o->activeSelf();
    }

    QuietLog quiet;
    Engine engine;
    UiSystem& ui = engine.addService<UiSystem>(engine);
    GameObject* cat = nullptr;
    Player* player = nullptr;
    PlayerMovement* moves = nullptr;
};

}  // namespace nl::test
