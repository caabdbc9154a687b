// The players' time-keeping shared by both backends, the silent backend, and the choice
// between them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"

namespace nl {
namespace {

uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint64_t le64(const unsigned char* p) { return le32(p) | (uint64_t(le32(p + 4)) << 32); }

class SilentAudio : public AudioBase {
  public:
    using AudioBase::AudioBase;
    bool audible() const override { return false; }
};

// A clip's file, open at its start, and its size; "missing" when it cannot be opened.
bool openClip(std::ifstream& in, const std::string& path, std::streamoff& size,
              std::string& error) {
    in.open(path, std::ios::binary);
    if (!in) {
        error = "missing";
        return false;
    }
    in.seekg(0, std::ios::end);
    size = in.tellg();
    in.seekg(0);
    return true;
}

}  // namespace

std::optional<float> wavLength(const std::string& path, std::string& error) {
    std::ifstream in;
    std::streamoff fileSize = 0;
    if (!openClip(in, path, fileSize, error)) return std::nullopt;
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
        in.seekg(body + size + (size & 1));
    }
    error = "no sound data in it";
    return std::nullopt;
}

std::optional<float> oggLength(const std::string& path, std::string& error) {
    std::ifstream in;
    std::streamoff fileSize = 0;
    if (!openClip(in, path, fileSize, error)) return std::nullopt;
    // An Ogg stream is a row of pages: a 27-byte header (capture pattern, version, flags, the
    // granule position, the stream's serial number, ...), a table of segment sizes and the
    // body. In a Vorbis stream the granule position of a page is the number of samples
    // decoded by its end, so the last complete page gives the clip's exact length.
    uint32_t serial = 0;
    uint32_t rate = 0;
    uint64_t samples = 0;
    bool first = true;
    for (;;) {
        unsigned char head[27];
        if (!in.read(reinterpret_cast<char*>(head), 27)) break;
        if (std::memcmp(head, "OggS", 4) != 0 || head[4] != 0) break;  // no (more) pages
        unsigned char table[255];
        const int segments = head[26];
        if (!in.read(reinterpret_cast<char*>(table), segments)) break;
        std::streamoff body = 0;
        for (int i = 0; i < segments; ++i) body += table[i];
        const std::streamoff bodyAt = in.tellg();
        if (first) {
            // The first page holds the identification header: 1, "vorbis", version, channels, rate.
            unsigned char id[16];
            if (body < 16 || !in.read(reinterpret_cast<char*>(id), 16) || id[0] != 1 ||
                std::memcmp(id + 1, "vorbis", 6) != 0) {
                error = "not Ogg Vorbis";
                return std::nullopt;
            }
            rate = le32(id + 12);
            if (id[11] == 0 || rate == 0) {
                error = "no channels or no sample rate";
                return std::nullopt;
            }
            serial = le32(head + 14);
            first = false;
        }
        // A page cut short (a file not all written) does not count.
        if (bodyAt + body > fileSize) break;
        in.seekg(bodyAt + body);
        const uint64_t granule = le64(head + 6);
        if (le32(head + 14) == serial && granule != ~uint64_t(0)) samples = granule;
    }
    if (first) {
        error = "not an Ogg file";
        return std::nullopt;
    }
    if (samples == 0) {
        error = "no sound data in it";
        return std::nullopt;
    }
    return static_cast<float>(static_cast<double>(samples) / rate);
}

const ClipInfo* AudioBase::clip(const std::string& name, bool music) {
    const char* folder = music ? "music" : "sounds";
    std::string key = std::string(folder) + "/" + name;
    auto it = m_clips.find(key);
    if (it != m_clips.end()) return it->second ? &*it->second : nullptr;

    std::optional<ClipInfo> info;
    // Clips are Ogg Vorbis; a WAV of the same name serves where there is no Ogg.
    auto path = Engine::assetPath(folder, name, ".ogg");
    bool ogg = true;
    if (path && !std::filesystem::exists(*path)) {
        if (auto wav = Engine::assetPath(folder, name, ".wav"); std::filesystem::exists(*wav)) {
            path = wav;
            ogg = false;
        }
    }
    if (!path) {
        Log::line("Sound clip \"" + name + "\" is not a clip name (a file name in assets/" +
                  folder + ", without .ogg); it stays silent.");
    } else {
        std::string error;
        if (auto seconds = ogg ? oggLength(*path, error) : wavLength(*path, error))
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
