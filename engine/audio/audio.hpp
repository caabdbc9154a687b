#pragma once
// Audio players on scene objects, on SDL2_mixer; silent (but with the same state) headless or
// when no audio device opens. Clips are named as in assets/sounds/sounds.json; music clips
// live in assets/music.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"

namespace nl {

class AudioPlayer : public Component {
public:
    std::string clip;
    bool loop = false;
    bool mute = false;
    float volume = 1.0f;       // 0..1
    bool music = false;        // streams from assets/music (one music player plays at a time)
    bool playOnBegin = false;

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const;   // playing and not paused
    bool isPaused() const { return m_paused; }
    void PlayOneShot(const std::string& clipName);

    void onBegin() override;
    void onDestroy() override;

    // Audio module bookkeeping.
    int m_channel = -1;
    bool m_playing = false;
    bool m_paused = false;
    double m_endsAt = 0;  // silent backend: unscaled time the clip ends (not looping)
};

class AudioSystem : public System {
public:
    // Whether real sound is playing (false headless or when no device opened).
    virtual bool audible() const = 0;
    // Length of a clip in seconds (0 when unknown).
    virtual float clipLength(const std::string& clip, bool music) = 0;
};

}  // namespace nl
