// The players' time-keeping shared by both backends, the silent backend, and the choice
// between them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"

namespace nl {
namespace {

// The top byte is widened before its shift: as an int, a value of 128 or more moved up 24 bits
// would reach the sign bit.
uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

class SilentAudio : public AudioBase {
public:
    using AudioBase::AudioBase;
    bool audible() const override { return false; }
};

}  // namespace

// Divides the size of the sound data by the byte rate from the "fmt " chunk, without decoding
// samples. At 176400 bytes a second, 352800 bytes last 2 seconds. A "data" chunk met before a
// usable "fmt " is an error, since there is no rate to divide by.
std::optional<float> wavLength(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "missing";
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(0);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        error = "not a WAV file";
        return std::nullopt;
    }
    uint32_t byteRate = 0;
    // Chunks follow one another: an id, a size, the body (padded to an even length).
    for (;;) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) break;
        uint32_t size = le32(chunk + 4);
        std::streamoff body = in.tellg();
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) break;
            byteRate = le32(fmt + 8);
            if (le16(fmt + 2) == 0 || le32(fmt + 4) == 0) break;  // no channels or no sample rate
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (byteRate == 0) break;
            // Writers that stream often leave the size open; the file's end bounds it.
            std::streamoff available = fileSize - body;
            std::streamoff bytes =
                std::min<std::streamoff>(size, std::max<std::streamoff>(available, 0));
            return static_cast<float>(static_cast<double>(bytes) / byteRate);
        }
        // Seeking from the body's start skips whatever is left of a chunk, including a "fmt "
        // longer than the 16 bytes read. An odd size of 5 moves on 6 bytes. A seek past the end
        // makes the next header read fail, which ends the loop.
        in.seekg(body + size + (size & 1));
    }
    error = "no sound data in it";
    return std::nullopt;
}

// Failures are cached as well, as an empty optional, so a bad name is looked up and logged once.
// The returned pointer stays good while other clips are added, because a std::map does not move
// its entries.
const ClipInfo* AudioBase::clip(const std::string& name, bool music) {
    const char* folder = music ? "music" : "sounds";
    std::string key = std::string(folder) + "/" + name;
    auto it = m_clips.find(key);
    if (it != m_clips.end()) return it->second ? &*it->second : nullptr;

    std::optional<ClipInfo> info;
    auto path = Engine::assetPath(folder, name, ".wav");
    if (!path) {
        Log::line("Sound clip \"" + name + "\" is not a clip name (a file name in assets/" +
                  folder + ", without .wav); it stays silent.");
    } else {
        std::string error;
        if (auto seconds = wavLength(*path, error))
            info = ClipInfo{*path, *seconds};
        else
            Log::line("Sound clip \"" + name + "\" cannot be played (" + *path + ": " + error +
                      "); it stays silent.");
    }
    auto& slot = m_clips[key] = std::move(info);
    return slot ? &*slot : nullptr;
}

float AudioBase::clipLength(const std::string& name, bool music) {
    const ClipInfo* info = clip(name, music);
    return info ? info->seconds : 0.0f;
}

double AudioBase::now() const { return m_engine.time().unscaledTime; }

// Returns false before touching any state when the clip is unusable; Play stores the result in
// m_playing.
bool AudioBase::start(AudioPlayer& p) {
    const ClipInfo* info = clip(p.clip, p.music);
    if (!info) return false;
    if (p.music && m_musicOwner && m_musicOwner != &p) {
        // One music stream at a time: the newer player takes over.
        AudioPlayer* old = m_musicOwner;
        // stop() leaves the flags alone, so they are cleared here. It has to run before the new
        // owner is set and its stream started, or it would halt the new music.
        old->m_playing = old->m_paused = false;
        stop(*old);
    }
    p.m_length = info->seconds;
    p.m_endsAt = now() + info->seconds;
    p.m_remaining = 0;
    // A player is listed once, even when started again without a stop.
    if (std::find(m_active.begin(), m_active.end(), &p) == m_active.end()) m_active.push_back(&p);
    if (p.music) m_musicOwner = &p;
    // The result is not used: a clip the backend cannot sound still runs for the length in its
    // header.
    soundStart(p, *info);
    return true;
}

// Keeps what is left of the pass, as the end time goes stale during a pause. With the end at 12.5,
// pausing at 10 keeps 2.5; resuming at 30 puts the end at 32.5.
void AudioBase::pause(AudioPlayer& p) {
    p.m_remaining = std::max(0.0, p.m_endsAt - now());
    soundPause(p);
}

void AudioBase::resume(AudioPlayer& p) {
    p.m_endsAt = now() + p.m_remaining;
    soundResume(p);
}

void AudioBase::stop(AudioPlayer& p) {
    soundStop(p);
    drop(p);
}

void AudioBase::playOneShot(AudioPlayer& p, const std::string& name) {
    if (const ClipInfo* info = clip(name, false)) soundOneShot(p, *info);
}

// Looks at the clock alone, so callers check first that the player is playing and not paused.
bool AudioBase::finished(const AudioPlayer& p) const { return !p.loop && now() >= p.m_endsAt; }

void AudioBase::forget(AudioPlayer& p) { drop(p); }

// Clears the music owner too; otherwise the next music start would reach through a pointer to a
// player that may be gone.
void AudioBase::drop(AudioPlayer& p) {
    std::erase(m_active, &p);
    if (m_musicOwner == &p) m_musicOwner = nullptr;
}

// A looping player's end time jumps by whole passes, so a long frame keeps it in step: with the
// end at 10, a length of 4 and the time at 19, it adds 3 passes and gets 22. Zero-length clips
// skip this, as it divides by the length.
void AudioBase::lateFrame() {
    // Walked by copy (stopping a player takes it off the list), kept between frames.
    std::vector<AudioPlayer*>& list = m_walking;
    list.assign(m_active.begin(), m_active.end());
    double t = now();
    for (AudioPlayer* p : list) {
        if (!p->m_playing) {
            stop(*p);
            continue;
        }
        if (p->m_paused) continue;
        // A looping clip starts its next pass; one that stops looping ends with its pass.
        if (p->loop && p->m_length > 0 && p->m_endsAt <= t)
            p->m_endsAt += p->m_length * (std::floor((t - p->m_endsAt) / p->m_length) + 1);
        if (finished(*p)) {
            p->m_playing = false;
            stop(*p);
            continue;
        }
        soundUpdate(*p);
    }
}

std::unique_ptr<AudioSystem> makeAudioSystem(Engine& engine, bool silent) {
    if (!silent) {
        std::string error;
        if (auto mixer = makeMixerAudio(engine, error)) return mixer;
        Log::line("No audio device (" + error + "); the game goes on without sound.");
    }
    return std::make_unique<SilentAudio>(engine);
}

NL_SYSTEM(AudioSystem, 800) {
    auto audio = makeAudioSystem(engine, env.headless);
    // The pointer is taken before the move, which hands ownership to the engine and leaves the
    // local one null.
    AudioSystem* raw = audio.get();
    engine.addService(typeid(AudioSystem), std::move(audio));
    return raw;
}

}  // namespace nl
