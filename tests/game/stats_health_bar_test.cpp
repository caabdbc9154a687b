/*
 * Checks a health bar's damage, regeneration and redraw by stepping an engine by hand. The fixture
 * builds a one-bar scene, then each test changes health through the component and compares the
 * stored value with the fill of the child image. Time moves only through engine frames, so
 * regeneration is reproducible.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"
#include "game/stats/health_bar_canvas.hpp"
#include "support.hpp"

namespace nl {
namespace {

class HealthBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(engine.loadSceneFromText("1", R"({"objects": [
          {"name": "Bar", "components": [{"type": "Canvas"},
             {"type": "HealthBarCanvas", "fields": {"healthBarForeground": "Bar/Fill"}}],
           "children": [{"name": "Fill", "components": [{"type": "UiRect"}, {"type": "Image"}]}]}]})",
                                             "bar.json"));
        bar = engine.findIncludingHidden("Bar")->getComponent<HealthBarCanvas>();
        fill = engine.findIncludingHidden("Bar/Fill")->getComponent<Image>();
        engine.frame(0.05f);  // onBegin draws the bar
    }
    void run(float seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame count, so a quotient just under a
        // whole number loses no frame: 5.2 s gives 104 frames.
        for (int i = 0; i < static_cast<int>(seconds / 0.05f + 0.5f); ++i) engine.frame(0.05f);
    }

    test::QuietLog quiet;
    test::TempAssets assets;
    // Declared after the log and asset helpers, so it is destroyed before them.
    Engine engine;
    HealthBarCanvas* bar = nullptr;
    Image* fill = nullptr;
};

TEST_F(HealthBarTest, DamageShowsAtOnceAndRegeneratesOnePointPerInterval) {
    EXPECT_EQ(bar->GetHealth(), 5);
    EXPECT_EQ(fill->fillAmount, 1);
    bar->TakeDamage(2);
    // 3 of 5 health left, with no frame run since the hit.
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.6f);
    run(5.0f);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.6f);  // the point comes in the frame after the countdown
    run(0.1f);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.8f);
    run(5.3f);
    EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
    run(10);
    EXPECT_EQ(bar->GetHealth(), 5);  // stops at the maximum
}

TEST_F(HealthBarTest, PausedGameStopsRegeneration) {
    bar->TakeDamage(1);
    engine.time().timeScale = 0;
    // 400 frames, time enough for several points if the clock were not scaled to zero.
    run(20);
    EXPECT_EQ(bar->GetHealth(), 4);
}

TEST_F(HealthBarTest, SetHealthShowsAtTheNextRefresh) {
    bar->SetHealth(1);
    // The stored health is already 1, but the image keeps its old fill until something redraws it.
    EXPECT_EQ(fill->fillAmount, 1);
    bar->Die();
    EXPECT_EQ(fill->fillAmount, 0);
    bar->Respawn();
    EXPECT_EQ(fill->fillAmount, 1);
    bar->SetHealth(4.5f);
    run(5.2f);
    EXPECT_FLOAT_EQ(bar->GetHealth(), 5.5f);  // a fractional start overshoots by less than one
}

TEST_F(HealthBarTest, KeptAcrossLoads) {
    bar->TakeDamage(3);
    ASSERT_TRUE(engine.loadSceneFromText("2", R"({"objects": []})", "empty.json"));
    // Comparing pointers proves the same component survived, not a new one at full health.
    EXPECT_EQ(engine.find("Bar")->getComponent<HealthBarCanvas>(), bar);
    EXPECT_EQ(bar->GetHealth(), 2);
}

}  // namespace
}  // namespace nl
