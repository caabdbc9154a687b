// Quit from the home menu: where quitting closes the app for good (a desktop) it asks first and
// only its yes ends the app; in a browser the page is only left, and Quit goes at once, as it
// always has.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "game/home/main_menu.hpp"
#include "support.hpp"

namespace nl {
namespace {

TEST(HomeQuit, ADesktopAsksFirstABrowserQuitsAtOnce) {
    struct Case {
        const char* what;
        bool endsApp;        // the app closes for good
        bool hasQuestion;    // the scene carries the question
        const char* answer;  // "yes", "no" or none
        bool asked, quits;
    } cases[] = {
        {"a desktop, before the answer", true, true, nullptr, true, false},
        {"a desktop, yes", true, true, "yes", true, true},  // it ends with the question up
        {"a desktop, no", true, true, "no", false, false},
        {"a browser", false, true, nullptr, false, true},
        {"a home without the question", true, false, nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::QuietLog quiet;
        test::TempAssets assets;
        assets.scene("Main", std::string(R"({"objects": [
            {"name": "Menu", "components": [{"type": "MainMenu", "fields": {)") +
                                 (c.hasQuestion ? R"("quitConfirmation": "Question")" : "") +
                                 R"(}}]},
            {"name": "Question", "active": false}]})");
        Engine engine;
        engine.setQuitEndsApp(c.endsApp);
        ASSERT_TRUE(engine.loadSceneNow("Main"));
        engine.frame(1.0f / 60);
        MainMenu* menu = engine.find("Menu")->getComponent<MainMenu>();
        menu->QuitGame();
        if (c.answer && std::string(c.answer) == "yes") menu->ConfirmQuit();
        if (c.answer && std::string(c.answer) == "no") menu->CancelQuit();
        GameObject* question = engine.findIncludingHidden("Question");
        EXPECT_EQ(question->activeSelf(), c.asked);
        EXPECT_EQ(engine.quitRequested(), c.quits);
    }
}

}  // namespace
}  // namespace nl
