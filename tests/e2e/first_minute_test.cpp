// The first minute of a new desktop player, through the real binary from a fresh save: the
// start-up screen, the home, the computer, the world and level select, into level 1, its hints
// closed and the level won, with nothing but keys, and again with nothing but a gamepad.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e_support.hpp"

namespace nl {
namespace {

using nlohmann::json;

enum class Hands { Keys, Pad };

// One press of a control: down in one frame, up in the next.
std::string press(Hands hands, const char* key, const char* button, long long frame) {
    std::ostringstream s;
    if (hands == Hands::Keys)
        s << frame << " key down " << key << "\n" << frame + 1 << " key up " << key << "\n";
    else
        s << frame << " pad " << button << " down\n" << frame + 1 << " pad " << button << " up\n";
    return s.str();
}

// From the start-up screen to level 1: the focus starts on the fridge; left to the door, up to
// the computer, which the cat walks to; Play; world 1's first page, walked to; level 1.
std::string homeToLevel1(Hands hands) {
    std::string s = hands == Hands::Pad ? "100 pad connect xbox\n" : "";
    s += press(hands, "Left", "Left", 130);
    s += press(hands, "Up", "Up", 140);
    s += press(hands, "Enter", "A", 150);  // the computer
    s += press(hands, "Enter", "A", 420);  // Play
    s += press(hands, "Enter", "A", 450);  // world 1, page 1
    s += press(hands, "Enter", "A", 530);  // level 1
    return s;
}

// Level 1's winning route, begun at `start`, played by the same hands: its taps on the hints'
// X become keys (Enter for the first, the jump key for the second) or the pad's A.
std::string level1(Hands hands, long long start) {
    std::ifstream in(std::string(NL_SOURCE_DIR) + "/assets/routes/1.input");
    std::string line, out;
    int hints = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        long long frame = 0;
        std::string verb, a, b;
        if (!(ls >> frame >> verb)) continue;
        ls >> a >> b;
        frame += start;
        if (verb == "tap") {
            out += press(hands, hints++ == 0 ? "Enter" : "Space", "A", frame);
        } else if (verb == "key") {
            const bool down = a == "down";
            if (hands == Hands::Keys) {
                out += std::to_string(frame) + " key " + a + " " + b + "\n";
            } else {
                const std::string button = b == "D" ? "Right" : b == "Space" ? "A" : "X";
                out += std::to_string(frame) + " pad " + button + (down ? " down\n" : " up\n");
            }
        } else if (verb == "app") {
            out += std::to_string(frame) + " app quit\n";
        }
    }
    EXPECT_EQ(hints, 2) << "the route no longer closes two hints";
    return out;
}

class FirstMinute : public ::testing::TestWithParam<Hands> {
  protected:
    json run(const std::string& script, int frames) {
        std::error_code ec;
        std::filesystem::remove(dir.path("s.db"), ec);
        std::string dump = dir.path("d.json");
        std::vector<std::string> args = {"--headless",
                                         "--store",
                                         dir.path("s.db"),
                                         "--now",
                                         "2026-12-22T10:00:00Z",
                                         "--input",
                                         dir.write("in.input", script),
                                         "--dump",
                                         dump};
        if (frames > 0) args.insert(args.end(), {"--frames", std::to_string(frames)});
        EXPECT_EQ(test::runGame(args, dir.path("log.txt")), 0);
        return test::readJson(dump);
    }
    test::Scratch dir;
};

TEST_P(FirstMinute, ANewPlayerGetsFromTheStartUpScreenToLevelOneWonWithOneKindOfControl) {
    const Hands hands = GetParam();
    // Into the level, its first hint up; the level's clock tells on which frame it began.
    json in = run(homeToLevel1(hands), 600);
    ASSERT_FALSE(in.is_discarded());
    ASSERT_EQ(in["scene"], "1") << in["log"].dump();
    EXPECT_TRUE(test::dumpActive(in, "HintSystem/Window"));
    const double clock = test::dumpComponent(in, "HUD", "ScoreTracker")["time"].get<double>();
    const long long start = 600 - std::llround(clock * 60);

    json won = run(homeToLevel1(hands) + level1(hands, start), -1);
    ASSERT_FALSE(won.is_discarded());
    EXPECT_EQ(won["scene"], "1");
    EXPECT_TRUE(
        test::dumpComponent(won, "GameManager", "GameManager")["isLevelComplete"].get<bool>())
        << won["log"].dump();
    EXPECT_FALSE(test::dumpActive(won, "HintSystem/Window"));
    EXPECT_TRUE(won["store"].contains("Level1TutJumpSlideTriggered"));  // both hints were met
    EXPECT_GT(won["store"].value("Level1Score", 0), 0);
    EXPECT_EQ(won["store"].value("World1PlayerLevel", 0), 2);
}

INSTANTIATE_TEST_SUITE_P(Hands, FirstMinute, ::testing::Values(Hands::Keys, Hands::Pad),
                         [](const auto& info) {
                             return info.param == Hands::Keys ? "KeysOnly" : "PadOnly";
                         });

}  // namespace
}  // namespace nl
