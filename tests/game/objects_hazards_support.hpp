#pragma once
// A small level for the hazard and platform tests: the cat prefab on a long floor with the game
// manager, the sound players, the statistics and the level clock it needs, plus the objects a
// test adds (usually the game's own prefabs).
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/player/player.hpp"
#include "game/stats/player_canvas.hpp"
#include "support.hpp"

namespace nl::test {

inline std::string levelWith(const std::string& objects, float catX = 0) {
    return R"({"objects": [
      {"name": "GameManager", "components": [{"type": "GameManager"}]},
      {"name": "AudioManager", "components": [{"type": "AudioManager"}]},
      {"name": "PlayerCanvas", "components": [{"type": "PlayerCanvas"}]},
      {"name": "HUD", "components": [{"type": "ScoreTracker", "fields": {"maxTime": 60}}]},
      {"name": "Respawn", "position": [)" +
           std::to_string(catX) + R"(, 0]},
      {"prefab": "Player", "position": [)" +
           std::to_string(catX) + R"(, 0]},
      {"name": "Floor", "tag": "Platform", "position": [0, -0.5],
       "components": [{"type": "BoxCollider", "fields": {"size": [60, 1]}}]})" +
           (objects.empty() ? "" : ",\n" + objects) + "]}";
}

class LevelFixture : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void load(const std::string& objects, float catX = 0) {
        PhysicsWorld::of(engine);
        ASSERT_TRUE(engine.loadSceneFromText("1", levelWith(objects, catX), "hazard test"));
        run(2);
        cat = engine.find("Player");
        ASSERT_TRUE(cat);
        player = cat->getComponent<Player>();
        ASSERT_TRUE(player && player->playerCanvas);
    }
    void TearDown() override { engine.clear(); }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.frame(kDt);
    }
    template <class T>
    T* comp(const std::string& path) {
        GameObject* o = engine.findIncludingHidden(path);
        return o ? o->getComponent<T>() : nullptr;
    }
    float health() const { return player->playerCanvas->health; }
    // How many one-shot players have played this clip (without a sound module none ever ends).
    int plays(const std::string& clip) const {
        int n = 0;
        for (auto& p : engine.service<AudioManager>()->sfx)
            if (p && p->clip == clip && p->isPlaying()) ++n;
        return n;
    }
    // Puts the cat somewhere at rest, out of any hit window.
    void placeCat(Vec2 at) {
        cat->setParent(nullptr);
        cat->setPosition(Vec3(at, 0));
        player->rb2d->setVelocity({0, 0});
        player->isInvulnerable = false;
        player->isStunned = false;
    }

    QuietLog quiet;
    Engine engine;
    GameObject* cat = nullptr;
    Player* player = nullptr;
};

}  // namespace nl::test
