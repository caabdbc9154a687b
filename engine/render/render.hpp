#pragma once
// Sprites, sorting layers, the camera and the animator.
//
// Sprites are named as in assets/sprites/sprites.json ("cat/Beta/Head", "tiles/world1/ground").
// Sorting layers draw back to front in the order of kSortingLayers; within a layer by
// sortingOrder, then by creation order. The layer "Hidden" is never drawn.
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"

namespace nl {

inline const std::vector<std::string> kSortingLayers = {
    "Background", "Default", "Platforms", "Objects", "Traps", "Player", "Foreground", "Effects", "Hidden"};
// The layer's place in the drawing order, or -1 for "Hidden" and unknown names (not drawn).
int sortingLayerIndex(const std::string& layer);

class SpriteRenderer : public Component {
public:
    std::string sprite;               // manifest name; empty draws nothing
    Color color;                      // multiplies the sprite
    std::string sortingLayer = "Default";
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    Vec2 size;                        // world units; 0 = the sprite's own size
    bool tiled = false;               // repeat the sprite over `size` instead of stretching
};

// Follows a target inside level bounds. The first active Camera draws the world.
class Camera : public Component {
public:
    float viewHeight = 11.25f;       // world units shown top to bottom
    Ref<GameObject> target;          // followed when set
    Vec2 followOffset{0, 1.5f};
    float followSpeed = 6.0f;        // 1/s; 0 = snap
    bool useBounds = false;
    Vec2 boundsMin{-1000, -1000};    // world rectangle the view stays inside
    Vec2 boundsMax{1000, 1000};
    Color background{0.45f, 0.7f, 0.95f, 1};
    std::string backgroundSprite;    // drawn behind everything, fixed to the view

    void onLateFrame() override;
    // World point to logical screen point (origin top left, y down) and back.
    Vec2 worldToScreen(Vec2 world) const;
    Vec2 screenToWorld(Vec2 screen) const;
};

// State machine on named bool parameters. Controllers live in
// assets/animations/<controller>.json; each state shows sprite frames on this object's
// SpriteRenderer (or UI Image) and may move or turn child parts.
class Animator : public Component {
public:
    std::string controller;
    float speed = 1.0f;

    void SetBool(const std::string& parameter, bool value);
    bool GetBool(const std::string& parameter) const;
    const std::string& currentState() const { return m_state; }
    bool isInState(const std::string& state) const { return m_state == state; }
    // Stops advancing frames (the state machine still follows its parameters).
    void setPlaying(bool playing) { m_playing = playing; }

    void onCreate() override;
    void onFrame() override;

    std::map<std::string, bool> m_params;
    std::string m_state;
    float m_stateTime = 0;
    bool m_playing = true;
    struct Controller;
    const Controller* m_controller = nullptr;
};

// The renderer system: draws the world and the UI each frame (window app only).
class Renderer : public System {
public:
    static constexpr int kLogicalWidth = 1280;
    static constexpr int kLogicalHeight = 720;
};

}  // namespace nl
