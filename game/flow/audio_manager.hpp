#pragma once
// AudioManager: the game's only sound player. One music player and ten effect players, made on
// its own kept object: entries 0..8 of `sfx` play one-shot effects, entry 9 the looping one.
// The music follows the scene: home music in "Main", the world's music when a level is entered
// from home, unchanged from level to level. A kept service: engine().service<AudioManager>().
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class AudioPlayer;

class AudioManager : public Component {
  public:
    static constexpr int MAX_FXSOURCES = 10;
    static constexpr int kLoopSource = MAX_FXSOURCES - 1;  // reserved for PlayLoop

    // Plays the clip once on the first idle one-shot player (0 when all nine are busy).
    void PlayOnce(const std::string& clip);
    // Loops the clip on player 9 until StopSFX; a later call replaces the clip.
    void PlayLoop(const std::string& clip);
    void PauseSFX();  // the music keeps playing
    void UnpauseSFX();
    void StopSFX();
    // Toggle the mute of the music / of all ten effect players and negate the stored flag.
    void MuteMusic();
    void MuteSFX();
    // The player's loudness of the music / of the effects, 0..1, in tenths: `steps` up or down,
    // kept in the save and heard at once.
    void ChangeMusicVolume(int steps);
    void ChangeSoundVolume(int steps);

    void onCreate() override;
    void onFrame() override;

    // Entry 0 home music, 1 to 3 the worlds' music (music clip names in assets/music).
    std::vector<std::string> musicLevels{"home", "world1", "world2", "world3"};
    Ref<AudioPlayer> music;
    std::vector<Ref<AudioPlayer>> sfx;
    // The home music has been chosen for the current visit of "Main".
    bool playOnce = false;
    // Whose music plays: 0 home (or none yet), 1 to 3 a world's.
    int musicWorld = 0;
    // The player's loudness, 0..1, from the save (full without it). The music plays at this
    // share of its clip's own level (world 2's loop is mixed loud, so it plays at half).
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
    static constexpr float kVolumeStep = 0.1f;

  private:
    void ApplyVolumes();
    float musicLevel = 1.0f;  // the clip's own level: 1, or 0.5 once world 2's loop was chosen
    // False when a clip was chosen: the music starts in the next frame.
    bool musicStarted = true;
    // The world style of the scene last looked up in the catalogue: a scene keeps its world
    // while it runs, so it is looked up once, not every frame.
    std::string m_styleScene;
    int m_styleWorld = 0;
    bool m_styleKnown = false;
};

}  // namespace nl
