#include "game/flow/save_keys.hpp"

#include "engine/core/clock.hpp"
#include "engine/store/save_store.hpp"

namespace nl::keys {

std::string levelScoreKey(int sceneNumber) {
    return "Level" + std::to_string(sceneNumber) + "Score";
}

std::string levelGhostKey(int sceneNumber) {
    return "Level" + std::to_string(sceneNumber) + "Ghost";
}

std::string worldKeyOfLevel(int sceneNumber) {
    if (sceneNumber >= 1 && sceneNumber <= 45) return kWorld1PlayerLevel;
    if (sceneNumber >= 46 && sceneNumber <= 90) return kWorld2PlayerLevel;
    if (sceneNumber >= 91 && sceneNumber <= 135) return kWorld3PlayerLevel;
    return {};
}

}  // namespace nl::keys

namespace nl {

TimeAway timeAwayFrom(const std::string& savedText, double now) {
    TimeAway away;
    auto saved = Clock::parse(savedText);
    if (!saved) return away;
    away.parsed = true;
    double seconds = now - *saved;
    if (seconds < 0) {
        away.clamped = true;
        seconds = 0;
    }
    away.seconds = static_cast<float>(seconds);
    return away;
}

TimeAway timeAwaySinceSave(const SaveStore& store) {
    return timeAwayFrom(store.getString(keys::kDateTime), Clock::now());
}

}  // namespace nl
