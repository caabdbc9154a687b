/*
 * Polls the level clock each frame and switches the sparks on for one clock second in three. With
 * no clock or no sparks found, onFrame does nothing.
 */
#include "game/objects/electric_fence.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/parts.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/objects/level_clock.hpp"

namespace nl {

NL_COMPONENT(ElectricFence) {
    r.field("time", &ElectricFence::time)
        .field("electricity", &ElectricFence::electricity)
        .field("sfxElectricity", &ElectricFence::sfxElectricity)
        .field("playOnce", &ElectricFence::playOnce);
}

void ElectricFence::onBegin() {
    audioManager = engine().service<AudioManager>();
    if (GameObject* hud = engine().find("HUD")) time = hud->getComponentByType("ScoreTracker");
    electricity = needPart(object(), "ElectricFence", "Electricity");
}

void ElectricFence::onFrame() {
    const auto* clock = dynamic_cast<const LevelClock*>(time.get());
    if (!clock || !electricity) return;
    const int s = clock->clockSeconds();
    // With a limit of 9, the first frame of second 6 lights the sparks and playOnce sends its
    // later frames to the empty branch; 7 and 8 turn them off and clear playOnce; at 9 nothing is
    // done, so they stay dark.
    if (s % kSparkEvery != 0) {
        electricity->setActive(false);
        playOnce = false;
    } else if (clock->timeLimit() == static_cast<float>(s) || playOnce) {
        // the level's last second stays dark; a spark phase sounds once
    } else {
        electricity->setActive(true);
        if (audioManager && !sfxElectricity.empty()) audioManager->PlayOnce(sfxElectricity);
        playOnce = true;
    }
}

}  // namespace nl
