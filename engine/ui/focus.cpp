// The keyboard and gamepad focus of the UI (see focus.hpp).
#include "engine/ui/focus.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.hpp"
#include "engine/core/systems.hpp"
#include "engine/input/input.hpp"

namespace nl {
namespace {

bool live(const Component* c) { return c && !c->m_destroyed && c->isActiveAndEnabled(); }

Button* liveButton(const GameObject& o) {
    for (Button* b : o.getComponents<Button>())
        if (live(b) && b->interactable) return b;
    return nullptr;
}

bool isPanel(const GameObject& o) {
    return live(o.getComponent<Image>()) && !o.getComponent<Button>() && o.getComponent<UiRect>();
}

bool named(const GameObject& o, std::string_view name) { return o.name() == name; }

bool isClose(const GameObject& o) {
    for (std::string_view n : UiFocus::kCloseNames)
        if (named(o, n)) return true;
    return false;
}

// A button that leaves without doing what the window is for; a resume or an OK goes on, and
// makes a fine first focus.
bool leavesWithout(const GameObject& o) {
    return (isClose(o) && !named(o, "ResumeButton") && !named(o, "OK")) ||
           named(o, UiFocus::kStepBackName);
}

struct Scope {
    std::vector<GameObject*> buttons;
    GameObject* window = nullptr;  // the top window, or the layer itself
};

struct Walk {
    const UiSystem& ui;
    Rect screen;
    struct Found {
        GameObject* button;
        GameObject* panel;  // outermost panel it sits in, or null
        int order;
    };
    std::vector<Found> found;
    std::vector<std::pair<GameObject*, int>> panels;
    int order = 0;

    void visit(GameObject& o, GameObject* panel, bool root) {
        if (o.m_destroyed || !o.activeInHierarchy()) return;
        const int at = order++;
        if (!root && !panel && isPanel(o)) {
            panel = &o;
            panels.push_back({&o, at});
        }
        if (!root && liveButton(o)) {
            const UiRect* rect = o.getComponent<UiRect>();
            if (live(rect) && rect->raycastTarget) {
                const Vec2 c = rect->screenRect().centre();
                // On the screen and not covered: a tap on its centre would press it.
                if (screen.contains(c) && ui.controlAt(c) == &o) found.push_back({&o, panel, at});
            }
        }
        for (auto& child : o.children())
            if (!isOwnLayer(*child)) visit(*child, panel, false);
    }

    // A button with buttons inside it is a surface that takes a tap anywhere on it (a hint
    // window); the focus goes to the buttons inside.
    void dropSurfaces() {
        std::erase_if(found, [&](const Found& outer) {
            for (const Found& inner : found)
                for (GameObject* up = inner.button->parent(); up; up = up->parent())
                    if (up == outer.button) return true;
            return false;
        });
    }
};

Scope findScope(Engine& engine) {
    Scope out;
    const UiSystem* ui = engine.service<UiSystem>();
    if (!ui) return out;
    const Vec2 canvas = canvasSize(engine);
    std::vector<GameObject*> layers = uiLayers(engine);
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        Walk walk{*ui, {0, 0, canvas.x, canvas.y}, {}, {}, 0};
        walk.visit(**it, nullptr, true);
        walk.dropSurfaces();
        if (walk.found.empty()) continue;
        // The top window: the last-drawn panel that holds a button in reach.
        GameObject* top = nullptr;
        int topOrder = -1;
        for (auto& f : walk.found)
            if (f.panel)
                for (auto& [p, at] : walk.panels)
                    if (p == f.panel && at > topOrder) top = p, topOrder = at;
        for (auto& f : walk.found)
            if (!top || f.panel == top || (!f.panel && f.order > topOrder))
                out.buttons.push_back(f.button);
        out.window = top ? top : *it;
        return out;
    }
    return out;
}

constexpr float kCone = 2.0f;  // a button counts as ahead up to this far aside per step ahead

Vec2 centreOf(const GameObject* o) {
    const UiRect* r = o ? o->getComponent<UiRect>() : nullptr;
    return r ? r->screenRect().centre() : Vec2{};
}

}  // namespace

UiFocus::UiFocus(Engine& engine) : m_engine(engine) {}

bool UiFocus::standsAside() const { return m_engine.time().frameCount - m_gameKeysFrame <= 1; }

std::vector<GameObject*> UiFocus::scope() const { return findScope(m_engine).buttons; }

void UiFocus::focus(GameObject* control) {
    m_focused = control;
    m_wasShown = m_shown = control != nullptr;
}

GameObject* UiFocus::defaultIn(const std::vector<GameObject*>& scope) const {
    // Carrying on is what a player most often wants; otherwise the first button that is not a
    // way out, so a stray confirm never closes what just opened.
    for (GameObject* b : scope)
        if (b->name().rfind("Next", 0) == 0) return b;
    for (GameObject* b : scope)
        if (!leavesWithout(*b)) return b;
    return scope.empty() ? nullptr : scope.front();
}

GameObject* UiFocus::nearest(GameObject* from, Move move, const std::vector<GameObject*>& scope) {
    const Vec2 at = centreOf(from);
    const Vec2 dir = move == Move::Up     ? Vec2{0, -1}
                     : move == Move::Down ? Vec2{0, 1}
                     : move == Move::Left ? Vec2{-1, 0}
                                          : Vec2{1, 0};
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (GameObject* b : scope) {
        if (b == from) continue;
        const Vec2 c = centreOf(b);
        const float dx = c.x - at.x, dy = c.y - at.y;
        const float ahead = dx * dir.x + dy * dir.y;
        const float aside = std::fabs(dx * dir.y - dy * dir.x);
        // Behind, beside, or so far aside that the player would not call it that way.
        if (ahead < 1.0f || aside > kCone * ahead) continue;
        const float score = ahead + 2 * aside;
        if (score < bestScore) best = b, bestScore = score;
    }
    return best;
}

GameObject* UiFocus::wayOut(const std::vector<GameObject*>& scope) {
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
        if (isClose(**it)) return *it;
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
        if (named(**it, kStepBackName)) return *it;
    return nullptr;
}

// Keeps the focus inside the scope as windows open and close.
void UiFocus::settle() {
    m_settledVersion = m_engine.treeVersion();
    m_sinceSettled = 0;
    const Scope s = findScope(m_engine);
    if (s.window != m_window.get()) {
        m_window = s.window;
        m_arrived = m_engine.time().unscaledTime;
        m_focused = defaultIn(s.buttons);
        return;
    }
    GameObject* f = m_focused.get();
    if (!f || std::find(s.buttons.begin(), s.buttons.end(), f) == s.buttons.end())
        m_focused = defaultIn(s.buttons);
}

bool UiFocus::step(Move move) {
    settle();
    if (!m_wasShown) return m_focused.get() != nullptr;  // the first move only shows the ring
    GameObject* to = nearest(m_focused.get(), move, scope());
    if (to) m_focused = to;
    return to != nullptr;
}

bool UiFocus::confirm() {
    settle();
    GameObject* f = m_focused.get();
    if (!m_wasShown) return f != nullptr;
    if (!f || m_engine.time().unscaledTime - m_arrived < kArrivalGuard) return false;
    if (Button* b = liveButton(*f)) b->Click();
    return true;
}

bool UiFocus::back() {
    settle();
    GameObject* out = wayOut(findScope(m_engine).buttons);
    if (!out) return false;
    if (Button* b = liveButton(*out)) b->Click();
    return true;
}

void UiFocus::input() {
    Input& in = m_engine.input();
    // After a pointer press the ring was hidden: the key that brings it back only shows it.
    m_wasShown = m_shown && !standsAside();
    m_shown = in.steeredLast();
    if (standsAside()) return;
    struct MoveKey {
        Key key;
        PadButton pad;
        Move move;
    };
    static constexpr MoveKey kMoves[] = {{Key::Up, PadButton::Up, Move::Up},
                                         {Key::Down, PadButton::Down, Move::Down},
                                         {Key::Left, PadButton::Left, Move::Left},
                                         {Key::Right, PadButton::Right, Move::Right}};
    for (const MoveKey& m : kMoves)
        // A move the focus has no use for goes on to the game (a hint closes on Up).
        if ((in.pressed(m.key) || in.pressed(m.pad)) && step(m.move)) {
            in.consume(m.key);
            in.consume(m.pad);
        }
    if (in.pressed(Key::Enter) || in.pressed(Key::Space) || in.pressed(PadButton::A)) {
        if (confirm()) {
            in.consume(Key::Enter);
            in.consume(Key::Space);
            in.consume(PadButton::A);
        }
    }
    if (in.pressed(Key::Escape) || in.pressed(PadButton::B) || in.pressed(PadButton::Back)) {
        if (back()) {
            in.consume(Key::Escape);
            in.consume(PadButton::B);
            in.consume(PadButton::Back);
        }
    }
}

void UiFocus::lateFrame() {
    // Only while the ring is up: players who tap never pay for the search. Windows open and
    // close by objects shown and hidden, so the search runs when the tree changed; now and then
    // besides, for a button that slid into reach or became pressable meanwhile.
    if (!m_shown || standsAside()) return;
    const uint64_t version = m_engine.treeVersion();
    if (version == m_settledVersion && ++m_sinceSettled < kResettleFrames) return;
    settle();
}

void UiFocus::sceneLoaded() {
    m_focused = nullptr;
    m_window = nullptr;
}

std::optional<Rect> UiFocus::ring() const {
    if (!m_shown || standsAside()) return std::nullopt;
    GameObject* f = m_focused.get();
    if (!f || f->m_destroyed || !f->activeInHierarchy()) return std::nullopt;
    const UiRect* r = f->getComponent<UiRect>();
    if (!r) return std::nullopt;
    return r->screenRect();
}

NL_SYSTEM(UiFocus, 55) { return &engine.addService<UiFocus>(engine); }

}  // namespace nl
