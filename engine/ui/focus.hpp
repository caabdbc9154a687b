#pragma once
// Steering the UI by keyboard and gamepad: a focus that the arrows or the d-pad move between the
// buttons a finger could press now, drawn as a ring round the focused one; Enter, Space or the
// pad's A press it; Escape, the pad's B or Back press the top window's way out.
//
// Which buttons: those of the topmost UI layer that has any, shown, interactable, on the screen
// and not covered (a tap on their centre would reach them). Of these, the topmost window's: a
// window is the outermost panel (an object with an Image that is not itself a button) that a
// button sits in; the one drawn last is on top, and its buttons are the focus's, together with
// loose buttons drawn over it (a screen's home button beside its panel). So a window that opens
// takes the focus, and one that closes gives it back, with no code for either.
//
// The way out of a window is found by name: the last-drawn button in reach named one of
// kCloseNames, else one named kStepBackName. Windows name their close buttons so.
//
// The ring shows while the player steers by keys or pad; a pointer press hides it, and then the
// first move or confirm only shows it again. A level being played takes the arrows and Space for
// the cat: the game says so each frame (gameTakesKeys) and the focus stands aside.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

class UiFocus : public System {
  public:
    // A question's "no" is its way out too: Escape on "Quit Nine Lives?" answers no.
    static constexpr std::string_view kCloseNames[] = {"Close",        "CloseButton",  "Cancel",
                                                       "CancelButton", "Back",         "BackButton",
                                                       "NoButton",     "ResumeButton", "OK"};
    static constexpr std::string_view kStepBackName = "HomeButton";
    // A window that just opened takes no confirm for this long (unscaled seconds), so a jump key
    // still being hammered as a level ends does not press the result panel's first button.
    static constexpr double kArrivalGuard = 0.25;

    explicit UiFocus(Engine& engine);
    void input() override;
    void lateFrame() override;
    void sceneLoaded() override;

    enum class Move { Up, Down, Left, Right };
    // The game reads the arrows and Space itself this frame (a level in play): next frame the
    // focus takes no keys and its ring is hidden.
    void gameTakesKeys() { m_gameKeysFrame = m_engine.time().frameCount; }
    bool standsAside() const;

    GameObject* focused() const { return m_focused.get(); }
    // Puts the focus on a control (tests, windows that choose their first control).
    void focus(GameObject* control);
    // Where the ring is drawn, when it is shown.
    std::optional<Rect> ring() const;
    // The buttons the focus can reach now, in drawing order.
    std::vector<GameObject*> scope() const;
    // The button the focus goes to when a scope first gets it.
    GameObject* defaultIn(const std::vector<GameObject*>& scope) const;
    // The button a move from `from` lands on: the nearest ahead in that direction, counting a
    // sideways step twice as far as a step ahead; null when none lies ahead (a button more
    // than twice as far aside as ahead is not ahead).
    static GameObject* nearest(GameObject* from, Move move, const std::vector<GameObject*>& scope);
    // The top window's way out in this scope (see above), or null.
    static GameObject* wayOut(const std::vector<GameObject*>& scope);

    // Acting on the focus, as the keys and the pad do.
    // Each says whether it used the key (a key it had no use for goes on to the game).
    bool step(Move move);
    bool confirm();
    bool back();

  private:
    void settle();

    Engine& m_engine;
    Ref<GameObject> m_focused;
    Ref<GameObject> m_window;  // the scope's window when the focus last settled
    double m_arrived = -1;     // unscaled time the current scope came
    long long m_gameKeysFrame = -10;
    uint64_t m_settledVersion = 0;  // the scene tree as the last search saw it
    int m_sinceSettled = 0;         // frames since
    static constexpr int kResettleFrames = 20;
    bool m_shown = true;  // keys come first until a pointer is used
    bool m_wasShown = true;
};

}  // namespace nl
