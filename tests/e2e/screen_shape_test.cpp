// The screen's shape from the command line: --window WxH shapes a headless run as it sizes the
// window; a phone turned upright pauses the level under the turn prompt; the window remembers
// the size the player left it at.
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "e2e_support.hpp"

namespace nl {
namespace {

TEST(ScreenShape, UprightALevelWaitsPausedUnderTheTurnPrompt) {
    test::Scratch dir;
    struct Case {
        const char* window;
        bool upright;
    } cases[] = {{"1080x2400", true}, {"2400x1080", false}};
    for (const Case& c : cases) {
        std::string dump = dir.path("d.json");
        ASSERT_EQ(test::runGame({"--headless", "--scene", "1", "--window", c.window, "--frames",
                                 "30", "--dump", dump}),
                  0);
        auto d = test::readJson(dump);
        ASSERT_FALSE(d.is_discarded());
        const nlohmann::json* prompt = test::dumpObject(d, "TurnPhonePrompt");
        EXPECT_EQ(prompt != nullptr && (*prompt)["active"].get<bool>(), c.upright) << c.window;
        const nlohmann::json* pause = test::dumpObject(d, "HUD/Pause Menu");
        ASSERT_TRUE(pause);
        EXPECT_EQ((*pause)["active"].get<bool>(), c.upright) << c.window;
        EXPECT_EQ(d["timeScale"].get<float>(), c.upright ? 0.0f : 1.0f) << c.window;
    }
}

TEST(ScreenShape, TheWindowRemembersItsSize) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    test::Scratch dir;
    ASSERT_EQ(test::runGame({"--scene", "StartUp", "--window", "1000x600", "--frames", "5",
                             "--store", dir.path("s.db")}),
              0);
    std::ifstream in(dir.path("window.txt"));
    int w = 0, h = 0;
    in >> w >> h;
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 600);
}

}  // namespace
}  // namespace nl
