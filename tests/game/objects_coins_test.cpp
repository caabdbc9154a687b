#include <string>

#include "engine/audio/audio.hpp"
#include "game/flow/audio_manager.hpp"
#include "level_run_support.hpp"

namespace nl {

// Counts the cat's colliders that enter a coin's area, to show that several touch it at once.
class TouchCounter : public Component {
  public:
    void onZoneEnter(const Collision& c) override {
        if (c.other->compareTag("Player")) ++enters;
    }
    int enters = 0;
};
NL_COMPONENT(TouchCounter) { r.field("enters", &TouchCounter::enters); }

namespace {

// The game's three coins in a row on the cat's way, and one more bronze further on.
constexpr const char* kCoins = R"(
  {"name": "Coins", "position": [0, 0.4], "children": [
    {"prefab": "CoinBronze", "name": "Bronze", "position": [2, 0], "components": [{"type": "TouchCounter"}]},
    {"prefab": "CoinSilver", "name": "Silver", "position": [4, 0], "components": [{"type": "TouchCounter"}]},
    {"prefab": "CoinGold", "name": "Gold", "position": [6, 0], "components": [{"type": "TouchCounter"}]},
    {"prefab": "CoinBronze", "name": "Last", "position": [10, 0]}]})";

class CoinsTest : public test::LevelRunTest {
  protected:
    void SetUp() override { load(kCoins); }
    void walkTo(float x) {
        const float dir = x > cat->position().x ? 1.0f : -1.0f;
        for (int i = 0; i < 2000 && (x - cat->position().x) * dir > 0; ++i) {
            if (dir > 0)
                moves->MoveRight();
            else
                moves->MoveLeft();
            run(1);
        }
    }
    int coinSounds() {
        int n = 0;
        for (auto& p : engine.service<AudioManager>()->sfx)
            if (p && p->clip == "sfxCoin" && p->isPlaying()) ++n;
        return n;
    }
};

TEST_F(CoinsTest, EachCoinAddsItsValueOnceThoughSeveralCollidersTouchIt) {
    struct Case {
        const char* coin;
        int value;
        const char* text;
    } cases[] = {{"Bronze", 1, "+1"}, {"Silver", 2, "+2"}, {"Gold", 3, "+3"}};
    int total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coin);
        const std::string path = std::string("Coins/") + c.coin;
        const int sounds = coinSounds();
        walkTo(at(path)->position().x + 1);
        total += c.value;
        EXPECT_EQ(gm().tempCoinCounter, total);
        EXPECT_GE(comp<TouchCounter>(path)->enters, 2);
        EXPECT_FALSE(shown(path + "/Picture"));
        EXPECT_EQ(comp<Text>("HUD/FloatingText")->text, c.text);
        EXPECT_EQ(coinSounds(), sounds + 1);
    }
    // Back over the taken coins: nothing more.
    walkTo(-1);
    EXPECT_EQ(gm().tempCoinCounter, 6);

    // A dead cat takes nothing.
    player->isDead = true;
    cat->setPosition(at("Coins/Last")->position() - Vec3(0, 0.4f, 0));
    run(5);
    EXPECT_EQ(gm().tempCoinCounter, 6);
    EXPECT_TRUE(shown("Coins/Last/Picture"));
}

// The coins find the shared "+N" text once and keep it: a text replaced or gone is followed
// safely, never through a stale pointer.
TEST_F(CoinsTest, TheSharedTextKeptByTheCoinsIsFollowedWhenReplacedOrGone) {
    walkTo(at("Coins/Bronze")->position().x + 1);
    GameObject* label = at("HUD/FloatingText");
    EXPECT_EQ(comp<Text>("HUD/FloatingText")->text, "+1");
    run(5);  // the coins have read the text's opacity
    label->destroyComponent(label->getComponent<Text>());
    run(1);  // freed at the frame's end
    auto* fresh = label->addComponent<Text>();
    walkTo(at("Coins/Silver")->position().x + 1);
    EXPECT_EQ(fresh->text, "+2") << "the new text is the one written";
    run(5);
    EXPECT_GT(fresh->color.a, 0.0f) << "and the one faded";
    engine.destroy(label);
    run(1);
    walkTo(at("Coins/Gold")->position().x + 1);
    run(30);
    EXPECT_EQ(gm().tempCoinCounter, 6) << "without the text the coins still count";
}

}  // namespace
}  // namespace nl
