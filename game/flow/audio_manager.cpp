#include "game/flow/audio_manager.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "game/catalogue/level_catalogue.hpp"
#include "game/flow/save_keys.hpp"

namespace nl {

NL_COMPONENT(AudioManager) {
    r.field("musicLevels", &AudioManager::musicLevels)
        .field("musicWorld", &AudioManager::musicWorld)
        .field("music", &AudioManager::music)
        .field("sfx", &AudioManager::sfx)
        .field("playOnce", &AudioManager::playOnce);
    r.method("MuteMusic", &AudioManager::MuteMusic)
        .method("MuteSFX", &AudioManager::MuteSFX)
        .method("ChangeMusicVolume", &AudioManager::ChangeMusicVolume)
        .method("ChangeSoundVolume", &AudioManager::ChangeSoundVolume);
    r.keptService();
}

namespace {
constexpr float kWorld2MusicVolume = 0.5f;

// A stored loudness: full without one; a value out of 0..1 (a damaged save) is brought back
// into it and said.
float storedVolume(const SaveStore& store, const char* key) {
    if (!store.has(key)) return 1.0f;
    const float v = store.getFloat(key);
    if (v >= 0.0f && v <= 1.0f) return v;
    const float fixed = v > 1.0f ? 1.0f : 0.0f;  // NaN and below 0: silent rather than loud
    Log::line(std::string("AudioManager: the saved ") + key + " is out of 0 to 1; playing at " +
              (fixed > 0 ? "full loudness." : "no loudness."));
    return fixed;
}

}  // namespace

void AudioManager::onCreate() {
    object().setName("AudioManager");

    music = object().addComponent<AudioPlayer>();
    if (music) {
        music->music = true;
        music->playOnBegin = false;
    }
    sfx.clear();
    for (int i = 0; i < MAX_FXSOURCES; ++i) {
        AudioPlayer* player = object().addComponent<AudioPlayer>();
        if (player) player->playOnBegin = false;
        sfx.emplace_back(player);
    }
    // The players start as the stored flags say, so that the mute indicators and the sound
    // agree from the first toggle on.
    const SaveStore& store = engine().store();
    if (music) music->mute = store.getInt(keys::kMusicMuted) == -1;
    for (auto& p : sfx)
        if (p) p->mute = store.getInt(keys::kSFXMuted) == -1;
    musicVolume = storedVolume(store, keys::kMusicVolume);
    soundVolume = storedVolume(store, keys::kSoundVolume);
    musicLevel = 1.0f;
    ApplyVolumes();
    playOnce = false;
    musicStarted = true;
}

void AudioManager::PlayOnce(const std::string& clip) {
    AudioPlayer* chosen = nullptr;
    for (int i = 0; i < kLoopSource && i < static_cast<int>(sfx.size()); ++i) {
        if (sfx[i] && !sfx[i]->isPlaying()) {
            chosen = sfx[i].get();
            break;
        }
    }
    // Every one-shot player busy: the oldest slot gives way.
    if (!chosen && !sfx.empty()) chosen = sfx[0].get();
    if (!chosen) return;
    chosen->clip = clip;
    chosen->loop = false;
    chosen->Play();
}

void AudioManager::PlayLoop(const std::string& clip) {
    if (static_cast<int>(sfx.size()) <= kLoopSource || !sfx[kLoopSource]) return;
    AudioPlayer& player = *sfx[kLoopSource];
    player.clip = clip;
    player.loop = true;
    player.Play();
}

void AudioManager::PauseSFX() {
    for (auto& p : sfx)
        if (p) p->Pause();
}

void AudioManager::UnpauseSFX() {
    for (auto& p : sfx)
        if (p) p->UnPause();
}

void AudioManager::StopSFX() {
    for (auto& p : sfx)
        if (p) p->Stop();
}

// The stored flag is what the players now do, 1 on and -1 muted. Negating it would leave a
// flag the store lacks (0) at 0 while the sound goes off, and the next start would play again.
void AudioManager::MuteMusic() {
    SaveStore& store = engine().store();
    if (!music) {
        store.setInt(keys::kMusicMuted, -store.getInt(keys::kMusicMuted));
        return;
    }
    music->mute = !music->mute;
    store.setInt(keys::kMusicMuted, music->mute ? -1 : 1);
}

void AudioManager::MuteSFX() {
    SaveStore& store = engine().store();
    bool any = false, muted = false;
    for (auto& p : sfx)
        if (p) {
            p->mute = !p->mute;
            muted = p->mute;
            any = true;
        }
    store.setInt(keys::kSFXMuted, any ? (muted ? -1 : 1) : -store.getInt(keys::kSFXMuted));
}

void AudioManager::ApplyVolumes() {
    if (music) music->volume = musicLevel * musicVolume;
    for (auto& p : sfx)
        if (p) p->volume = soundVolume;
}

namespace {
float stepped(float volume, int steps) {
    const float tenths = std::round(volume / AudioManager::kVolumeStep) + static_cast<float>(steps);
    return std::clamp(tenths * AudioManager::kVolumeStep, 0.0f, 1.0f);
}
}  // namespace

void AudioManager::ChangeMusicVolume(int steps) {
    musicVolume = stepped(musicVolume, steps);
    engine().store().setFloat(keys::kMusicVolume, musicVolume);
    ApplyVolumes();
}

void AudioManager::ChangeSoundVolume(int steps) {
    soundVolume = stepped(soundVolume, steps);
    engine().store().setFloat(keys::kSoundVolume, soundVolume);
    ApplyVolumes();
}

// The music follows the scene. A clip chosen here starts in the next frame, when musicStarted
// is found false.
void AudioManager::onFrame() {
    if (!music) return;
    const std::string& scene = engine().activeSceneName();
    if (!musicStarted) {
        music->Play();
        musicStarted = true;
    }
    if (!m_styleKnown || m_styleScene != scene) {
        const LevelCatalogue& catalogue = LevelCatalogue::get();
        const CatalogueLevel* level = catalogue.find(scene);
        const CatalogueWorld* of = level ? catalogue.worldOf(*level) : nullptr;
        m_styleScene = scene;
        m_styleWorld = of ? of->style : 0;
        m_styleKnown = true;
    }
    const int world = m_styleWorld;
    // A level entered from home, or a level of another world than the music's (the next
    // level after a world's last one): that world's music. Within a world, nothing changes.
    if (scene != "Main" && (playOnce || (world != 0 && world != musicWorld))) {
        music->Stop();
        musicStarted = false;
        const int w = world != 0 ? world : 1;  // other scene names play world 1's, as ever
        if (musicLevels.size() > static_cast<size_t>(w)) music->clip = musicLevels[w];
        // World 2's loop is mixed loud; the others play at full volume.
        musicLevel = w == 2 ? kWorld2MusicVolume : 1.0f;
        ApplyVolumes();
        music->loop = true;
        playOnce = false;
        musicWorld = w;
    } else if (!playOnce && scene == "Main") {
        music->Stop();
        musicStarted = false;
        if (!musicLevels.empty()) music->clip = musicLevels[0];
        musicLevel = 1.0f;
        ApplyVolumes();
        music->loop = true;
        playOnce = true;
        musicWorld = 0;
    }
}

}  // namespace nl
