// An upgrade button nobody can pay for looks disabled and takes no taps; one the balance covers
// works as before.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/systems.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "support.hpp"

namespace nl {
namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Upgrade", "components": [
      {"type": "UiRect", "fields": {"size": [200, 60]}},
      {"type": "Image"},
      {"type": "Button"},
      {"type": "AffordableButton", "fields": {"price": "Canvas/Upgrade/Cost"}}],
     "children": [{"name": "Cost", "components": [
        {"type": "UiRect", "fields": {"raycastTarget": false}}, {"type": "Text"}]}]}]}]})";

TEST(AffordableButton, AButtonThePlayerCannotPayForIsDisabled) {
    test::QuietLog quiet;
    struct Case {
        int coins;
        const char* price;
        bool interactable;
    } cases[] = {{99, "100", false}, {100, "100", true}, {101, "100", true},
                 {0, "0", true},     {5, "MAX", true},   {5, "", true}};
    for (const Case& c : cases) {
        Engine engine;
        engine.addService<UiSystem>(engine);
        ASSERT_TRUE(engine.loadSceneFromText("s", kScene, "s.json"));
        GameObject* upgrade = engine.find("Canvas/Upgrade");
        engine.find("Canvas/Upgrade/Cost")->getComponent<Text>()->text = c.price;
        engine.store().setInt("Coins", c.coins);
        engine.frame(1.0f / 60);
        auto* button = upgrade->getComponent<Button>();
        EXPECT_EQ(button->interactable, c.interactable) << c.coins << " for " << c.price;
        // The balance rising to the price lights it up the next frame.
        engine.store().setInt("Coins", 1000);
        engine.frame(1.0f / 60);
        EXPECT_TRUE(button->interactable) << c.price;
    }
}

// The shipped home: with too little gold every home object's upgrade button is disabled, and it
// lights up once the gold is there.
TEST(AffordableButton, TheHomesUpgradeButtonsFollowTheGold) {
    test::QuietLog quiet;
    Engine::setAssetDir(std::string(NL_SOURCE_DIR) + "/assets");
    for (int coins : {0, 100000}) {
        Engine engine;
        installSystems(engine, SystemEnv{true});
        ASSERT_TRUE(engine.loadSceneNow("Main"));
        for (int i = 0; i < 3; ++i) engine.frame(1.0f / 60);  // the first start's defaults
        engine.store().setInt("Coins", coins);
        for (const char* object : {"BankObject", "CatBedObject", "TVObject"}) {
            const std::string window = std::string("HUD/MainMenuScreen/") + object + "/Window";
            GameObject* w = engine.findIncludingHidden(window);
            ASSERT_TRUE(w) << window;
            w->setActive(true);
            engine.frame(1.0f / 60);
            auto* button = engine.find(window + "/UpgradeButton")->getComponent<Button>();
            EXPECT_EQ(button->interactable, coins > 0) << object << " with " << coins;
            w->setActive(false);
        }
        engine.clear();
    }
    Engine::setAssetDir("");
}

}  // namespace
}  // namespace nl
