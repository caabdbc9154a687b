/*
 * Loads one deliberately incomplete level object at a time, checks the log for the expected
 * complaints, then plays on for a while. The table of cases drives it all: each row's JSON goes to
 * load, and its strings are looked up in the log straight afterwards.
 */
#include <string>

#include "engine/core/log.hpp"
#include "level_run_support.hpp"

namespace nl {
namespace {

class PartsTest : public test::LevelRunTest {};

// A piece built without a part its component looks for names the piece and the part in the log,
// and the level goes on: the cat stands in each one's area.
TEST_F(PartsTest, APieceMissingAPartSaysWhichAndTheLevelGoesOn) {
    struct Case {
        const char* what;
        const char* object;
        // Up to two expected messages; a row that gives one, such as the coin, leaves the second
        // pointer null. A child is named by its path, as in "Stray/OnlyFoot".
        const char* lines[2];
    } cases[] = {
        {"a coin without its picture",
         R"({"name": "BareCoin", "components": [
              {"type": "CircleCollider", "fields": {"isTrigger": true, "radius": 1}},
              {"type": "Coin", "fields": {"coinType": "gold"}}]})",
         {R"(Coin on "BareCoin": its part "Picture" is missing)"}},
        {"a switch without its faces",
         R"({"name": "BareSwitch", "components": [
              {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2]}},
              {"type": "DoorSwitch"}]})",
         {R"(DoorSwitch on "BareSwitch": its part "On" is missing)",
          R"(DoorSwitch on "BareSwitch": its part "Off" is missing)"}},
        {"a fence without its sparks",
         R"({"name": "BareFence", "components": [
              {"type": "ElectricFence"}]})",
         {R"(ElectricFence on "BareFence": its part "Electricity" is missing)"}},
        {"a foot without its partner",
         R"({"name": "Stray", "children": [{"name": "OnlyFoot",
              "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}},
                             {"type": "RightFootCollision"}]}]})",
         {R"(RightFootCollision on "Stray/OnlyFoot": no foot of the other side beside it)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before load, so that a match below can only come from this row's object.
        Log::clear();
        load(c.object);
        for (const char* line : c.lines) {
            // Skips the null left by a one-message row.
            if (!line) continue;
            EXPECT_TRUE(Log::contains(line)) << line;
        }
        // Called for every row, after the log check, so the messages must already be there once
        // load returns.
        moves->Special();
        run(120);
        EXPECT_FALSE(player->isDead);
    }
}

}  // namespace
}  // namespace nl
