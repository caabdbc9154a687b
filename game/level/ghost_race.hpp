#pragma once
// GhostRace: on the level's "HUD", beside the clock. It records the cat's run against the level
// clock; when the level is won with a better score than the best so far, that run is kept in the
// save as the level's ghost. The next attempt shows the kept run (or a friend's run given at
// start-up) as a translucent cat in step with the clock. The ghost is drawn only: it has no body
// and no collider, so it never takes a coin, throws a switch or touches anything.
#include <optional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/level/ghost_run.hpp"

namespace nl {

class Animator;
class GameManager;
class Player;
class ScoreTracker;

class GhostRace : public Component {
  public:
    void onBegin() override;
    void onLateFrame() override;

    // Called by the score tracker when the level is won, before the catalogue saves the score:
    // keeps the run when it beats the best (`best` empty on a first win) and says on the result
    // panel by how much the best was beaten or missed.
    void LevelWon(int score, std::optional<int> best);

    // A friend's run, watched: the camera follows the ghost to its end, then the level starts
    // again to race it. Offered while the race has just begun.
    void Watch();

    // The level's best run handed on as a link (the page only): offered on the result panel
    // of a won level whose best run is kept.
    void ShareRun();

    // The animator flags of a pose, kept while the animator's parameters stand still.
    struct PoseFlags {
        Ref<Animator> animator;
        uint64_t version = 0;
        uint16_t bits = 0;
    };
    // The pose of a cat for the track; with `flags`, its animator's are read again only when
    // they may have changed.
    static GhostPose PoseOf(const Player& cat, PoseFlags* flags = nullptr);

    Ref<GameObject> bestText;  // the result panel's line about the best
    bool racing = false;       // a ghost runs in this attempt
    bool friendRun = false;    // ...and it is a run given at start-up, not the player's own
    int ghostScore = 0;        // the score the raced run won
    bool kept = false;         // this attempt's run was kept as the level's ghost
    Ref<GameObject> watchButton;
    bool watching = false;

    static constexpr const char* kGhostName = "Ghost";
    static constexpr Color kTint{0.72f, 0.86f, 1.0f, 0.45f};
    static constexpr float kWatchOffered = 5.0f;  // seconds of clock the Watch button stays
    static constexpr float kWatchAfter = 1.0f;    // seconds watched past the run's end

    const GhostRun& run() const { return m_run; }
    GameObject* view() const { return m_view.get(); }

  private:
    void BuildView();
    void OfferShare();
    void ShowPose(const GhostPose& pose);
    void SetBestText(const std::string& text);
    int SceneNumber() const;

    Ref<GameManager> gameManager;
    Ref<ScoreTracker> tracker;
    Ref<Player> player;
    Ref<GameObject> m_view;
    Ref<Animator> m_viewAnimator;
    Ref<GameObject> m_heads[3];
    GhostRun m_run;
    GhostRecorder m_recorder;
    int m_level = 0;
    uint32_t m_version = 0;
    uint16_t m_shownFlags = 0xffff;
    PoseFlags m_poseFlags;
    // The share button and its line exist only where links can be shared, and only once the
    // level is won, so that the result panel elsewhere stays as it was.
    bool m_shareOffered = false;
    Ref<GameObject> m_shareNote;
    unsigned m_shareSaidSeen = 0;
};

}  // namespace nl
