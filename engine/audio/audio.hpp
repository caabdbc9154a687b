#pragma once
// Audio players on scene objects, on SDL2_mixer; silent (but with the same state) headless or
// when no audio device opens. Clips are Ogg Vorbis files named as in assets/sounds/sounds.json;
// music clips live in assets/music.
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"

namespace nl {

class AudioSystem;

// A sound source on a scene object. Play starts the clip from its beginning (again, if it was
// playing); Pause holds it where it is and UnPause goes on from there; Stop ends it. A muted
// player keeps playing, silently, so unmuting brings it back in step. isPlaying is false while
// paused and once a clip that does not loop has ended. A player whose clip is missing or
// broken stays silent and does not play (the audio module logs the clip once). Hiding the
// object or disabling the player stops it.
class AudioPlayer : public Component {
  public:
    std::string clip;
    bool loop = false;
    bool mute = false;
    float volume = 1.0f;  // 0..1
    bool music = false;   // streams from assets/music (one music player plays at a time)
    bool playOnBegin = false;

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const;  // playing and not paused
    bool isPaused() const { return m_paused; }
    // Plays a clip once over whatever this player plays, at its volume; changes no state.
    void PlayOneShot(const std::string& clipName);

    void onBegin() override;
    void onDisable() override;
    void onDestroy() override;

    // Audio module bookkeeping.
    AudioSystem* audio() const;
    int m_channel = -1;
    bool m_playing = false;
    bool m_paused = false;
    double m_endsAt = 0;     // unscaled time the current pass ends (0 when the length is unknown)
    double m_remaining = 0;  // while paused: what was left of the pass
    float m_length = 0;      // seconds of the clip being played
};

// The sound backend: SDL2_mixer, or a silent one with the same state (headless, no device).
// Registered as the service AudioSystem; players reach it through their engine.
class AudioSystem : public System {
  public:
    // Whether real sound is playing (false headless or when no audio device opened).
    virtual bool audible() const = 0;
    // Length of a clip in seconds (0 when unknown). A missing or broken clip logs one line.
    virtual float clipLength(const std::string& clip, bool music) = 0;

    // Called by AudioPlayer; the player's state fields are kept by the shared part.
    virtual bool start(AudioPlayer& player) = 0;  // false: the clip cannot be played
    virtual void pause(AudioPlayer& player) = 0;
    virtual void resume(AudioPlayer& player) = 0;
    virtual void stop(AudioPlayer& player) = 0;
    virtual void playOneShot(AudioPlayer& player, const std::string& clip) = 0;
    // Whether the player's clip has run out (only asked while playing and not paused).
    virtual bool finished(const AudioPlayer& player) const = 0;
    virtual void forget(AudioPlayer& player) = 0;  // the player is being freed
};

// Makes the audio system: silent when asked or when no audio device opens (one log line).
std::unique_ptr<AudioSystem> makeAudioSystem(Engine& engine, bool silent);

}  // namespace nl
