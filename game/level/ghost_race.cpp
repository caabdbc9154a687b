/*
 * Records the player's run through a level and replays an earlier run beside it as a tinted ghost
 * cat. onBegin picks the run to race, a friend's or the player's own kept one; onLateFrame then
 * samples the player's pose, shows the ghost's pose for the same moment and runs the watch and
 * share controls. LevelWon closes the recording, writes the result line and stores the run when it
 * should replace the kept one. Recording and replay both go by the score tracker's time, which is
 * what keeps the two cats comparable.
 */
#include "game/level/ghost_race.hpp"

#include <cstdlib>

#include "engine/core/engine.hpp"
#include "engine/core/files.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"
#include "engine/render/render.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/catalogue/level_catalogue.hpp"
#include "game/flow/game_manager.hpp"
#include "game/flow/save_keys.hpp"
#include "game/level/score_tracker.hpp"
#include "game/player/player.hpp"

namespace nl {

NL_COMPONENT(GhostRace) {
    r.field("bestText", &GhostRace::bestText)
        .field("racing", &GhostRace::racing)
        .field("friendRun", &GhostRace::friendRun)
        .field("ghostScore", &GhostRace::ghostScore)
        .field("kept", &GhostRace::kept)
        .field("watchButton", &GhostRace::watchButton)
        .field("watching", &GhostRace::watching);
    // OfferShare's button names ShareRun by this string in its callback, so the two have to change
    // together.
    r.method("Watch", &GhostRace::Watch);
    r.method("ShareRun", &GhostRace::ShareRun);
}

namespace {
// The index is the head number held in a pose's flags: 0 idle, 1 dead, 2 jump. PoseOf lists the
// cat's heads in the same order, and ShowPose compares against it.
constexpr const char* kHeadNames[3] = {"Head", "HeadDead", "HeadJump"};
// Entry i here belongs to entry i of kAnimBits; PoseOf reads the pairs one way and ShowPose the
// other, so both lists must keep the same order and length.
constexpr const char* kAnimFlags[6] = {"isRunning", "isSliding", "isJumping",
                                       "isFalling", "isHit",     "isDead"};
constexpr uint16_t kAnimBits[6] = {GhostRun::kRunning, GhostRun::kSliding, GhostRun::kJumping,
                                   GhostRun::kFalling, GhostRun::kHit,     GhostRun::kDead};

// The whole name has to be a number that the catalogue has: "12" can give 12, while "12b" and an
// empty name give 0. The rest of the class takes 0 to mean that this scene has no level to race.
int parseLevel(const std::string& name) {
    char* end = nullptr;
    const long n = std::strtol(name.c_str(), &end, 10);
    if (name.empty() || *end != '\0' || !LevelCatalogue::get().numbered(static_cast<int>(n)))
        return 0;
    return static_cast<int>(n);
}
}  // namespace

int GhostRace::SceneNumber() const { return parseLevel(engine().activeSceneName()); }

// Turns the cat's present state into a position, a rotation and one word of flags. The caller may
// pass a PoseFlags to carry the animator's bits from frame to frame; without one they are read
// anew.
GhostPose GhostRace::PoseOf(const Player& cat, PoseFlags* flags) {
    const GameObject& o = cat.object();
    GhostPose p;
    const Vec3 at = o.position();
    p.x = at.x;
    p.y = at.y;
    p.rotation = o.rotation();
    if (o.localScale().x < 0) p.flags |= GhostRun::kFacingLeft;
    if (Animator* a = cat.animator.get()) {
        PoseFlags once;
        PoseFlags& f = flags ? *flags : once;
        // The six parameters are read again when their version has moved on or the animator is
        // another one. The version alone would not do, since two animators can stand at the same
        // number.
        if (f.animator.get() != a || f.version != a->parametersVersion()) {
            f = {a, a->parametersVersion(), 0};
            for (int i = 0; i < 6; ++i)
                if (a->GetBool(kAnimFlags[i])) f.bits |= kAnimBits[i];
        }
        p.flags |= f.bits;
    }
    // The idle head is number 0 and needs no bits, so the loop starts at 1. With the jump head
    // showing, 2 goes into the head bits.
    const GameObject* heads[3] = {cat.headIdle.get(), cat.headDie.get(), cat.headJump.get()};
    for (uint16_t i = 1; i < 3; ++i)
        if (heads[i] && heads[i]->activeSelf())
            p.flags |= static_cast<uint16_t>(i << GhostRun::kHeadShift);
    // The cat hides its parts by moving them to the undrawn layer (at the exit, between lives).
    const SpriteRenderer* head = heads[0] ? heads[0]->getComponent<SpriteRenderer>() : nullptr;
    if (!o.activeInHierarchy() || (head && head->sortingLayer == "Hidden"))
        p.flags |= GhostRun::kHidden;
    return p;
}

void GhostRace::onBegin() {
    if (GameObject* gm = engine().find("GameManager"))
        gameManager = gm->getComponent<GameManager>();
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    tracker = object().getComponent<ScoreTracker>();
    if (!bestText) bestText = engine().findIncludingHidden("HUD/LevelOverScreen/BestText");
    if (!watchButton) watchButton = engine().findIncludingHidden("HUD/WatchButton");
    m_level = SceneNumber();
    // The recorder and the race flags are cleared before the early return below, so a scene
    // without a level number or tracker does not carry on with an old run.
    m_recorder.reset();
    racing = friendRun = kept = false;
    if (m_level == 0 || !tracker) return;
    m_version = levelVersion(m_level);

    // A friend's run given at start-up is raced on its own level (the start-up screen refused
    // any other); otherwise the player's own best, unless ghosts are turned off.
    const std::string& shared = engine().launchValue("run");
    if (!shared.empty()) {
        // Both level and version must match, as the recorded positions make sense only on the
        // layout they were played on. A code that fails here leaves racing false, and the player's
        // own run is tried next.
        if (auto run = GhostRun::fromCode(shared);
            run && run->level == m_level && run->version == m_version) {
            m_run = std::move(*run);
            racing = friendRun = true;
        }
    }
    SaveStore& store = engine().store();
    // The setting turns off the player's own ghost only; a friend's run accepted above is raced
    // regardless.
    if (!racing && store.getInt(keys::kGhosts) != -1) {
        const std::string code = store.getString(keys::levelGhostKey(m_level));
        if (!code.empty()) {
            auto run = GhostRun::fromCode(code);
            if (!run || run->level != m_level)
                Log::line("GhostRace: the kept run of level " + std::to_string(m_level) +
                          " cannot be read; it is not raced and the next best run replaces it.");
            else if (run->version != m_version)
                Log::line("GhostRace: the kept run of level " + std::to_string(m_level) +
                          " was played on another version of the level; it is not raced.");
            else {
                m_run = std::move(*run);
                racing = true;
            }
        }
    }
    m_shareOffered = false;
    // Takes the present count as seen, so that a message from before this level does not appear in
    // its share note.
    m_shareSaidSeen = engine().shareSaidCount();
    ghostScore = racing ? m_run.score : 0;
    watching = false;
    if (watchButton) watchButton->setActive(friendRun);
}

// Works once per level and for a friend's run only. The view may not exist yet if no frame has
// drawn the ghost, so it is built here when needed; if that fails, the camera stays where it was.
void GhostRace::Watch() {
    if (!friendRun || watching) return;
    if (!m_view) BuildView();
    if (!m_view) return;
    watching = true;
    if (watchButton) watchButton->setActive(false);
    if (Camera* camera = activeCamera(engine())) camera->target = m_view.get();
}

void GhostRace::onLateFrame() {
    if (!tracker || !gameManager || !player) return;
    const bool running =
        gameManager->isGameStarted && !gameManager->isLevelOver && !gameManager->isLevelComplete;
    // Samples are taken while the level is being played, so the wait before the start and the time
    // after the end stay out of the recording.
    if (running) m_recorder.add(tracker->time, PoseOf(*player, &m_poseFlags));
    if (racing) {
        // The view is built on the first racing frame. If that fails, BuildView clears racing, so
        // it is not tried again each frame, and ShowPose returns because there is no view.
        if (!m_view) BuildView();
        ShowPose(m_run.at(tracker->time));
    }
    if (watchButton && watchButton->activeSelf() && (!running || tracker->time > kWatchOffered))
        watchButton->setActive(false);
    if (gameManager->isLevelComplete && !m_shareOffered) {
        // Set before the attempt, so the controls are made at most once. It also means that a
        // first win can be offered only if LevelWon has stored its run by this frame.
        m_shareOffered = true;
        OfferShare();
    }
    if (GameObject* note = m_shareNote.get();
        note && engine().shareSaidCount() != m_shareSaidSeen) {
        // A changed count marks a new message, which works even when its text is the same as the
        // last one.
        m_shareSaidSeen = engine().shareSaidCount();
        setText(note, engine().shareSaid());
        note->setActive(true);
    }
    // Watched to its end: the level again, to race the run.
    if (watching && tracker->time > m_run.endTime + kWatchAfter && !engine().isLoadPending()) {
        Log::line("GhostRace: the friend's run was watched to its end; the race begins.");
        engine().loadScene(engine().activeSceneName());
    }
}

// The ghost's cat: the player's eleven parts as they stand in the cat's prefab, dressed as the
// player is dressed, tinted and on their own layer, moved by the cat's own animations.
void GhostRace::BuildView() {
    // The prefab is read and checked before any object is created, so a failure leaves no
    // half-built ghost in the scene.
    std::string text, why;
    const auto path = Engine::assetPath("prefabs", "Player", ".json");
    std::optional<nlohmann::json> prefab;
    if (path && readFile(*path, text)) prefab = parseJsonText(text, why);
    if (!prefab || !prefab->is_object() || !prefab->contains("children") ||
        !(*prefab)["children"].is_array()) {
        Log::line("GhostRace: the cat's prefab cannot be read; the ghost is not shown.");
        racing = false;
        return;
    }
    GameObject* view = engine().createObject(kGhostName);
    m_view = view;
    for (const auto& part : (*prefab)["children"]) {
        if (!part.is_object() || !part.contains("components") || !part["components"].is_array())
            continue;
        // Parts without a sprite renderer are passed over, as they would draw nothing. Where a
        // part lists more than one, the last is taken.
        const nlohmann::json* sprite = nullptr;
        for (const auto& c : part["components"])
            if (c.is_object() && c.value("type", "") == "SpriteRenderer") sprite = &c;
        if (!sprite) continue;
        const std::string name = part.value("name", "");
        GameObject* piece = engine().createObject(name, view);
        if (part.contains("position") && part["position"].is_array() &&
            part["position"].size() >= 2) {
            // Two coordinates are enough; a missing third one, or a value that is not a number,
            // counts as 0.
            const auto& p = part["position"];
            piece->setLocalPosition({jsonFloat(p[0]).value_or(0), jsonFloat(p[1]).value_or(0),
                                     p.size() > 2 ? jsonFloat(p[2]).value_or(0) : 0.0f});
        }
        auto* r = piece->addComponent<SpriteRenderer>();
        const nlohmann::json fields = sprite->value("fields", nlohmann::json::object());
        r->sprite = fields.value("sprite", "");
        // The prefab's order is kept so that the parts overlap as they do on the cat, while the
        // shared layer and tint set the ghost apart from it.
        r->sortingOrder = fields.value("sortingOrder", 0);
        r->sortingLayer = "Ghost";
        r->color = kTint;
        // Dressed as the player's cat is now.
        if (GameObject* own = player->object().findChild(name))
            if (const SpriteRenderer* from = own->getComponent<SpriteRenderer>())
                r->sprite = from->sprite;
        // The head pieces are remembered by index, so that ShowPose can switch between them
        // without searching by name.
        for (int i = 0; i < 3; ++i)
            if (name == kHeadNames[i]) m_heads[i] = piece;
    }
    auto* animator = view->addComponent<Animator>();
    animator->controller = "cat";
    m_viewAnimator = animator;
    // A value chosen to differ from the first pose's flags, so that the first ShowPose applies
    // direction, head, visibility and animation in full.
    m_shownFlags = 0xffff;
}

// Position and rotation are set on each call; everything else follows from the flags and is
// skipped while they stay the same.
void GhostRace::ShowPose(const GhostPose& pose) {
    GameObject* view = m_view.get();
    if (!view) return;
    view->setPosition({pose.x, pose.y, 0});
    view->setRotation(pose.rotation);
    if (pose.flags == m_shownFlags) return;
    m_shownFlags = pose.flags;
    view->setLocalScale({pose.flags & GhostRun::kFacingLeft ? -1.0f : 1.0f, 1.0f});
    // Undoes PoseOf's packing: the mask keeps the head bits and the shift brings them down to 0, 1
    // or 2. One head piece is then active and the others are not.
    const int head = (pose.flags & GhostRun::kHeadMask) >> GhostRun::kHeadShift;
    for (int i = 0; i < 3; ++i)
        if (m_heads[i]) m_heads[i]->setActive(i == head);
    // Hiding switches off the renderers and leaves the objects active, because the active state
    // already says which head is worn. The view also stays in place as the camera's target.
    const bool hidden = pose.flags & GhostRun::kHidden;
    for (auto& child : view->children())
        if (auto* r = child->getComponent<SpriteRenderer>()) r->setEnabled(!hidden);
    if (Animator* a = m_viewAnimator.get())
        for (int i = 0; i < 6; ++i) a->SetBool(kAnimFlags[i], pose.flags & kAnimBits[i]);
}

// An empty text hides the line altogether.
void GhostRace::SetBestText(const std::string& text) {
    setText(bestText, text);
    show(bestText, !text.empty());
}

// The best passed in has to be the one from before this win, or none for a first win. If it
// already included this score, no score could beat it, and the line would never report a new best.
void GhostRace::LevelWon(int score, std::optional<int> best) {
    if (m_level == 0 || !tracker || !player) return;
    // Closes the recording with the cat's pose at the finish and the final time. The pose is read
    // without the cached flags.
    GhostRun run = m_recorder.finish(m_level, m_version, score, tracker->time, PoseOf(*player));

    // The line on the result panel: against the friend's run when racing one, else the best.
    auto against = [&](const char* what, int other) {
        // A score of 120 against a best of 100 gives "Best beaten by 20 (100)"; 90 gives "Best
        // missed by 10 (100)".
        const int d = score - other;
        const std::string of = " (" + std::to_string(other) + ")";
        if (d > 0) return std::string(what) + " beaten by " + std::to_string(d) + of;
        if (d < 0) return std::string(what) + " missed by " + std::to_string(-d) + of;
        return std::string(what) + " equalled" + of;
    };
    if (friendRun)
        SetBestText(against("Friend's run", ghostScore));
    else if (best)
        SetBestText(against("Best", *best));
    else
        SetBestText("");

    // The run is kept when it beats the best, or when no run of this level is kept that could
    // be raced (a save from before ghosts, or a level that changed since).
    SaveStore& store = engine().store();
    const std::string key = keys::levelGhostKey(m_level);
    // The comparison is with the player's own best even when a friend's run was raced. An equal
    // score does not replace a kept run that can still be raced.
    bool keep = !best || score > *best;
    if (!keep) {
        auto old = GhostRun::fromCode(store.getString(key));
        keep = !old || old->level != m_level || old->version != m_version;
    }
    if (!keep) return;
    const auto code = run.toKeptCode();
    // No code means that the run is too long. The store is left as it was, so an earlier kept run
    // survives.
    if (!code) {
        Log::line("GhostRace: the run of level " + std::to_string(m_level) +
                  " is too long to keep as a ghost.");
        return;
    }
    store.setString(key, *code);
    kept = true;
}

namespace {
// Both anchors are set to the same point, so the child hangs from one spot of its parent, with its
// size and offset given outright.
GameObject* PanelChild(Engine& engine, GameObject* parent, const char* name, Vec2 anchor, Vec2 size,
                       Vec2 offset) {
    GameObject* o = engine.createObject(name, parent);
    auto* r = o->addComponent<UiRect>();
    r->anchorMin = r->anchorMax = anchor;
    r->size = size;
    r->offset = offset;
    return o;
}
}  // namespace

// Builds the share button and its note on the panel that holds bestText. It does nothing where
// links cannot be shared or no run of this level is stored. What is offered is the stored run,
// which may come from an earlier play than the one just won.
void GhostRace::OfferShare() {
    if (!engine().canShareLinks() || m_level == 0) return;
    if (engine().store().getString(keys::levelGhostKey(m_level)).empty()) return;
    GameObject* panel = bestText ? bestText->parent() : nullptr;
    if (!panel) return;
    // Below the replay button, where the skip button sits on the other side.
    GameObject* button =
        PanelChild(engine(), panel, "ShareButton", {0.5f, 1}, {200, 56}, {-240, -140});
    auto* image = button->addComponent<Image>();
    image->color = {1, 0.965f, 0.89f, 1};
    image->sprite = "ui/button_normal";
    auto* b = button->addComponent<Button>();
    b->pressedSprite = "ui/button_pressed";
    b->disabledSprite = "ui/button_disabled";
    Callback cb{"", "GhostRace", "ShareRun", {}, {}};
    // The path in the callback is empty, so its target is set directly to this object, which
    // carries the GhostRace that owns ShareRun.
    cb.resolved = &object();
    b->onClick.push_back(cb);
    GameObject* label = PanelChild(engine(), button, "Label", {0.5f, 0.5f}, {200, 56}, {});
    // The label covers the whole button at the same size; it must not take the taps meant for the
    // button beneath it.
    label->getComponent<UiRect>()->raycastTarget = false;
    auto* text = label->addComponent<Text>();
    text->text = "Share run";
    text->fontSize = 26;
    text->color = {0.165f, 0.129f, 0.22f, 1};
    text->bold = true;
    GameObject* note = PanelChild(engine(), panel, "ShareNote", {0.5f, 1}, {270, 32}, {0, -112});
    note->getComponent<UiRect>()->raycastTarget = false;
    auto* said = note->addComponent<Text>();
    said->fontSize = 20;
    said->color = {0.165f, 0.129f, 0.22f, 1};
    // The note starts empty and hidden. onLateFrame fills and shows it when the engine has
    // something new to say about a share.
    note->setActive(false);
    m_shareNote = note;
}

// Reads the code from the store at the moment of the tap, so it shares what is kept now. Without a
// level number there is no key to read, and the code stays empty.
void GhostRace::ShareRun() {
    const std::string code =
        m_level ? engine().store().getString(keys::levelGhostKey(m_level)) : std::string();
    if (!engine().canShareLinks()) {
        Log::line("GhostRace: runs are shared as links on the web only.");
        return;
    }
    if (code.empty()) return;
    Log::line("GhostRace: sharing the best run of level " + std::to_string(m_level) + ".");
    engine().shareLink(code);
}

}  // namespace nl
