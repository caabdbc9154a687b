#pragma once
// The names of every saved value the game keeps in the SaveStore, and the two encodings that
// several components share: the saved date-time and the per-level score key.
#include <optional>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
class Engine;
}

namespace nl::keys {

// Player statistics.
inline constexpr const char* kIsFirstStartup = "isFirstStartup";  // int, 1 once saved
inline constexpr const char* kPlayerLevel = "PlayerLevel";        // int
inline constexpr const char* kXP = "XP";                          // float
inline constexpr const char* kNextLevel = "NextLevel";            // float, XP to the next level
inline constexpr const char* kPlayerHealth = "PlayerHealth";      // int, truncated health
inline constexpr const char* kMaxHealth = "MaxHealth";            // int
inline constexpr const char* kPlayerLives = "PlayerLives";        // int
inline constexpr const char* kExpBoost = "ExpBoost";              // int, percent
inline constexpr const char* kExpDuration = "ExpDuration";        // float, seconds left
inline constexpr const char* kDateTime = "DateTime";  // string, "MM/dd/yyyy HH:mm:ss" UTC
// string, same form: when the stored health and lives were last brought up to date. The home
// objects write "DateTime" without the statistics, so the statistics keep a stamp of their own.
inline constexpr const char* kPlayerDateTime = "PlayerDateTime";

// Levels and worlds.
// int, open levels of the world (LevelCatalogue), its size + 1 once done; a world of its own
// added to the catalogue counts under "World<W>PlayerLevel" too.
inline constexpr const char* kWorld1PlayerLevel = "World1PlayerLevel";
inline constexpr const char* kWorld2PlayerLevel = "World2PlayerLevel";  // int, 0 while closed
inline constexpr const char* kWorld3PlayerLevel = "World3PlayerLevel";  // int, 0 while closed
inline constexpr const char* kSkip = "Skip";                            // int, skips owned

// Currencies, items and settings.
inline constexpr const char* kCoins = "Coins";            // int, gold
inline constexpr const char* kGems = "Gems";              // int
inline constexpr const char* kActiveChar = "ActiveChar";  // string, the worn character
inline constexpr const char* kMusicMuted = "MusicMuted";  // int, 1 on, -1 muted
inline constexpr const char* kSFXMuted = "SFXMuted";      // int, 1 on, -1 muted
// float, 0..1 of full loudness; a save without them plays at full loudness, as it always did.
inline constexpr const char* kMusicVolume = "MusicVolume";
inline constexpr const char* kSoundVolume = "SoundVolume";
// int, 1 shown, -1 off: the ghost of the best run in levels; a save without it shows them.
inline constexpr const char* kGhosts = "Ghosts";
inline constexpr const char* kLevel1TutStartTriggered = "Level1TutStartTriggered";
inline constexpr const char* kLevel1TutJumpSlideTriggered = "Level1TutJumpSlideTriggered";

// string, same form: the latest date-time the game has seen. Rewards count time from stamps,
// and a clock set back must neither move a stamp back nor pay the same time twice.
inline constexpr const char* kLatestDateTime = "LatestDateTime";

// What the game accepts under `key` (type and the range a real game can reach, and the value
// an impossible one falls back to); nullopt for keys it cannot know ahead (the shop's items).
std::optional<SaveStore::KeyRule> ruleFor(const std::string& key);

// "Level<N>Score", N a numbered level's scene number, e.g. Level48Score (LevelCatalogue::scoreKey
// gives any level's key, pack levels too).
std::string levelScoreKey(int sceneNumber);
// "Level<N>Ghost": string, the run code of the level's best run (GhostRun::toCode).
std::string levelGhostKey(int sceneNumber);
// The unlock-count key of the world that holds numbered level `sceneNumber`; empty outside.
std::string worldKeyOfLevel(int sceneNumber);

// The character a first start owns and wears; its name is also its "owned" key (int, 1).
inline constexpr const char* kDefaultCharacter = "Beta";
// What a first start begins with: world 1's first level open, the others closed, music and
// sound on, no gold, the default character owned and worn. The home writes them all on its
// first visit; whoever meets a store without them outside the home writes only those missing,
// so gold earned in a level before the home was ever seen stays.
void writeFirstRunDefaults(SaveStore& store);
void writeMissingFirstRunDefaults(SaveStore& store);

}  // namespace nl::keys

namespace nl {

// Real time passed since the saved "DateTime", in seconds.
struct TimeAway {
    bool parsed = false;   // a saved time existed and could be read
    bool clamped = false;  // the saved time lay in the future (clock set back) and counts as 0
    float seconds = 0;     // never negative
};

// The time rewards count by, UTC seconds: the clock, but never earlier than the latest time
// the game has seen (the latest of the saved stamps, then the run's own). A clock set back
// thus neither moves a stamp back nor, set right again, pays the same time twice: while it
// stands behind, time runs on from the latest time seen at the pace of the run's own real
// time, so a timer that waits loses nothing either. A stamp more than ten years ahead of the
// clock was never a real time and is not taken as one.
DateTime rewardNow(Engine& engine);

// Measures the time away from the saved text against `now` (UTC seconds since 1970). Text that
// does not parse, and an empty text, give parsed = false and 0 seconds. A saved time later
// than now (the device clock was set back, or the text names a far future) counts as no time
// away, so no catch-up ever takes health, lives or timer progress away.
TimeAway timeAwayFrom(const std::string& savedText, double now);

}  // namespace nl
