/*
 * Checks how audio players change state and how clip lengths are read, using small WAV and Ogg
 * files built in memory and the clips in the source tree. The fixture writes the WAV files to a
 * temporary asset folder; tests that need a scene call setUp for an engine with three players,
 * then wait to pass time in frames. One table of player states runs against both the silent and
 * the mixer backend, which holds them to the same behaviour. Tests that pick an SDL driver do it
 * through an environment variable, which has to be set before the device is opened.
 */
#include "engine/audio/audio.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "support.hpp"

namespace nl {
namespace {

// A mono 8-bit WAV of the given length at 8 kHz (so 8000 bytes a second).
std::string wav(double seconds) {
    auto u32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // 0.5 s gives 4000 bytes and 2.0 s gives 16000; the cast drops any fraction of a byte.
    uint32_t bytes = static_cast<uint32_t>(seconds * 8000);
    // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of format chunk and 8 of
    // data header make the 36, then come the samples.
    std::string out = "RIFF" + u32(36 + bytes) + "WAVE";
    out += "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
    // Unsigned 8-bit audio rests at 128, so this is silence; zero bytes would be the lowest level
    // instead.
    out += "data" + u32(bytes) + std::string(bytes, char(128));
    return out;
}

// Each char() keeps only the low byte of its shifted value, so the number is written lowest byte
// first whatever the host's byte order.
std::string u32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string u64(uint64_t v) { return u32(uint32_t(v)) + u32(uint32_t(v >> 32)); }

// One Ogg page holding `body` (the checksum is left at zero: the length is read without it).
std::string oggPage(const std::string& body, uint64_t granule, uint32_t serial = 7) {
    // The page's segment table: a body is described as runs of 255 bytes closed by one shorter
    // entry, so 300 bytes become 255, 45 and 700 become 255, 255, 190.
    std::string table;
    size_t left = body.size();
    for (; left >= 255; left -= 255) table += '\xff';
    // Added even when nothing is left: the entry below 255 is what ends the packet, so a 255-byte
    // body needs 255, 0. The table's size must fit in one byte, which limits a body to 65024
    // bytes.
    table += char(left);
    // The zero bytes are built as one-character strings because a "\0" literal would append
    // nothing and shift every later field. The fixed part comes to 27 bytes, followed by the table
    // and the body.
    return "OggS" + std::string(1, '\0') + std::string(1, '\0') + u64(granule) + u32(serial) +
           u32(0) + u32(0) + char(table.size()) + table + body;
}
// The identification header of a Vorbis stream.
std::string vorbisId(uint32_t rate, char channels = 1) {
    return "\x01vorbis" + u32(0) + channels + u32(rate) + u32(0) + u32(0) + u32(0) + "\xb8\x01";
}
// A Vorbis stream at 8 kHz whose pages end at the given sample counts.
std::string ogg(std::initializer_list<uint64_t> granules, uint32_t rate = 8000) {
    // The identification page carries sample count 0, so on its own it gives the stream no length.
    std::string out = oggPage(vorbisId(rate), 0);
    // The bodies are filler, not real Vorbis packets: enough for reading a length from the page
    // headers, not for decoding.
    for (uint64_t g : granules) out += oggPage(std::string(300, 'a'), g);
    return out;
}

// Members are public because runStateTable, a free function, calls wait. The engine is declared
// last and so is destroyed first, while the asset folder and the log guard still exist.
class AudioTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::filesystem::create_directories(assets.dir() / "sounds");
        std::filesystem::create_directories(assets.dir() / "music");
        assets.write("sounds/beep.wav", wav(0.5));
        // Starts like a WAV but has neither a format nor a data chunk, so the file exists and
        // still cannot be played.
        assets.write("sounds/broken.wav", "RIFF1234WAVEjunk");
        assets.write("music/home.wav", wav(2.0));
        assets.write("music/world1.wav", wav(2.0));
    }
    // A fresh engine with the chosen backend and one player on "Speaker".
    AudioPlayer& setUp(bool silent, const std::string& clip = "beep") {
        // Replaces any engine from an earlier call, so a test may call setUp in a loop; references
        // to the old engine's players end here.
        engine = std::make_unique<Engine>();
        // Registered before the scene loads, so the audio system is already there when the players
        // are created.
        engine->addService(typeid(AudioSystem), makeAudioSystem(*engine, silent));
        // The clip name is pasted into the JSON unescaped, so it must hold no quotes or
        // backslashes.
        EXPECT_TRUE(engine->loadSceneFromText("a",
                                              R"({"objects": [
            {"name": "Speaker", "components": [{"type": "AudioPlayer", "fields": {"clip": ")" +
                                                  clip + R"("}}]},
            {"name": "Home", "components": [{"type": "AudioPlayer", "fields": {"clip": "home", "music": true, "loop": true,
                                                                              "playOnBegin": true}}]},
            {"name": "World", "components": [{"type": "AudioPlayer", "fields": {"clip": "world1", "music": true}}]}]})",
                                              "a.json"));
        return *engine->find("Speaker")->getComponent<AudioPlayer>();
    }
    AudioPlayer& player(const char* name) {
        return *engine->find(name)->getComponent<AudioPlayer>();
    }
    // Advances unscaled time in steps of 0.05 s.
    void wait(double seconds) {
        // Adding 0.5 rounds to the nearest step: 0.15 / 0.05 can come out just under 3 and would
        // otherwise be cut to 2 frames. A wait of 0 runs no frame.
        for (int i = 0; i < static_cast<int>(seconds / 0.05 + 0.5); ++i) engine->frame(0.05f);
    }

    test::QuietLog quiet;
    test::TempAssets assets;
    std::unique_ptr<Engine> engine;
};

// One player through play, pause, resume, restart, loop and mute; the clip lasts 0.5 s.
void runStateTable(AudioTest& t, AudioPlayer& p) {
    using Act = std::function<void(AudioPlayer&)>;
    Act none = [](AudioPlayer&) {};
    // The rows form one continuous run, each starting in the state the last one left, so their
    // order and waits matter. In the first four the clip plays 0.3 s, stands for 1.0 s, plays 0.1
    // s more and ends within the next 0.15 s, at 0.5 s of its own time.
    struct Step {
        const char* what;
        Act act;
        double waitAfter;
        bool playing, paused;
    } steps[] = {
        {"play", [](AudioPlayer& a) { a.Play(); }, 0.3, true, false},
        {"pause", [](AudioPlayer& a) { a.Pause(); }, 1.0, false, true},
        {"unpause goes on where it stood", [](AudioPlayer& a) { a.UnPause(); }, 0.1, true, false},
        {"the rest of the clip runs out", none, 0.15, false, false},
        {"unpause after the end does nothing", [](AudioPlayer& a) { a.UnPause(); }, 0, false,
         false},
        {"pause after the end does nothing", [](AudioPlayer& a) { a.Pause(); }, 0, false, false},
        {"play again", [](AudioPlayer& a) { a.Play(); }, 0.3, true, false},
        {"play while playing restarts", [](AudioPlayer& a) { a.Play(); }, 0.4, true, false},
        {"the restarted clip ends", none, 0.15, false, false},
        {"looping",
         [](AudioPlayer& a) {
             // Of the 2.1 s waited, 2.0 s are four full passes, leaving the fifth at 0.1 s. The
             // muted row takes it to 0.2 s and the loop-off row to 0.4 s, still playing; the next
             // 0.15 s crosses 0.5 s and ends it.
             a.loop = true;
             a.Play();
         },
         2.1, true, false},
        {"muted keeps playing", [](AudioPlayer& a) { a.mute = true; }, 0.1, true, false},
        {"loop off: this pass is the last", [](AudioPlayer& a) { a.loop = false; }, 0.2, true,
         false},
        {"and it ends with its pass", none, 0.15, false, false},
        {"stop",
         [](AudioPlayer& a) {
             a.Play();
             a.Stop();
         },
         0.1, false, false},
        {"paused then stopped",
         [](AudioPlayer& a) {
             a.Play();
             a.Pause();
             a.Stop();
         },
         0, false, false},
    };
    for (const Step& s : steps) {
        // The states are read after the wait, so a row with a wait of 0 checks the immediate
        // effect of its action.
        s.act(p);
        t.wait(s.waitAfter);
        EXPECT_EQ(p.isPlaying(), s.playing) << s.what;
        EXPECT_EQ(p.isPaused(), s.paused) << s.what;
    }
}

TEST_F(AudioTest, SilentPlayerFollowsTheClipsLength) {
    AudioPlayer& p = setUp(true);
    EXPECT_FALSE(engine->service<AudioSystem>()->audible());
    EXPECT_FLOAT_EQ(engine->service<AudioSystem>()->clipLength("beep", false), 0.5f);
    runStateTable(*this, p);
    EXPECT_TRUE(Log::lines().empty());
}

TEST_F(AudioTest, MixerPlayerHasTheSameStates) {
    // SDL's dummy driver opens a device that plays nowhere, so the mixer path runs anywhere.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioPlayer& p = setUp(false);
    bool audible = engine->service<AudioSystem>()->audible();
    // A machine where even the dummy driver fails is accepted as long as the log says so; the
    // state table then runs on the fallback and must still hold.
    if (!audible) {
        EXPECT_TRUE(Log::contains("No audio device"));
    }
    runStateTable(*this, p);
    engine.reset();  // closes the device
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioTest, NoAudioDeviceFallsBackToSilenceWithOneLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioPlayer& p = setUp(false);
    // Unset right after setUp, before the ASSERT below, since a failed ASSERT leaves the test at
    // once and the bad driver name would reach later tests.
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(engine->service<AudioSystem>()->audible());
    // One line for the whole engine, although the scene holds three players.
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_TRUE(Log::contains("No audio device"));
    p.Play();
    EXPECT_TRUE(p.isPlaying());
}

TEST_F(AudioTest, AMissingOrBrokenClipLogsItsNameOnceAndStaysSilent) {
    // The last name would lead back to the real beep.wav if it were joined to the folder as a
    // path, so it shows that names with path parts are refused.
    for (const char* clip : {"nowhere", "broken", "../sounds/beep"}) {
        Log::clear();
        AudioPlayer& p = setUp(true, clip);
        p.Play();
        EXPECT_FALSE(p.isPlaying()) << clip;
        // The second Play and the frame give the player a chance to log again; the count below
        // must stay at one.
        p.Play();
        engine->frame(0.05f);
        ASSERT_EQ(Log::lines().size(), 1u) << clip;
        EXPECT_NE(Log::lines()[0].find(clip), std::string::npos) << Log::lines()[0];
    }
}

// A clip's length comes from its Ogg stream's last complete page, read without a sound device.
TEST_F(AudioTest, OggClipLengthsFromTheStream) {
    // An identification page of 58 bytes and two pages of 329. Cutting 40 bytes therefore damages
    // only the last page, and the length falls back to 2000 / 8000 = 0.25 s.
    const std::string good = ogg({2000, 4000});
    struct Case {
        const char* name;
        std::string bytes;
        float seconds;  // 0: it cannot be played (one log line)
    } cases[] = {
        {"good", good, 0.5f},
        {"cut in its last page", good.substr(0, good.size() - 40), 0.25f},
        {"other streams' pages skipped", good + oggPage("x", 99999, 8), 0.5f},
        {"bytes after the last page", good + "junk", 0.5f},
        {"longer pages", oggPage(vorbisId(8000), 0) + oggPage(std::string(700, 'b'), 8000), 1.0f},
        {"not Ogg", "RIFF1234WAVEjunk", 0},
        {"Ogg but not Vorbis", oggPage("OpusHead" + std::string(11, '\1'), 0) + oggPage("z", 480),
         0},
        {"no sample rate", ogg({2000}, 0), 0},
        {"headers only", ogg({}), 0},
        {"cut in its first page", good.substr(0, 20), 0},
        {"empty", "", 0},
    };
    engine = std::make_unique<Engine>();
    auto audio = makeAudioSystem(*engine, true);
    for (const Case& c : cases) {
        Log::clear();
        // Each case gets a file name of its own, so a length remembered for one clip cannot answer
        // for another.
        const std::string name = std::string("clip ") + c.name;
        assets.write("sounds/" + name + ".ogg", c.bytes);
        EXPECT_FLOAT_EQ(audio->clipLength(name, false), c.seconds) << c.name;
        EXPECT_EQ(Log::lines().size(), c.seconds > 0 ? 0u : 1u) << c.name;
    }
    // An Ogg clip comes before a WAV of the same name; a WAV serves alone.
    assets.write("music/both.ogg", good);
    // The two files differ in length, 0.5 s against 2.0 s, so the result tells which one was read.
    assets.write("music/both.wav", wav(2.0));
    EXPECT_FLOAT_EQ(audio->clipLength("both", true), 0.5f);
    EXPECT_FLOAT_EQ(audio->clipLength("home", true), 2.0f);
}

// Every clip the game ships is Ogg Vorbis the mixer decodes, exactly as long as the game
// keeps it (the decoder's own length: the music's duration, a sound's decoded samples).
TEST_F(AudioTest, ShippedClipsDecodeToTheLengthTheGameKeeps) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    ASSERT_NE(Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG, 0) << Mix_GetError();
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    // A loaded chunk is already converted to the device's format, so its bytes are measured by
    // what Mix_QuerySpec reports, not by what was asked for. At 44100 Hz, 2 channels and 16 bits
    // this is 176400 bytes a second.
    const double bytesPerSecond = double(frequency) * channels * SDL_AUDIO_BITSIZE(format) / 8;
    const std::filesystem::path shipped = std::filesystem::path(NL_SOURCE_DIR) / "assets";
    int clips = 0;
    for (const char* folder : {"sounds", "music"}) {
        for (auto& f : std::filesystem::directory_iterator(shipped / folder)) {
            const std::string path = f.path().string();
            if (f.path().extension() == ".json") continue;
            ASSERT_EQ(f.path().extension(), ".ogg") << path;
            std::string error;
            const auto kept = oggLength(path, error);
            ASSERT_TRUE(kept) << path << ": " << error;
            double decoded = 0;
            // Music is streamed and has no decoded buffer to measure, so its duration is asked
            // for; a sound is decoded whole and its byte count gives the length.
            if (std::string(folder) == "music") {
                Mix_Music* music = Mix_LoadMUS(path.c_str());
                ASSERT_NE(music, nullptr) << path << ": " << Mix_GetError();
                decoded = Mix_MusicDuration(music);
                Mix_FreeMusic(music);
            } else {
                Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
                ASSERT_NE(chunk, nullptr) << path << ": " << Mix_GetError();
                decoded = chunk->alen / bytesPerSecond;
                Mix_FreeChunk(chunk);
            }
            EXPECT_NEAR(*kept, decoded, 0.001) << path;
            ++clips;
        }
    }
    // Without a minimum, empty folders would let the loops pass without checking a clip.
    EXPECT_GE(clips, 20);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioTest, OneMusicAtATimeAndClipsRunOnUnscaledTime) {
    setUp(true);
    engine->frame(0.05f);  // "Home" starts on its first frame
    EXPECT_TRUE(player("Home").isPlaying());
    wait(3.0);
    EXPECT_TRUE(player("Home").isPlaying());  // it loops

    player("World").Play();
    EXPECT_TRUE(player("World").isPlaying());
    EXPECT_FALSE(player("Home").isPlaying());  // the newer music took over

    // A paused game (time scale 0) does not hold sounds.
    engine->time().timeScale = 0;
    player("Speaker").Play();
    // Twelve frames make 0.6 s, past the 0.5 s clip, while game time stands still.
    wait(0.6);
    EXPECT_FALSE(player("Speaker").isPlaying());

    // Hiding a player's object stops it.
    GameObject* world = engine->find("World");
    // "World" has used only 0.6 s of its 2 s, so it would still be playing had hiding not stopped
    // it. Showing it again does not resume it.
    world->setActive(false);
    world->setActive(true);
    EXPECT_FALSE(player("World").isPlaying());
}

}  // namespace
}  // namespace nl
