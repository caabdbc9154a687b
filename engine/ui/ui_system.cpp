// Pointer routing: each finger (and the mouse, finger 0) to the topmost UI control under it.
#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/app/script.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/systems.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"

namespace nl {
namespace {

// Components that only give a control its looks; a control made of these alone passes its
// pointer events to the control it is part of.
bool onlyLooks(const Component& c) {
    static constexpr std::string_view kLooks[] = {"UiRect", "Canvas",   "Text",
                                                  "Image",  "Animator", "AudioPlayer"};
    return std::find(std::begin(kLooks), std::end(kLooks), c.typeName()) != std::end(kLooks);
}

bool live(const Component& c) { return !c.m_destroyed && c.isActiveAndEnabled(); }

bool isControl(const GameObject& o) {
    if (o.m_destroyed || !o.activeInHierarchy() || isCanvasRoot(o)) return false;
    auto* rect = o.getComponent<UiRect>();
    if (!rect || !rect->raycastTarget || !live(*rect)) return false;
    for (auto& c : o.components())
        if (c.get() != rect && !c->m_destroyed) return true;
    return false;
}

bool handlesPointers(const GameObject& o) {
    for (auto& c : o.components())
        if (!c->m_destroyed && !onlyLooks(*c)) return true;
    return false;
}

// Children draw over their parent and later siblings over earlier ones, so the search walks
// the tree back to front.
GameObject* topmostIn(GameObject& o, Vec2 point) {
    if (o.m_destroyed || !o.activeInHierarchy()) return nullptr;
    const auto& children = o.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (!isOwnLayer(**it))  // searched at its own place among the layers
            if (auto* hit = topmostIn(**it, point)) return hit;
    if (isControl(o) && o.getComponent<UiRect>()->screenRect().contains(point)) return &o;
    return nullptr;
}

// Calls a pointer hook on every live component of the object. The list is copied first: a hook
// may add components, and components are only freed at the frame's end.
void send(GameObject* o, void (Component::*hook)(const PointerEvent&), const PointerEvent& e) {
    if (!o || o->m_destroyed || !o->activeInHierarchy()) return;
    std::vector<Component*> list;
    for (auto& c : o->components()) list.push_back(c.get());
    for (Component* c : list)
        if (live(*c)) (c->*hook)(e);
}

std::optional<Vec2> locateControl(Engine& engine, const std::string& path) {
    GameObject* o = engine.find(path);
    if (!o) return std::nullopt;
    auto* rect = o->getComponent<UiRect>();
    if (!rect || !rect->isActiveAndEnabled()) return std::nullopt;
    return rect->screenRect().centre();
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : m_engine(engine) { setControlLocator(&locateControl); }

GameObject* UiSystem::hitAt(Vec2 point) const {
    // The layers top first: the highest sortOrder, and between equals the later one.
    std::vector<GameObject*> layers = uiLayers(m_engine);
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if (auto* hit = topmostIn(**it, point)) return hit;
    return nullptr;
}

GameObject* UiSystem::controlAt(Vec2 point) const {
    GameObject* hit = hitAt(point);
    if (!hit || handlesPointers(*hit)) return hit;
    for (GameObject* up = hit->parent(); up && !isCanvasRoot(*up); up = up->parent())
        if (up->getComponent<UiRect>() && handlesPointers(*up)) return up;
    return hit;
}

void UiSystem::showTurnPrompt(bool shown) {
    GameObject* prompt = m_prompt.get();
    if (!prompt) {
        if (!shown) return;
        prompt = m_engine.createObject(kTurnPrompt);
        m_prompt = prompt;
        m_engine.keepAcrossLoads(prompt);
        prompt->addComponent<Canvas>()->sortOrder = kTurnPromptOrder;
        GameObject* panel = m_engine.createObject("Panel", prompt);
        auto* rect = panel->addComponent<UiRect>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->size = {0, 0};
        panel->addComponent<Image>()->color = {0.1f, 0.09f, 0.16f, 1};
        GameObject* message = m_engine.createObject("Message", panel);
        auto* mrect = message->addComponent<UiRect>();
        mrect->anchorMin = {0, 0.5f};
        mrect->anchorMax = {1, 0.5f};
        mrect->size = {-160, 600};
        mrect->raycastTarget = false;
        auto* text = message->addComponent<Text>();
        text->text = "Turn your phone\non its side to play\n\nThe game waits, paused.";
        text->fontSize = 84;
        text->bold = true;
    }
    if (prompt->activeSelf() != shown) prompt->setActive(shown);
}

void UiSystem::showSaveNotice() {
    if (m_saveNoticeDone) return;
    const float now = m_engine.time().unscaledTime;
    if (GameObject* notice = m_saveNotice.get()) {
        if (now < m_saveNoticeUntil) return;
        notice->setActive(false);
        m_saveNoticeDone = true;
        return;
    }
    const SaveStore& store = m_engine.store();
    if (!store.cannotSave()) return;
    GameObject* notice = m_engine.createObject(kSaveNotice);
    m_saveNotice = notice;
    m_saveNoticeUntil = now + kSaveNoticeSeconds;
    m_engine.keepAcrossLoads(notice);
    notice->addComponent<Canvas>()->sortOrder = kTurnPromptOrder - 1;
    GameObject* panel = m_engine.createObject("Panel", notice);
    auto* rect = panel->addComponent<UiRect>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 0};
    rect->pivot = {0.5f, 0};
    rect->size = {0, 64};
    rect->raycastTarget = false;
    panel->addComponent<Image>()->color = {0.55f, 0.1f, 0.1f, 0.92f};
    GameObject* message = m_engine.createObject("Message", panel);
    auto* mrect = message->addComponent<UiRect>();
    mrect->anchorMin = {0, 0};
    mrect->anchorMax = {1, 1};
    mrect->size = {-40, 0};
    mrect->raycastTarget = false;
    auto* text = message->addComponent<Text>();
    text->text = store.cannotSaveWords();
    text->fontSize = 34;
    text->bold = true;
}

void UiSystem::input() {
    showTurnPrompt(isUpright(m_engine));
    showSaveNotice();
    // A copy: a hook may feed the input (a test, a script) while the events are walked.
    std::vector<PointerInput> events = m_engine.input().pointerEvents();
    for (const PointerInput& e : events) route(e);
}

void UiSystem::route(const PointerInput& event) {
    FingerState& f = m_fingers[event.finger];
    // A release is taken where the finger last was: scripted releases carry no position.
    if (event.type != PointerInput::Type::Release) f.position = event.position;
    PointerEvent e{event.finger, f.position};

    auto hoverTo = [&](GameObject* target) {
        GameObject* old = f.hovered.get();
        if (old == target) return;
        f.hovered = target;
        send(old, &Component::onHoverExit, e);
        send(target, &Component::onHoverEnter, e);
    };

    switch (event.type) {
        case PointerInput::Type::Press: {
            // A second press without a release in between (a lost event): end the first one.
            if (GameObject* held = f.pressed.get()) {
                f.pressed = nullptr;
                send(held, &Component::onRelease, e);
            }
            GameObject* target = controlAt(f.position);
            hoverTo(target);
            f.pressed = target;
            send(target, &Component::onPress, e);
            break;
        }
        case PointerInput::Type::Move:
            hoverTo(controlAt(f.position));
            break;
        case PointerInput::Type::Release: {
            GameObject* pressed = f.pressed.get();
            f.pressed = nullptr;
            if (pressed) {
                send(pressed, &Component::onRelease, e);
                // Clicked only when the finger comes up over the control it went down on.
                if (!pressed->m_destroyed && pressed->activeInHierarchy() &&
                    controlAt(f.position) == pressed)
                    for (Button* b : pressed->getComponents<Button>())
                        if (live(*b)) b->Click();
            }
            if (event.finger != kMouseFinger) {
                hoverTo(nullptr);
                m_fingers.erase(event.finger);
            }
            break;
        }
    }
}

NL_SYSTEM(UiSystem, 50) { return &engine.addService<UiSystem>(engine); }

}  // namespace nl
