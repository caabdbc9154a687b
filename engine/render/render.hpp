#pragma once
// Sprites, sorting layers, the camera and the animator.
//
// Sprites are named as in assets/sprites/sprites.json ("cat/Beta/Head", "tiles/world1/ground").
// Sorting layers draw back to front in the order of kSortingLayers; within a layer by
// sortingOrder, then by creation order. The layer "Hidden" is never drawn.
//
// Two sprites are always there without the manifest: "builtin/square" (one world unit, white)
// and "builtin/circle" (one unit across, white); colour them with SpriteRenderer.color.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"

struct SDL_Window;
namespace nl {
class Image;
}
struct SDL_Renderer;
struct SDL_FRect;

namespace nl {

// "Ghost" holds a replayed run's cat, drawn just behind the player's own.
inline const std::vector<std::string> kSortingLayers = {
    "Background", "Default", "Platforms",  "Objects", "Traps",
    "Ghost",      "Player",  "Foreground", "Effects", "Hidden"};
// The layer's place in the drawing order, or -1 for "Hidden" and unknown names (not drawn).
int sortingLayerIndex(const std::string& layer);

class SpriteRenderer : public Component {
  public:
    std::string sprite;  // manifest name; empty draws nothing
    Color color;         // multiplies the sprite
    std::string sortingLayer = "Default";
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    Vec2 size;           // world units; 0 = the sprite's own size
    bool tiled = false;  // repeat the sprite over `size` instead of stretching

    ~SpriteRenderer() override;
    void onCreate() override;
    // Creation order among live sprites (ties within a layer and order draw oldest first).
    unsigned long long serial() const { return m_serial; }

    unsigned long long m_serial = 0;
};

// Sprites of an engine in the order they are drawn: shown objects, enabled renderers, a named
// sprite, a drawn layer; back to front.
std::vector<SpriteRenderer*> spriteDrawOrder(const Engine& engine);

// Follows a target inside level bounds. The first active Camera draws the world.
class Camera : public Component {
  public:
    float viewHeight = 11.25f;  // world units shown top to bottom
    Ref<GameObject> target;     // followed when set
    Vec2 followOffset{0, 1.5f};
    float followSpeed = 6.0f;  // 1/s; 0 = snap
    // However fast the target moves, the glide never lets it come nearer an edge of the view
    // than this (world units), so a thrown or falling target stays in sight.
    Vec2 keepInView{1.5f, 1.5f};
    bool useBounds = false;
    Vec2 boundsMin{-1000, -1000};  // world rectangle the view stays inside
    Vec2 boundsMax{1000, 1000};
    Color background{0.45f, 0.7f, 0.95f, 1};
    std::string backgroundSprite;  // drawn behind everything, fixed to the view
    // Layers drawn over the background, back to front, standing on the bottom of the view at
    // the background sprite's scale and repeated side by side. A layer moves with the camera by
    // its parallax factor: 0 stays fixed to the view, 1 moves with the world, between lies the
    // distance.
    std::vector<std::string> backgroundLayers;
    std::vector<float> backgroundParallax;

    ~Camera() override;
    void onCreate() override;
    void onLateFrame() override;
    // World point to logical screen point (origin top left, y down) and back. The world view
    // fills the canvas (canvasSize in ui.hpp), so the whole window shows world.
    Vec2 worldToScreen(Vec2 world) const;
    Vec2 screenToWorld(Vec2 screen) const;
    // World units across and up the view: viewHeight high on a 16:9 screen, as much more
    // world beside it or above it as a wider or narrower screen has room for.
    Vec2 viewSize() const;
    // Moves straight to the target (with its offset) and into the bounds.
    void snapToTarget();
    // A view centre moved into the bounds (centred on them when the view is larger).
    Vec2 clampToBounds(Vec2 centre) const;

    bool m_placed = false;  // the first late frame snaps instead of gliding in from afar
};

// The camera that draws the world of an engine: the first shown, enabled one, or null.
Camera* activeCamera(const Engine& engine);

// State machine on named bool parameters. Controllers live in
// assets/animations/<controller>.json; each state shows sprite frames on this object's
// SpriteRenderer (or UI Image) and may move or turn child parts. The format:
//
//   {"parameters": {"isRunning": false},          names and starting values
//    "initial": "Idle",
//    "states": {"Idle": {"frames": ["cat/idle0", "cat/idle1"], "fps": 8, "loop": true,
//                        "length": 1.0,            optional; else from frames and keys
//                        "parts": {"LeftLeg": {"rotation": [[0, 0], [0.25, 20], [0.5, 0]],
//                                              "position": [[0, 0, 0], [0.5, 0, 0.1]],
//                                              "scale": [[0, 1, 1], [0.5, 1.1, 0.9]]}},
//                        "events": [{"time": 0.4, "component": "Player", "method": "Respawn",
//                                    "target": "", "arg": "..."}]}},
//    "transitions": [{"from": "Any", "to": "Dead", "when": {"isDead": true}},
//                    {"from": ["Run", "Idle"], "to": "Jump", "when": {"isJumping": true}},
//                    {"from": "Land", "to": "Idle", "afterEnd": true}]}
//
// Each frame the transitions are tried in file order and the first that matches is taken (at
// most one a frame); one that leads to the current state is passed over, so "Any" never
// restarts a state. Part keys are offsets from the part's own pose (degrees, units, factors),
// interpolated linearly; a looping state repeats over its length. Time runs with game time
// times `speed`, so animations stand still at time scale 0.
class Animator : public Component {
  public:
    std::string controller;
    float speed = 1.0f;

    ~Animator() override;
    void SetBool(std::string_view parameter, bool value);
    bool GetBool(std::string_view parameter) const;
    // For UI callbacks, which pass one argument: the parameter to set.
    void SetTrue(const std::string& parameter) { SetBool(parameter, true); }
    void SetFalse(const std::string& parameter) { SetBool(parameter, false); }
    // Goes up whenever a parameter is made or changes value: whoever reads parameters every
    // frame can keep what it read while this stands still.
    uint64_t parametersVersion() const { return m_paramsVersion; }
    const std::string& currentState() const { return m_state; }
    bool isInState(const std::string& state) const { return m_state == state; }
    // Stops advancing frames (the state machine still follows its parameters).
    void setPlaying(bool playing) { m_playing = playing; }
    // Seconds spent in the current state (animation time, scaled by `speed`).
    float stateTime() const { return m_stateTime; }

    void onCreate() override;
    void onFrame() override;

    std::map<std::string, bool, std::less<>> m_params;  // found by any text, made from none
    std::string m_state;
    float m_stateTime = 0;
    bool m_playing = true;
    struct Controller;
    std::shared_ptr<const Controller> m_controller;
    std::string m_loaded;  // the controller name m_controller was loaded for
    struct PartBinding;
    std::vector<std::unique_ptr<PartBinding>> m_parts;

  private:
    void enter(const std::string& state);
    void applyPose();
    PartBinding* bind(const std::string& path);
    const void* lookUpState();  // the controller's state named m_state, or null

    // Worked out once and kept while they hold, so a frame in which nothing changed costs
    // little: the state looked up by name, its parts' bindings, the picture's renderer, and
    // whether the transitions were already found not to match these parameters in this state.
    const void* m_current = nullptr;
    std::string m_currentName;  // the name m_current was looked up for
    std::vector<PartBinding*> m_currentParts;
    Ref<SpriteRenderer> m_spriteRenderer;
    Ref<Image> m_image;
    // Components set and read the same few parameters every step, mostly by the same literal:
    // the entry found last for a text at that address is kept in a slot picked by the address
    // and tried first (the name compared too, so any text is safe), before the map is searched.
    // Remembering an entry changes nothing a caller can see, so reads remember too.
    using ParamEntry = std::map<std::string, bool, std::less<>>::iterator;
    struct ParamHint {
        const char* text = nullptr;
        ParamEntry entry;
    };
    mutable std::array<ParamHint, 32> m_paramHints{};
    ParamEntry findParam(std::string_view parameter) const;
    uint64_t m_paramsVersion = 1;
    uint64_t m_checkedVersion = 0;
    std::string m_checkedState;
    bool m_checkedEnded = false;
};

// Sets one animator parameter once after a number of frames: a cue for demo scenes and
// picture checks, where no game logic drives the animator.
class AnimatorCue : public Component {
  public:
    Ref<Animator> animator;  // empty: the Animator on this object
    std::string parameter;
    bool value = true;
    int frames = 30;  // frames after this component's first frame

    void onFrame() override;

    int m_frame = 0;
    bool m_done = false;
};

// The renderer system: draws the world and the UI each frame (window app only). Without a
// window (headless, tests) it draws nothing and the screen is what setScreenSize gave.
class Renderer : public System {
  public:
    static constexpr int kLogicalWidth = 1280;
    static constexpr int kLogicalHeight = 720;

    struct WindowConfig {
        std::string title = "Nine Lives";
        int width = kLogicalWidth;
        int height = kLogicalHeight;
        bool resizable = true;
        bool vsync = true;
        bool software = false;  // SDL's software renderer (benchmarks, machines without a GPU)
        bool hidden = false;
    };
    // What the system opens when it is installed for the window app.
    static WindowConfig& defaultConfig();

    explicit Renderer(Engine& engine);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Opens the window and its SDL renderer; false, with a log line, when that fails.
    bool open(const WindowConfig& config);
    bool isOpen() const { return m_sdl != nullptr; }
    SDL_Window* window() const { return m_window; }
    SDL_Renderer* sdlRenderer() const { return m_sdl; }

    void render() override;
    // Draws the frame without presenting it (render() draws and presents).
    void draw();
    void present();

    // Output size in pixels; the logical canvas (canvasForScreen of the output).
    Vec2 outputSize() const;
    Vec2 canvasSize() const;
    // A point in window coordinates (as SDL's mouse events give them) in canvas units.
    Vec2 windowToCanvas(Vec2 windowPoint) const;
    // Writes a PNG of the next frame drawn (before it is presented).
    void requestScreenshot(const std::string& path) { m_screenshotPath = path; }
    bool screenshotWritten() const { return m_screenshotWritten; }

    struct Assets;

  private:
    void drawWorld();
    void drawBackgroundLayers(const Camera& cam, const SDL_FRect& viewport, float unitPixels);
    void drawUi();
    void writeScreenshot();

    Engine& m_engine;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdl = nullptr;
    bool m_ownsVideo = false;
    std::unique_ptr<Assets> m_assets;
    std::string m_screenshotPath;
    bool m_screenshotWritten = false;
    long long m_drawn = 0;
};

}  // namespace nl
