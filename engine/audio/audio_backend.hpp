#pragma once
// Private to the audio module: the part both backends share (clip lookup and the players'
// time-keeping), and the hooks through which the mixer backend makes the actual sound.
//
// A player's state follows the clip's length in unscaled time, the same with and without a
// sound device, so a headless run plays out exactly as a windowed one would.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"

namespace nl {

struct ClipInfo {
    std::string path;
    float seconds = 0;
};

// A clip's length in seconds from its file: a WAV's header, or an Ogg Vorbis stream's sample
// rate and last page. nullopt with `error` set when it is not such a file.
std::optional<float> wavLength(const std::string& path, std::string& error);
std::optional<float> oggLength(const std::string& path, std::string& error);

class AudioBase : public AudioSystem {
  public:
    explicit AudioBase(Engine& engine) : m_engine(engine) {}

    float clipLength(const std::string& clip, bool music) override;
    bool start(AudioPlayer& player) override;
    void pause(AudioPlayer& player) override;
    void resume(AudioPlayer& player) override;
    void stop(AudioPlayer& player) override;
    void playOneShot(AudioPlayer& player, const std::string& clip) override;
    bool finished(const AudioPlayer& player) const override;
    void forget(AudioPlayer& player) override;
    // Ends clips that ran out, keeps looping ones going, and lets the backend follow volume
    // and mute changes made during the frame.
    void lateFrame() override;

  protected:
    // The clip's file and length, or null (logged once) when it is missing or broken.
    const ClipInfo* clip(const std::string& name, bool music);
    double now() const;

    // Sound hooks; the silent backend leaves them empty.
    virtual bool soundStart(AudioPlayer&, const ClipInfo&) { return true; }
    virtual void soundPause(AudioPlayer&) {}
    virtual void soundResume(AudioPlayer&) {}
    virtual void soundStop(AudioPlayer&) {}
    virtual void soundUpdate(AudioPlayer&) {}
    virtual void soundOneShot(AudioPlayer&, const ClipInfo&) {}

    Engine& m_engine;

  private:
    void drop(AudioPlayer& player);

    std::map<std::string, std::optional<ClipInfo>> m_clips;  // key: "sounds/x" or "music/x"
    std::vector<AudioPlayer*> m_active;                      // playing or paused
    std::vector<AudioPlayer*> m_walking;                     // lateFrame's copy of m_active
    AudioPlayer* m_musicOwner = nullptr;
};

// The SDL2_mixer backend, or null (with the reason in `error`) when no audio device opens.
std::unique_ptr<AudioSystem> makeMixerAudio(Engine& engine, std::string& error);

}  // namespace nl
