// What a player sees and hears of a level run: the coin counter, the rising "+N" of a pickup,
// the moment of a death before the respawn, and the result screen's coins, gold, experience
// and level-up line. The HUD is the game's own level HUD.
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/render/render.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/game_manager.hpp"
#include "game/objects/coin.hpp"
#include "game/player/float_away.hpp"
#include "game/player/respawn_on_death.hpp"
#include "level_run_support.hpp"

namespace nl {
namespace {

// The level scene as the level maps make it: the game's HUD, the statistics, the cat and coins.
std::string feedbackScene() {
    std::ifstream in(std::string(NL_SOURCE_DIR) + "/levels/hud.json");
    std::stringstream hud;
    hud << in.rdbuf();
    return R"({"objects": [
      {"prefab": "Singletons"},
      {"prefab": "PlayerCanvas"},)" +
           hud.str() + R"(,
      {"name": "Main Camera", "components": [{"type": "Camera", "fields": {
        "target": "Player", "viewHeight": 8, "useBounds": true, "boundsMin": [-30, -1],
        "boundsMax": [60, 20]}}]},
      {"name": "Respawn", "position": [0, 0]},
      {"prefab": "Player", "position": [0, 0]},
      {"name": "Hint", "position": [5, 0], "components": [{"type": "PieceHint",
        "fields": {"text": "Mind the gap", "showFor": 2}}]},
      {"name": "Floor", "tag": "Platform", "position": [0, -0.5],
       "components": [{"type": "BoxCollider", "fields": {"size": [60, 1]}}]},
      {"name": "Coins", "children": [
        {"prefab": "CoinBronze", "name": "A", "position": [3, 0.6]},
        {"prefab": "CoinBronze", "name": "B", "position": [3.8, 0.6]},
        {"prefab": "CoinGold", "name": "C", "position": [20, 0.6]}]}]})";
}

class FeedbackTest : public test::LevelRunTest {
  protected:
    void SetUp() override {
        PhysicsWorld::of(engine);
        ASSERT_TRUE(engine.loadSceneFromText("1", feedbackScene(), "feedback test"));
        run(3);
        cat = engine.find("Player");
        ASSERT_TRUE(cat);
        player = cat->getComponent<Player>();
        ASSERT_TRUE(player && player->playerCanvas);
        store().setInt("Coins", 0);
    }
    std::string text(const std::string& path) {
        Text* t = comp<Text>(path);
        return t ? t->text : "<no text at " + path + ">";
    }
    bool playing(const std::string& clip) {
        for (auto& p : engine.service<AudioManager>()->sfx)
            if (p && p->clip == clip && p->isPlaying()) return true;
        return false;
    }
    GameObject* ghost() {
        for (GameObject* o : engine.roots())
            if (o->getComponent<FloatAway>()) return o;
        return nullptr;
    }
};

TEST_F(FeedbackTest, TheHudCountsCoinsAndThePickupTextStaysReadable) {
    EXPECT_EQ(text("HUD/CoinCounter/Text"), "0/5");
    Text& rising = *comp<Text>("HUD/FloatingText");
    EXPECT_EQ(rising.color.a, 0) << "nothing taken, nothing shown";

    cat->setPosition({3, 0.1f, 0});  // onto coin A
    run(2);
    EXPECT_EQ(text("HUD/CoinCounter/Text"), "1/5");
    EXPECT_EQ(rising.text, "+1");
    EXPECT_GT(rising.color.a, 0.9f);
    EXPECT_GT(rising.outline.a, 0) << "an edge keeps it readable on a bright sky";
    run(40);  // most of the rise: faded, never below nothing
    const float faded = rising.color.a;
    EXPECT_LT(faded, 0.6f);
    EXPECT_GE(faded, 0);

    cat->setPosition({3.8f, 0.1f, 0});  // coin B, while the first text still rises
    run(2);
    EXPECT_EQ(text("HUD/CoinCounter/Text"), "2/5");
    EXPECT_GT(rising.color.a, 0.9f) << "a quick second pickup reads at full strength";
    for (int i = 0; i < 120; ++i) {
        run(1);
        ASSERT_GE(rising.color.a, 0) << "frame " << i;
        ASSERT_LE(rising.color.a, 1) << "frame " << i;
    }
    EXPECT_EQ(rising.color.a, 0) << "gone once the rise is over";
}

// A new piece's advice shows as the cat passes its spot, once a run, fades, and never holds the
// cat or the clock (routes and players who ignore it play the level the same).
TEST_F(FeedbackTest, APiecesHintShowsOnceOnTheRunAndNeverHoldsTheCat) {
    GameObject* line = engine.findIncludingHidden("HUD/PieceHintText");
    ASSERT_TRUE(line);
    Text& words = *line->getComponentInChildren<Text>(true);
    cat->setPosition({4, 0.1f, 0});
    run(2);
    EXPECT_FALSE(line->activeSelf()) << "not yet level with the hint";

    cat->setPosition({6, 0.1f, 0});
    run(2);
    EXPECT_TRUE(line->activeInHierarchy());
    EXPECT_EQ(words.text, "Mind the gap");
    EXPECT_GT(words.color.a, 0.9f);
    EXPECT_FALSE(engine.service<GameManager>()->isPaused);
    EXPECT_EQ(engine.time().timeScale, 1.0f);
    const float clock = tracker().time;
    run(30);
    EXPECT_GT(tracker().time, clock) << "the clock runs while the hint shows";
    for (int i = 0; i < 120 && line->activeSelf(); ++i) {
        ASSERT_GE(words.color.a, 0) << "frame " << i;
        ASSERT_LE(words.color.a, 1) << "frame " << i;
        run(1);
    }
    EXPECT_FALSE(line->activeSelf()) << "gone after its two seconds";

    cat->setPosition({0, 0.1f, 0});
    run(2);
    cat->setPosition({6, 0.1f, 0});
    run(2);
    EXPECT_FALSE(line->activeSelf()) << "once a run of the level";
}

TEST_F(FeedbackTest, ADeathIsShownAndHeardBeforeTheCatReturns) {
    auto& respawn = *cat->getComponent<RespawnOnDeath>();
    cat->setPosition({8, 0.1f, 0});
    run(2);
    player->TakeDamage(100);  // lethal; lives remain
    ASSERT_TRUE(player->isDead);
    run(1);
    EXPECT_TRUE(playing("sfxLifeLost"));
    GameObject* g = ghost();
    ASSERT_NE(g, nullptr) << "a lost life rises from the cat";
    const float y0 = g->position().y;
    EXPECT_NEAR(g->position().x, 8, 0.3f);

    run(30);  // half a second: still down, the life rising and fading
    EXPECT_TRUE(player->isDead);
    ASSERT_EQ(ghost(), g);
    EXPECT_GT(g->position().y, y0 + 0.3f);
    EXPECT_LT(g->getComponent<SpriteRenderer>()->color.a, 0.8f);

    run(60);  // past the delay: back at the start, the ghost gone
    EXPECT_FALSE(player->isDead);
    EXPECT_NEAR(cat->position().x, 0, 0.01f);
    EXPECT_EQ(ghost(), nullptr);
    EXPECT_EQ(respawn.deaths, 1);

    // Every death has its moment; one in a pit, out of sight, shows at the bottom of the view.
    cat->setPosition({5, -12, 0});
    player->TakeDamage(100);
    run(1);
    ASSERT_NE(ghost(), nullptr);
    EXPECT_EQ(respawn.deaths, 2);
    const Camera& cam = *engine.find("Main Camera")->getComponent<Camera>();
    const float bottom = cam.object().position().y - cam.viewSize().y / 2;
    EXPECT_GT(ghost()->position().y, bottom);
    EXPECT_LT(ghost()->position().y, bottom + 1.5f);
}

TEST_F(FeedbackTest, TheResultScreenShowsCoinsGoldExperienceAndALevelUp) {
    struct Case {
        const char* what;
        bool complete;
        int coins;
        bool levelUp;
        int boost;         // the cat bed's experience boost, percent
        const char* gold;  // the result screen's lines
        const char* xp;
        float storedXP;  // what the store keeps, fraction and all
        const char* endSound;
    } cases[] = {
        // At player level 1, a first win at 0 s pays 7 units for the stars plus the coins.
        {"won", true, 3, false, 0, "+10", "+10", 10, "sfxLevelComplete"},
        // A boost adds a fraction, which the store keeps; the screen shows the whole points.
        {"won with a boost", true, 3, false, 4, "+10", "+10", 10.4f, "sfxLevelComplete"},
        {"won with a bigger boost", true, 3, false, 7, "+10", "+11", 10.7f, "sfxLevelComplete"},
        // The level-up comes with the first star's reward; what follows is paid at level 2.
        {"won with a level-up", true, 3, true, 0, "+16", "+15", 10, "sfxLevelComplete"},
        // A lost level pays no gold, but the coins' experience.
        {"lost", false, 3, false, 0, "+0", "+3", 3, "sfxLevelOver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.clear();  // a fresh run: managers, statistics and scene
        SetUp();
        engine.time().timeScale = 1;
        PlayerCanvas& s = *player->playerCanvas;
        s.level = 1;
        store().setInt("PlayerLevel", 1);
        s.xp = 0;
        s.nextLevelUpAmount = c.levelUp ? 5 : 1e6f;
        s.health = 2;  // hurt, so a level-up shows whether it fills the bar
        store().remove("Level1Score");
        store().setInt("ExpBoost", c.boost);
        store().setFloat("ExpDuration", c.boost > 0 ? 600.0f : 0.0f);
        gm().tempCoinCounter = c.coins;
        if (c.complete)
            gm().isLevelComplete = true;
        else
            gm().isLevelOver = true;
        run(1);
        EXPECT_EQ(text("HUD/LevelOverScreen/LevelCoinsText"), "3/5");
        EXPECT_EQ(text("HUD/LevelOverScreen/LevelGoldText"), c.gold);
        EXPECT_EQ(text("HUD/LevelOverScreen/LevelXPText"), c.xp);
        EXPECT_EQ(shown("HUD/LevelOverScreen/LevelUpText"), c.levelUp);
        if (!c.levelUp) {
            EXPECT_FLOAT_EQ(store().getFloat("XP"), c.storedXP);
        }
        EXPECT_TRUE(playing(c.endSound));
        EXPECT_EQ(playing("sfxLevelUp"), c.levelUp);
        if (c.levelUp) {
            EXPECT_EQ(s.level, 2);
            EXPECT_EQ(text("HUD/LevelOverScreen/LevelUpText"), "Level up! You are now level 2.");
            EXPECT_EQ(s.health, s.maxHealth) << "a new level comes with a full health bar";
            EXPECT_EQ(text("PlayerCanvas/Panel/HealthText"), "10/10");
        }
    }
}

// The result screen's time is the HUD's clock as it stands: whole seconds, or infinity once the
// limit has passed, won or lost alike.
TEST_F(FeedbackTest, TheResultScreenShowsTheClockAsTheHudShowsIt) {
    struct Case {
        const char* what;
        bool complete;
        float seconds;  // on a clock of 60
        const char* shown;
    } cases[] = {
        {"won in time", true, 12.5f, "12"},
        {"won past the limit", true, 61, "\u221e"},
        {"lost in time", false, 40.9f, "40"},
        {"lost past the limit", false, 81, "\u221e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.clear();
        SetUp();
        engine.time().timeScale = 1;
        tracker().maxTime = 60;
        tracker().time = c.seconds;
        run(1);  // the HUD shows the clock as it runs
        if (c.complete)
            gm().isLevelComplete = true;
        else
            gm().isLevelOver = true;
        run(1);
        EXPECT_EQ(text("HUD/LevelOverScreen/LevelTimeText"), c.shown);
        EXPECT_EQ(text("HUD/TimeText"), c.shown);
    }
}

}  // namespace
}  // namespace nl
