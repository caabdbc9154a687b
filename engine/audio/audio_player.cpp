/*
 * Turns the script-facing calls of an audio player into its playing and paused flags plus requests
 * to the engine's AudioSystem service. The flags live here, while the service keeps the end time
 * and makes the sound, so the calls work without a service too. Disabling or destroying the player
 * goes through Stop.
 */
#include "engine/audio/audio.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"

namespace nl {

NL_COMPONENT(AudioPlayer) {
    r.field("clip", &AudioPlayer::clip)
        .field("loop", &AudioPlayer::loop)
        .field("mute", &AudioPlayer::mute)
        .field("volume", &AudioPlayer::volume)
        .field("music", &AudioPlayer::music)
        .field("playOnBegin", &AudioPlayer::playOnBegin);
    r.method("Play", &AudioPlayer::Play)
        .method("Pause", &AudioPlayer::Pause)
        .method("UnPause", &AudioPlayer::UnPause)
        .method("Stop", &AudioPlayer::Stop)
        .method("PlayOneShot", &AudioPlayer::PlayOneShot);
}

AudioSystem* AudioPlayer::audio() const { return engine().service<AudioSystem>(); }

void AudioPlayer::Play() {
    AudioSystem* a = audio();
    if (m_playing && a) a->stop(*this);
    m_paused = false;
    if (clip.empty()) {
        m_playing = false;
        return;
    }
    // Without an audio module (a bare test engine) the state is kept but no clip ever ends.
    m_playing = a ? a->start(*this) : true;
}

void AudioPlayer::Pause() {
    if (!isPlaying()) return;
    m_paused = true;
    if (AudioSystem* a = audio()) a->pause(*this);
}

void AudioPlayer::UnPause() {
    if (!m_playing || !m_paused) return;
    m_paused = false;
    if (AudioSystem* a = audio()) a->resume(*this);
}

// The old flag is kept because a backend may halt the shared music stream without asking whose it
// is: an idle music player's Stop must not silence another's.
void AudioPlayer::Stop() {
    bool was = m_playing;
    m_playing = false;
    m_paused = false;
    if (AudioSystem* a = audio(); a && was) a->stop(*this);
}

// Asking finished() makes a clip that ran out count as ended even before lateFrame clears
// m_playing.
bool AudioPlayer::isPlaying() const {
    if (!m_playing || m_paused) return false;
    AudioSystem* a = audio();
    return !a || !a->finished(*this);
}

void AudioPlayer::PlayOneShot(const std::string& clipName) {
    if (clipName.empty()) return;
    if (AudioSystem* a = audio()) a->playOneShot(*this, clipName);
}

void AudioPlayer::onBegin() {
    if (playOnBegin) Play();
}

void AudioPlayer::onDisable() { Stop(); }

// The audio system holds raw pointers to players, so forget must run before this one is freed.
void AudioPlayer::onDestroy() {
    Stop();
    if (AudioSystem* a = audio()) a->forget(*this);
}

}  // namespace nl
