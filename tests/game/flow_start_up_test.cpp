#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "support.hpp"

namespace nl {
namespace {

// A home scene that cannot be opened is said once; the start-up scene stays and runs on.
TEST(StartUpTest, AHomeSceneThatFailsIsOneLineNotOneAFrame) {
    struct Case {
        const char* what;
        const char* mainScene;  // nullptr: no file at all
        const char* line;
    } cases[] = {
        {"a broken Main", R"({"objects": [{"name": "A", "position": [1e400, 0]}]})",
         "Scene \"Main\" refused"},
        {"no Main", nullptr, "Scene \"Main\" cannot be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::QuietLog quiet;
        test::TempAssets assets;
        if (c.mainScene) assets.scene("Main", c.mainScene);
        Engine engine;
        ASSERT_TRUE(engine.loadSceneFromText(
            "StartUp",
            R"({"objects": [{"name": "S", "components": [{"type": "StartUp", "fields": {"startUpTime": 0.5}}]}]})",
            "StartUp.json"));
        for (int i = 0; i < 1000; ++i) engine.frame(1.0f / 60.0f);
        int said = 0;
        for (const std::string& l : Log::lines()) said += l.find(c.line) != std::string::npos;
        EXPECT_EQ(said, 1);
        EXPECT_EQ(engine.activeSceneName(), "StartUp");
    }
}

}  // namespace
}  // namespace nl
