#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/store/save_store.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/load_level.hpp"
#include "support.hpp"

namespace nl {
namespace {

// Scenes with the audio manager and a bare HUD; the engine has no sound module, so the
// players keep their state and a clip never ends.
class AudioManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* scene = R"({"objects": [
            {"name": "AudioManager", "components": [{"type": "AudioManager"}]},
            {"name": "HUD", "components": [{"type": "LoadLevel"}]}]})";
        for (const char* n : {"Main", "7", "45", "46", "50", "100"}) assets.scene(n, scene);
    }
    void go(const std::string& scene) {
        ASSERT_TRUE(engine.loadSceneNow(scene));
        engine.frame(0.02f);  // the choice
        engine.frame(0.02f);  // the new clip starts
    }
    AudioManager& audio() { return *engine.service<AudioManager>(); }

    test::QuietLog quiet;
    test::TempAssets assets;
    Engine engine;
};

TEST_F(AudioManagerTest, MusicFollowsTheScenes) {
    struct Step {
        const char* scene;
        const char* clip;
        float volume;
    };
    const Step road[] = {
        {"Main", "home", 1},    {"7", "world1", 1},     {"Main", "home", 1},
        {"50", "world2", 0.5f}, {"Main", "home", 1},     // world 2's loud loop alone is halved
        {"45", "world1", 1},    {"46", "world2", 0.5f},  // into the next world: its music
        {"50", "world2", 0.5f},                          // level to level in a world: unchanged
        {"Main", "home", 1},    {"100", "world3", 1},    // every world has its own music
    };
    for (const Step& s : road) {
        SCOPED_TRACE(s.scene);
        go(s.scene);
        EXPECT_EQ(audio().music->clip, s.clip);
        EXPECT_FLOAT_EQ(audio().music->volume, s.volume);
        EXPECT_TRUE(audio().music->loop);
        EXPECT_TRUE(audio().music->isPlaying());
    }
}

TEST_F(AudioManagerTest, OneShotsTakeAFreePlayerAndNeverTheLoopPlayer) {
    go("7");
    for (int i = 0; i < 9; ++i) audio().PlayOnce("fx" + std::to_string(i));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(audio().sfx[i]->clip, "fx" + std::to_string(i));
    audio().PlayOnce("late");
    EXPECT_EQ(audio().sfx[0]->clip, "late");  // the first player is cut off
    EXPECT_FALSE(audio().sfx[9]->isPlaying());
    audio().sfx[4]->Stop();
    audio().PlayOnce("free");
    EXPECT_EQ(audio().sfx[4]->clip, "free");
}

TEST_F(AudioManagerTest, TheLoopPausesResumesAndOutlivesALoad) {
    go("Main");
    go("7");
    audio().PlayLoop("ticking");
    AudioPlayer& loop = *audio().sfx[AudioManager::kLoopSource];
    EXPECT_TRUE(loop.loop);
    EXPECT_TRUE(loop.isPlaying());
    audio().PauseSFX();
    EXPECT_TRUE(loop.isPaused());
    audio().UnpauseSFX();
    EXPECT_TRUE(loop.isPlaying());
    go("45");
    EXPECT_TRUE(loop.isPlaying());
    audio().PlayLoop("ticking2");
    EXPECT_EQ(loop.clip, "ticking2");
    audio().StopSFX();
    EXPECT_FALSE(loop.isPlaying());
    EXPECT_TRUE(audio().music->isPlaying());  // effects only
}

TEST_F(AudioManagerTest, MuteTogglesFlipThePlayersAndTheStoredFlags) {
    engine.store().setInt("MusicMuted", 1);
    engine.store().setInt("SFXMuted", -1);  // muted in an earlier run
    go("Main");
    EXPECT_FALSE(audio().music->mute);
    EXPECT_TRUE(audio().sfx[0]->mute);  // the players start as the flags say
    audio().MuteMusic();
    EXPECT_EQ(engine.store().getInt("MusicMuted"), -1);
    EXPECT_TRUE(audio().music->mute);
    audio().MuteMusic();
    EXPECT_EQ(engine.store().getInt("MusicMuted"), 1);
    EXPECT_FALSE(audio().music->mute);
    audio().MuteSFX();
    EXPECT_EQ(engine.store().getInt("SFXMuted"), 1);
    for (auto& p : audio().sfx) EXPECT_FALSE(p->mute);

    // Never written (it reads 0, and the music plays): the toggle stores what the players now
    // do, so the next start stays muted and the indicators say so.
    for (const char* key : {"MusicMuted", "SFXMuted"}) engine.store().remove(key);
    audio().MuteMusic();
    audio().MuteSFX();
    EXPECT_TRUE(audio().music->mute);
    EXPECT_EQ(engine.store().getInt("MusicMuted"), -1);
    EXPECT_TRUE(audio().sfx[0]->mute);
    EXPECT_EQ(engine.store().getInt("SFXMuted"), -1);
}

// The player's loudness of music and effects comes from the save (full without it, as before
// there was one), scales every player, world 2's half-loud loop included, and moves in tenths
// within 0..1, saved at once.
TEST_F(AudioManagerTest, LoudnessComesFromTheSaveAndScalesEveryPlayer) {
    struct Case {
        const char* what;
        float music, sound;            // stored; below 0 means not stored
        float heardMusic, heardSound;  // the players' volume at home
    } cases[] = {
        {"a save from before the loudness", -1, -1, 1, 1},
        {"chosen earlier", 0.5f, 0.3f, 0.5f, 0.3f},
        {"a damaged save", 7, -1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.clear();
        for (const char* key : {"MusicVolume", "SoundVolume"}) engine.store().remove(key);
        if (c.music >= 0) engine.store().setFloat("MusicVolume", c.music);
        if (c.sound >= 0) engine.store().setFloat("SoundVolume", c.sound);
        go("Main");
        EXPECT_FLOAT_EQ(audio().music->volume, c.heardMusic);
        for (auto& p : audio().sfx) EXPECT_FLOAT_EQ(p->volume, c.heardSound);
        go("50");  // world 2's loop plays at half its level
        EXPECT_FLOAT_EQ(audio().music->volume, 0.5f * c.heardMusic);
        go("Main");
        EXPECT_FLOAT_EQ(audio().music->volume, c.heardMusic);
        if (c.music < 0) {
            EXPECT_FALSE(engine.store().has("MusicVolume")) << "nothing written";
        }
    }
    // Steps of a tenth, kept within 0..1 and saved.
    audio().ChangeMusicVolume(-3);
    EXPECT_NEAR(audio().music->volume, 0.7f, 1e-6f);
    EXPECT_NEAR(engine.store().getFloat("MusicVolume"), 0.7f, 1e-6f);
    audio().ChangeMusicVolume(5);
    EXPECT_FLOAT_EQ(engine.store().getFloat("MusicVolume"), 1.0f);
    audio().ChangeSoundVolume(-12);
    EXPECT_FLOAT_EQ(engine.store().getFloat("SoundVolume"), 0.0f);
    for (auto& p : audio().sfx) EXPECT_FLOAT_EQ(p->volume, 0.0f);
}

}  // namespace
}  // namespace nl
