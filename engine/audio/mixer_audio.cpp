// Sound through SDL2_mixer: effects as chunks on mixer channels, music as one stream.
#include <algorithm>
#include <string>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/log.hpp"

namespace nl {
namespace {

constexpr int kFrequency = 44100;     // Hz
constexpr int kBufferSamples = 1024;  // per callback: about 23 ms of latency
constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;

// Mute only drops the volume to 0, so the clip keeps moving and comes back in step. The added half
// rounds to the nearest step: 0.7 of 128 is 89.6 and becomes 90.
int mixVolume(const AudioPlayer& p) {
    if (p.mute) return 0;
    return static_cast<int>(std::clamp(p.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

// The mixer reuses a channel once its sound has ended, so a player's m_channel can go stale.
// m_owner is the other half of the link: a channel counts as a player's only while both sides
// agree (owns). A sound that fails here leaves the player's state running in AudioBase.
class MixerAudio : public AudioBase {
  public:
    explicit MixerAudio(Engine& engine) : AudioBase(engine) {
        m_owner.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)), nullptr);
    }

    // All sound is halted before its chunks and music are freed, since the mixer may still be
    // reading them, and the frees come before the device closes.
    ~MixerAudio() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [_, chunk] : m_chunks)
            if (chunk) Mix_FreeChunk(chunk);
        for (auto& [_, music] : m_music)
            if (music) Mix_FreeMusic(music);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool audible() const override { return true; }

  protected:
    bool soundStart(AudioPlayer& p, const ClipInfo& info) override {
        if (p.music) {
            Mix_Music* music = loadMusic(info);
            if (!music) return true;  // logged; the state plays out silently
            Mix_HaltMusic();
            Mix_VolumeMusic(mixVolume(p));
            // Music counts passes, so 1 plays once; a chunk, below, counts repeats after the first
            // pass, so 0 plays once. For both, -1 loops without end.
            Mix_PlayMusic(music, p.loop ? -1 : 1);
            return true;
        }
        Mix_Chunk* chunk = loadChunk(info);
        if (!chunk) return true;
        // On a restart the old pass must go first; otherwise both would sound, and m_channel would
        // no longer lead to the older one.
        if (owns(p)) Mix_HaltChannel(p.m_channel);
        p.m_channel = playChunk(chunk, p.loop ? -1 : 0, mixVolume(p));
        if (p.m_channel >= 0) m_owner[static_cast<size_t>(p.m_channel)] = &p;
        return true;
    }

    void soundPause(AudioPlayer& p) override {
        if (p.music)
            Mix_PauseMusic();
        else if (owns(p))
            Mix_Pause(p.m_channel);
    }

    void soundResume(AudioPlayer& p) override {
        if (p.music)
            Mix_ResumeMusic();
        else if (owns(p))
            Mix_Resume(p.m_channel);
    }

    // Music has no owner check: this halts the one stream whoever started it, so AudioBase::start
    // must stop the old music player before starting the new one. An effect is halted only on a
    // channel it still owns.
    void soundStop(AudioPlayer& p) override {
        if (p.music) {
            Mix_HaltMusic();
        } else if (owns(p)) {
            Mix_HaltChannel(p.m_channel);
            m_owner[static_cast<size_t>(p.m_channel)] = nullptr;
        }
        p.m_channel = -1;
    }

    // Follows volume and mute changes, and a loop switched on after the clip started.
    void soundUpdate(AudioPlayer& p) override {
        const ClipInfo* info = clip(p.clip, p.music);
        if (p.music) {
            Mix_VolumeMusic(mixVolume(p));
            // A clip started without loop gets one pass in the mixer. If loop is switched on
            // meanwhile, lateFrame extends the player's state, and the stream is started again
            // here once it has run out.
            if (p.loop && !Mix_PlayingMusic() && info)
                if (Mix_Music* music = loadMusic(*info)) Mix_PlayMusic(music, -1);
            return;
        }
        if (owns(p)) {
            Mix_Volume(p.m_channel, mixVolume(p));
            if (!p.loop || Mix_Playing(p.m_channel)) return;
        } else if (!p.loop) {
            return;
        }
        // Only a looping player with no sounding channel gets here: its single pass ended, its
        // channel went to another sound, or none was free. If that is still so, the next update
        // tries again.
        if (Mix_Chunk* chunk = info ? loadChunk(*info) : nullptr) {
            p.m_channel = playChunk(chunk, -1, mixVolume(p));
            if (p.m_channel >= 0) m_owner[static_cast<size_t>(p.m_channel)] = &p;
        }
    }

    void soundOneShot(AudioPlayer& p, const ClipInfo& info) override {
        if (Mix_Chunk* chunk = loadChunk(info)) {
            int ch = playChunk(chunk, 0, mixVolume(p));
            // The channel may still name a player whose clip ended there. Without clearing it,
            // that player's stop or volume change would hit this one-shot.
            if (ch >= 0) m_owner[static_cast<size_t>(ch)] = nullptr;
        }
    }

  private:
    bool owns(const AudioPlayer& p) const {
        return p.m_channel >= 0 && static_cast<size_t>(p.m_channel) < m_owner.size() &&
               m_owner[static_cast<size_t>(p.m_channel)] == &p;
    }

    // A free channel; more are opened when all are busy.
    int playChunk(Mix_Chunk* chunk, int loops, int volume) {
        int ch = Mix_PlayChannel(-1, chunk, loops);
        // Doubles 32 channels to 64, 128 and then 256, where it gives up and returns -1. Existing
        // channel numbers stay valid.
        while (ch < 0 && static_cast<int>(m_owner.size()) < kMaxChannels) {
            int n = Mix_AllocateChannels(static_cast<int>(m_owner.size()) * 2);
            m_owner.resize(static_cast<size_t>(n), nullptr);
            ch = Mix_PlayChannel(-1, chunk, loops);
        }
        if (ch >= 0) Mix_Volume(ch, volume);
        return ch;
    }

    Mix_Chunk* loadChunk(const ClipInfo& info) {
        auto [it, fresh] = m_chunks.try_emplace(info.path, nullptr);
        // A failed load stays in the map as null, so it is logged once and not tried again.
        if (fresh) {
            it->second = Mix_LoadWAV(info.path.c_str());
            if (!it->second)
                Log::line("Sound " + info.path + " cannot be decoded (" + Mix_GetError() +
                          "); it stays silent.");
        }
        return it->second;
    }

    Mix_Music* loadMusic(const ClipInfo& info) {
        auto [it, fresh] = m_music.try_emplace(info.path, nullptr);
        if (fresh) {
            it->second = Mix_LoadMUS(info.path.c_str());
            if (!it->second)
                Log::line("Music " + info.path + " cannot be decoded (" + Mix_GetError() +
                          "); it stays silent.");
        }
        return it->second;
    }

    std::vector<AudioPlayer*> m_owner;  // per mixer channel: the player it plays for, if any
    std::map<std::string, Mix_Chunk*> m_chunks;  // by file; null when it failed to load
    std::map<std::string, Mix_Music*> m_music;
};

}  // namespace

std::unique_ptr<AudioSystem> makeMixerAudio(Engine& engine, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kBufferSamples) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The clips are Ogg Vorbis. A mixer built without its decoder still plays WAV clips; each
    // Ogg one then logs that it cannot be decoded and its player's state plays out silently.
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        Log::line(std::string("This sound library decodes no Ogg Vorbis (") + Mix_GetError() +
                  "); Ogg clips stay silent.");
    return std::make_unique<MixerAudio>(engine);
}

}  // namespace nl
