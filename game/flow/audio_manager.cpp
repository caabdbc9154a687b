#include "game/flow/audio_manager.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"

namespace nl {

NL_COMPONENT(AudioManager) {
    r.field("musicLevels", &AudioManager::musicLevels)
        .field("playOnce", &AudioManager::playOnce);
    r.method("MuteMusic", &AudioManager::MuteMusic).method("MuteSFX", &AudioManager::MuteSFX);
}

void AudioManager::PlayOnce(const std::string&) {}
void AudioManager::PlayLoop(const std::string&) {}
void AudioManager::PauseSFX() {}
void AudioManager::UnpauseSFX() {}
void AudioManager::StopSFX() {}
void AudioManager::MuteMusic() {}
void AudioManager::MuteSFX() {}
void AudioManager::onCreate() {
    if (m_instance && m_instance != this) {
        engine().destroy(&object());
        return;
    }
    m_instance = this;
    object().setName("AudioManager");
    if (!AudioBegin) {
        engine().keepAcrossLoads(&object());
        AudioBegin = true;
    }
}
void AudioManager::onFrame() {}
void AudioManager::onDestroy() {
    if (m_instance == this) {
        m_instance = nullptr;
        AudioBegin = false;
    }
}

}  // namespace nl
