#pragma once
// The UI layer: rectangles anchored to their parent, texts, images, buttons and pointer routing.
//
// A Canvas is the root of a UI tree and covers the whole screen in logical units (720 high;
// as wide as the window's aspect gives, so anchored controls sit at the screen's edges on any
// aspect). Every UI object has a UiRect. Pointers go to the topmost shown control under them
// (later in the tree = on top; higher Canvas.sortOrder on top), each finger on its own:
// press -> onPress on the control's components, moving over others -> onHoverExit/onHoverEnter,
// release -> onRelease on the pressed control, and a Button's onClick when released over it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/input/input.hpp"

namespace nl {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // logical screen units, origin top left, y down
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 centre() const { return {x + w / 2, y + h / 2}; }
};

// The screen the game is shown on, in pixels. The window app's renderer knows its window and
// answers from it; without a window (headless runs, tests, layout checks) the shape is set here
// (--window WxH), 1280 x 720 unless set.
void setScreenSize(Engine& engine, Vec2 pixels);
Vec2 screenSize(Engine& engine);
// Held upright (taller than wide): the game is made for a phone on its side.
bool isUpright(Engine& engine);

// The size of every canvas in logical units. The layout is made for 1280 x 720; a screen of
// another shape adds room rather than cutting any: wider than 16:9 it is 720 high and wider
// (1600 x 720 at 20:9), narrower it is 1280 wide and taller (1280 x 960 at 4:3). Pointer
// positions arrive in these units.
Vec2 canvasSize(Engine& engine);
// The canvas for a screen of this many pixels.
Vec2 canvasForScreen(Vec2 pixels);
// The part of the canvas that controls keep to. Where the device tells how far its notch,
// rounded corners and home bar reach in from each edge (setScreenInsets), that is kept clear;
// elsewhere wide phones are taken to round their corners and cut a notch into one side, so
// beyond 16:9 a fixed margin keeps the left and right edges clear.
Rect safeArea(Engine& engine);

// How far in from each edge of the screen the device keeps for itself, in screen pixels.
struct ScreenInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenInsets&) const = default;
};
// The device's own insets, from now on the safe area; std::nullopt goes back to the margin.
// Negative or non-finite values count as 0.
void setScreenInsets(Engine& engine, std::optional<ScreenInsets> pixels);

// The root of a UI tree. A canvas inside another is a layer of its own: it and what lies under
// it are drawn, and take pointers, at its own sortOrder instead of in the outer tree's order, so
// a window stays above whatever the outer tree lays out after it. It keeps its place in the
// layout and, with an Image or a Button, takes taps like any panel.
class Canvas : public Component {
  public:
    int sortOrder = 0;
};

// The UI layers, bottom first: every shown canvas, by sortOrder (tree order between equals).
std::vector<GameObject*> uiLayers(Engine& engine);
// A canvas inside another: the outer tree's walk leaves it out.
bool isOwnLayer(const GameObject& o);
// The root of a UI tree (never a control itself): a canvas that is not inside another.
bool isCanvasRoot(const GameObject& o);

class UiRect : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent rectangle, (0, 0) top left
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset;                // from the anchor point to the pivot, logical units
    Vec2 size{100, 100};        // added to the anchored span
    bool raycastTarget = true;  // takes pointers (with a Button, Image or pointer hooks)
    // Anchored within the screen's safe area (safeArea() above) instead of its parent: for what
    // sits along the screen's edges (touch buttons, bars, badges), clear of notches and rounded
    // corners. Full-screen panels and backdrops leave it off and cover the whole screen.
    bool safeArea = false;

    // Where this rectangle sits on the screen: anchored within the nearest ancestor's UiRect,
    // or within the whole canvas when there is none (or when this object is the Canvas), or
    // within the safe area when it asks for that.
    Rect screenRect() const;
    // The same placement inside a given parent rectangle.
    Rect rectIn(const Rect& parent) const;
};

enum class TextAlign { Left, Center, Right };

class Text : public Component {
  public:
    std::string text;
    int fontSize = 32;
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
    bool bold = false;
    Color outline{0, 0, 0, 0};  // an edge drawn round the letters when its alpha is above 0
};

// Sets the words of `t`, or of the Text on `o`, where there is one: a link the scene left empty,
// or a part a prefab does not have, is passed over.
inline void setText(Text* t, const std::string& words) {
    if (t) t->text = words;
}
inline void setText(GameObject* o, const std::string& words) {
    setText(o ? o->getComponent<Text>() : nullptr, words);
}

enum class FillMethod { None, Horizontal, Vertical, Radial };

class Image : public Component {
  public:
    std::string sprite;  // empty: a plain rectangle in `color`
    Color color;
    float fillAmount = 1.0f;  // 0..1 of the image shown, by fillMethod
    FillMethod fillMethod = FillMethod::None;
    bool preserveAspect = false;  // the whole sprite, shrunk to fit inside the rectangle
    bool cover = false;           // the sprite fills the rectangle, cropped rather than stretched
    std::string sortingLayer;     // "Hidden" hides it like a sprite
};

class Button : public Component {
  public:
    bool interactable = true;
    std::vector<Callback> onClick;
    std::string pressedSprite;  // optional looks; the Image's colour darkens otherwise
    std::string disabledSprite;
    bool isPressed() const { return m_pressedBy >= 0; }

    void onPress(const PointerEvent& e) override;
    void onRelease(const PointerEvent& e) override;
    void onDisable() override;
    // Calls every onClick callback (only while interactable). The UI calls it when a press
    // is released over the button; scenes and scripts may call it too.
    void Click();

    int m_pressedBy = -1;
};

// Routes this frame's pointer events to UI controls (every app; headless too).
//
// A control is a shown object with an enabled UiRect that is a raycastTarget and at least one
// other component (Image, Text, Button, a game's pointer listener...), inside a shown Canvas;
// the Canvas object itself never is one. The hit is the topmost control under the point. The
// events go to the hit object, or, when it only has looks (UiRect, Text, Image, Animator,
// AudioPlayer), to its nearest ancestor below the Canvas that has anything else (a Button, a
// listener), so a label or an icon on a button presses the button.
//
// Per finger: press -> hover moves to the control under it, then onPress; move -> onHoverExit
// on the old control, onHoverEnter on the new one (also without a press: the mouse hovers);
// release -> onRelease on the control that was pressed, then Button::Click on its buttons if
// the finger is still over it. A lifted touch (any finger but 0) also leaves its control
// (onHoverExit); finger 0 is the mouse too and keeps hovering where it is.
class UiSystem : public System {
  public:
    static constexpr int kMouseFinger = 0;

    // Also installs the locator that scripted taps use to find a control's centre.
    explicit UiSystem(Engine& engine);
    void input() override;
    // The control under a logical point that pointer events go to, or null.
    GameObject* controlAt(Vec2 point) const;
    // The topmost control under the point, before passing to an ancestor.
    GameObject* hitAt(Vec2 point) const;
    // Routes one pointer event now (input() does this for each of the frame's events).
    void route(const PointerInput& event);

    // The screen that covers everything while the screen is upright: the game is played on
    // its side, and says so rather than squeezing its layout. It takes every tap; the apps
    // pause the game meanwhile. A kept object, made the first time it is needed.
    static constexpr const char* kTurnPrompt = "TurnPhonePrompt";
    static constexpr int kTurnPromptOrder = 1000000;  // above every scene's canvases

    // A banner across the top of the screen that tells the player, once a run, for a few
    // seconds, that progress is not being saved (the store's words say why). It takes no taps.
    static constexpr const char* kSaveNotice = "SaveNotice";
    static constexpr float kSaveNoticeSeconds = 8;  // unscaled: a pause does not keep it up

  private:
    void showTurnPrompt(bool shown);
    void showSaveNotice();

    Engine& m_engine;
    struct FingerState {
        Ref<GameObject> pressed;
        Ref<GameObject> hovered;
        Vec2 position;
    };
    std::map<int, FingerState> m_fingers;
    Ref<GameObject> m_prompt;
    Ref<GameObject> m_saveNotice;
    bool m_saveNoticeDone = false;
    float m_saveNoticeUntil = 0;
};

}  // namespace nl
