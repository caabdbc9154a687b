/*
 * Implements a node of the scene tree, which owns its child nodes and its components. World
 * position, rotation and scale are not stored but worked out on request by walking up the parents,
 * while the shown state and the watcher counts are kept in each node and updated as the tree
 * changes. Setters write the field first and then tell the engine, which bumps a version counter
 * or lists the object as changed. Destroying takes two steps: a mark is set first, and a later
 * pass moves out or frees what is marked.
 */
#include "engine/core/game_object.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace nl {

GameObject::GameObject(Engine& engine, std::string name)
    : m_engine(&engine), m_life(std::make_shared<char>(0)), m_name(std::move(name)) {}

// The engine's changed list holds plain pointers, so an object still on it has to leave before its
// memory goes.
GameObject::~GameObject() {
    if (m_changeNoted) m_engine->forgetChanged(this);
}

// Adds to this object and every one above it, so touch() can tell from one number whether anything
// below is watched. The counts are unsigned: a delta of -1 wraps round and so subtracts one, which
// needs an earlier watch() to match each unwatch().
void GameObject::countWatch(int delta) {
    m_watched += delta;
    for (GameObject* p = this; p; p = p->m_parent) p->m_watchedBelow += delta;
}

// The flag keeps an object on the list at most once, however often it moves before the list is
// taken.
void GameObject::noteChanged() {
    if (m_changeNoted) return;
    m_changeNoted = true;
    m_engine->noteChanged(this);
}

void GameObject::setName(std::string name) {
    m_name = std::move(name);
    m_engine->treeChanged();
}

void GameObject::setLayer(int layer) {
    if (layer == m_layer) return;
    m_layer = layer;
    m_engine->layerChanged();
}

void GameObject::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    m_engine->treeChanged();
    refreshActive(m_parent ? m_parent->m_activeInHierarchy : true);
}

// An object is shown only when it and everything above it are active: switching on a child of a
// hidden parent leaves it hidden. The new flag is stored before the engine hears of it, and the
// walk goes on below even where nothing changed here.
void GameObject::refreshActive(bool parentActive) {
    bool now = m_active && parentActive;
    bool changed = now != m_activeInHierarchy;
    m_activeInHierarchy = now;
    if (changed && now) m_engine->beginMayBeDue();
    if (changed && m_live)
        for (auto& c : m_components) m_engine->componentLiveChanged(c.get());
    for (auto& ch : m_children) ch->refreshActive(now);
}

// Looks at the parent's own switch, not at its shown state. With A off and B and C on in the chain
// A/B/C, B comes out hidden but C shown, where refreshActive would hide both.
void GameObject::setFlagsAsCopied() {
    m_activeInHierarchy = m_active && (!m_parent || m_parent->m_active);
    for (auto& ch : m_children) ch->setFlagsAsCopied();
}

GameObject* GameObject::child(size_t index) const {
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

// Siblings may share a name, so a failed search below one match goes on to the next: "A/B" is
// found under a second "A" when the first has no "B". An empty path gives this object itself.
GameObject* GameObject::findChild(const std::string& path) const {
    if (path.empty()) return const_cast<GameObject*>(this);
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (auto& ch : m_children) {
        if (ch->m_destroyed || ch->m_name != head) continue;
        if (slash == std::string::npos) return ch.get();
        if (auto* found = ch->findChild(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

bool GameObject::isDescendantOf(const GameObject* ancestor) const {
    for (const GameObject* p = this; p; p = p->m_parent)
        if (p == ancestor) return true;
    return false;
}

std::string GameObject::path() const { return m_parent ? m_parent->path() + "/" + m_name : m_name; }

// Only this object's version goes up, not those of its descendants. The object listed is the one
// that was set, even when the watched one is further down.
void GameObject::touch() {
    ++m_transformVersion;
    if (m_watchedBelow) noteChanged();
}

// Needs a parent. Depth is simply added up; scale and rotation act on x and y alone.
Vec3 GameObject::parentedPosition() const {
    Vec2 w = m_parent->toWorld(m_localPosition.xy());
    return {w.x, w.y, m_parent->position().z + m_localPosition.z};
}

void GameObject::setPosition(Vec3 world) {
    if (!m_parent) {
        setLocalPosition(world);
        return;
    }
    Vec2 l = m_parent->toLocal(world.xy());
    setLocalPosition({l.x, l.y, world.z - m_parent->position().z});
}

void GameObject::setRotation(float worldDegrees) {
    setLocalRotation(m_parent ? worldDegrees - m_parent->rotation() : worldDegrees);
}

// Multiplies the scales axis by axis and leaves rotation out, so it is not exact under a turned
// parent with unequal scales.
Vec2 GameObject::lossyScale() const {
    if (!m_parent) return m_localScale;
    Vec2 p = m_parent->lossyScale();
    return {p.x * m_localScale.x, p.y * m_localScale.y};
}

// Most objects are not turned: their cosine and sine are 1 and 0 (the values std::cos and
// std::sin give for +0 and -0), so the same sums come out without the calls.
namespace {
// Negative zero takes the long way, since its sine is -0 and not the +0 used by the shortcut.
bool unturned(float degrees) { return degrees == 0 && !std::signbit(degrees); }
}  // namespace

// Scales, turns, moves, then hands the result to the parent. With scale 2, rotation 90 and
// position (5, 0), local (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
Vec2 GameObject::toWorld(Vec2 local) const {
    Vec2 s{local.x * m_localScale.x, local.y * m_localScale.y};
    float c = 1, sn = 0;
    if (!unturned(m_localRotation)) {
        float r = m_localRotation * kDegToRad;
        c = std::cos(r);
        sn = std::sin(r);
    }
    Vec2 p{s.x * c - s.y * sn + m_localPosition.x, s.x * sn + s.y * c + m_localPosition.y};
    return m_parent ? m_parent->toWorld(p) : p;
}

// Undoes toWorld in reverse order, outermost parent first. An axis with scale 0 has no inverse and
// gives 0 instead of a division by zero.
Vec2 GameObject::toLocal(Vec2 world) const {
    Vec2 p = m_parent ? m_parent->toLocal(world) : world;
    p = p - m_localPosition.xy();
    float c = 1, sn = -0.0f;  // of -(+0)
    if (!unturned(m_localRotation)) {
        float r = -m_localRotation * kDegToRad;
        c = std::cos(r);
        sn = std::sin(r);
    }
    Vec2 q{p.x * c - p.y * sn, p.x * sn + p.y * c};
    return {m_localScale.x != 0 ? q.x / m_localScale.x : 0,
            m_localScale.y != 0 ? q.y / m_localScale.y : 0};
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == m_parent) return;
    // isDescendantOf counts the object itself, so this also refuses making it its own parent. A
    // loop would leave walks up the parents without an end.
    if (parent && parent->isDescendantOf(this)) {
        Log::line("setParent: \"" + m_name + "\" cannot become a child of its own descendant \"" +
                  parent->m_name + "\"; the parent stays as it was.");
        return;
    }
    // Read before the release, which cuts the parent link these values are worked out from.
    Vec3 world = position();
    float worldRot = rotation();
    Vec2 worldScale = lossyScale();
    std::unique_ptr<GameObject> self;
    if (m_parent)
        self = m_parent->releaseChild(this);
    else
        self = m_engine->releaseRoot(this);
    if (!self) return;
    if (parent)
        parent->adoptChild(std::move(self));
    else
        m_engine->addRoot(std::move(self));
    if (keepWorld) {
        setRotation(worldRot);
        Vec2 ps = m_parent ? m_parent->lossyScale() : Vec2{1, 1};
        // The scale is written directly, without a version bump; the touch() below covers it, and
        // also the case where keepWorld is false.
        m_localScale = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0};
        setPosition(world);
    }
    touch();
    refreshActive(m_parent ? m_parent->m_activeInHierarchy : true);
}

GameObject* GameObject::adoptChild(std::unique_ptr<GameObject> child) {
    m_engine->treeChanged();
    child->m_parent = this;
    const bool shown = child->m_active && m_activeInHierarchy;
    if (shown && !child->m_activeInHierarchy) m_engine->beginMayBeDue();
    child->m_activeInHierarchy = shown;
    // The arriving tree brings its watchers along, so they are added from here up to the root;
    // releaseChild takes the same number off again.
    if (child->m_watchedBelow)
        for (GameObject* p = this; p; p = p->m_parent) p->m_watchedBelow += child->m_watchedBelow;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

std::unique_ptr<GameObject> GameObject::releaseChild(GameObject* child) {
    m_engine->treeChanged();
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == child) {
            auto out = std::move(*it);
            m_children.erase(it);
            out->m_parent = nullptr;
            if (out->m_watchedBelow)
                for (GameObject* p = this; p; p = p->m_parent)
                    p->m_watchedBelow -= out->m_watchedBelow;
            return out;
        }
    }
    return nullptr;
}

void GameObject::releaseDestroyedChildren(std::vector<std::unique_ptr<GameObject>>& out) {
    for (auto& ch : m_children)
        if (ch->m_destroyed) {
            ch->m_parent = nullptr;
            out.push_back(std::move(ch));
        }
    // Moving a child out left an empty pointer in its slot; these go in one sweep and the
    // remaining children keep their order.
    std::erase(m_children, nullptr);
}

Component* GameObject::getComponentByType(const std::string& typeName) const {
    for (auto& c : m_components)
        if (!c->m_destroyed && c->typeName() == typeName) return c.get();
    return nullptr;
}

// The type name is kept as a pointer, so the string must outlive the component; addComponentByType
// passes the one in the registry's entry.
Component* GameObject::attach(std::unique_ptr<Component> c, const std::string* typeName,
                              uint32_t hooks) {
    c->m_object = this;
    c->m_typeName = typeName;
    c->m_hooks = hooks;
    m_components.push_back(std::move(c));
    return m_components.back().get();
}

Component* GameObject::addComponentByType(const std::string& typeName) {
    const TypeInfo* info = Registry::find(typeName);
    if (!info) {
        Log::line("addComponent: no component type \"" + typeName + "\" is registered.");
        return nullptr;
    }
    Component* c = attach(info->create(), &info->name, info->hooks);
    // On an object that is not live the component is only attached; Engine::makeLive registers it
    // and runs onCreate later.
    if (m_live) {
        m_engine->registerComponent(c);
        m_engine->createComponent(c);
    }
    return c;
}

// Only marks the component, which stays in the list until freeDestroyedComponents. Null, another
// object's component and a second call are ignored.
void GameObject::destroyComponent(Component* c) {
    if (!c || c->m_object != this || c->m_destroyed) return;
    c->m_destroyed = true;
    if (m_watched) noteChanged();
    m_engine->componentLiveChanged(c);
    m_engine->markComponentDestroyed(c);
}

void GameObject::freeDestroyedComponents() {
    for (auto it = m_components.begin(); it != m_components.end();) {
        if ((*it)->m_destroyed) {
            // Comes before onDestroy, so a kept service has stopped being one by the time its hook
            // runs.
            m_engine->componentFreed(it->get());
            (*it)->onDestroy();
            it = m_components.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace nl
