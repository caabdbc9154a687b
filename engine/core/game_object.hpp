#pragma once
// GameObject: a named node of the scene tree with a 2D transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Engine;

class GameObject {
  public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Engine& engine() const { return *m_engine; }
    const std::string& name() const { return m_name; }
    void setName(std::string name);
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    bool compareTag(std::string_view tag) const { return m_tag == tag; }
    // Physics collision layer (0..31); objects on layers that do not collide ignore each other.
    int layer() const { return m_layer; }
    void setLayer(int layer);

    // Shown or hidden. A hidden object and all below it get no hooks, are not drawn and are
    // not found by Engine::find (findChild still finds them).
    bool activeSelf() const { return m_active; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void setActive(bool active);

    GameObject* parent() const { return m_parent; }
    // Re-parents, keeping the world placement unless keepWorld is false. nullptr makes it a root.
    void setParent(GameObject* parent, bool keepWorld = true);
    size_t childCount() const { return m_children.size(); }
    GameObject* child(size_t index) const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return m_children; }
    // A descendant by path below this object ("Door", "Skins/Beta/Head"), hidden ones included.
    GameObject* findChild(const std::string& path) const;
    bool isDescendantOf(const GameObject* ancestor) const;
    // "Parent/Child/Name" from the scene root.
    std::string path() const;

    // Transform. Local values are relative to the parent; rotation is in degrees about the axis
    // out of the screen.
    Vec3 localPosition() const { return m_localPosition; }
    void setLocalPosition(Vec3 p) {
        m_localPosition = p;
        touch();
    }
    float localRotation() const { return m_localRotation; }
    void setLocalRotation(float degrees) {
        m_localRotation = degrees;
        touch();
    }
    Vec2 localScale() const { return m_localScale; }
    void setLocalScale(Vec2 s) {
        m_localScale = s;
        touch();
    }

    Vec3 position() const { return m_parent ? parentedPosition() : m_localPosition; }
    void setPosition(Vec3 world);
    void translate(Vec3 delta) { setPosition(position() + delta); }
    float rotation() const {
        return m_parent ? m_parent->rotation() + m_localRotation : m_localRotation;
    }
    void setRotation(float worldDegrees);
    Vec2 lossyScale() const;
    // Local point of this object to world, and back.
    Vec2 toWorld(Vec2 local) const;
    Vec2 toLocal(Vec2 world) const;
    // Bumps whenever this object's own transform is set; systems that mirror the transform
    // (physics bodies) compare it to see whether game code moved the object.
    uint64_t transformVersion() const { return m_transformVersion; }
    // A system that mirrors this object's transform (a physics body) watches it. Setting the
    // transform of a watched object, or of any object above one, or destroying a watched
    // object, puts it on the engine's list of changed objects (Engine::takeChangedObjects), so
    // the system looks at what changed instead of at everything it mirrors.
    void watch() { countWatch(1); }
    void unwatch() { countWatch(-1); }
    bool isWatched() const { return m_watched > 0; }
    bool hasWatchedBelow() const { return m_watchedBelow > 0; }  // this object included
    bool hasWatchedDescendants() const { return m_watchedBelow > m_watched; }

    template <class T>
    T* getComponent() const {
        for (auto& c : m_components)
            if (!c->m_destroyed && isA<T>(*c)) return static_cast<T*>(c.get());
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (!c->m_destroyed && isA<T>(*c)) out.push_back(static_cast<T*>(c.get()));
        return out;
    }
    // Whether c is a T. Each registered type is asked once per T (a type cast); after that the
    // answer is a table look-up, so looking components up by type costs little every frame.
    template <class T>
    static bool isA(const Component& c) {
        if constexpr (std::is_same_v<T, Component>) {
            return true;
        } else {
            uint32_t id = c.typeId();
            if (id == 0) return dynamic_cast<const T*>(&c) != nullptr;
            std::vector<int8_t>& known = s_isA<T>;
            if (id >= known.size()) known.resize(id + 1, 0);
            int8_t& k = known[id];
            if (k == 0) k = dynamic_cast<const T*>(&c) ? 1 : -1;
            return k > 0;
        }
    }
    // This object first, then its descendants depth first; hidden ones only if asked.
    template <class T>
    T* getComponentInChildren(bool includeHidden = false) const {
        if (!includeHidden && !m_activeInHierarchy) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : m_children)
            if (auto* t = ch->getComponentInChildren<T>(includeHidden)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeHidden = false) const {
        if (!includeHidden && !m_activeInHierarchy) return;
        for (auto* t : getComponents<T>()) out.push_back(t);
        for (auto& ch : m_children) ch->getComponentsInChildren<T>(out, includeHidden);
    }
    Component* getComponentByType(const std::string& typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    // Adds a registered component type; its onCreate runs at once when the object is live.
    template <class T>
    T* addComponent();
    Component* addComponentByType(const std::string& typeName);
    void destroyComponent(Component* c);

    bool isDestroyed() const { return m_destroyed; }
    const LifeToken& lifeToken() const { return m_life; }

    // Engine bookkeeping.
    Component* attach(std::unique_ptr<Component> c, const std::string* typeName, uint32_t hooks);
    GameObject* adoptChild(std::unique_ptr<GameObject> child);
    std::unique_ptr<GameObject> releaseChild(GameObject* child);
    // Moves every destroyed child into `out`, in one pass.
    void releaseDestroyedChildren(std::vector<std::unique_ptr<GameObject>>& out);
    void refreshActive(bool parentActive);
    // The shown flags a copy of this tree has before it is placed (Engine::copyTree): each
    // object shown when it and its parent are active.
    void setFlagsAsCopied();
    void touch();
    void freeDestroyedComponents();
    bool m_destroyed = false;
    bool m_kept = false;
    bool m_live = false;  // part of the running world (not a template or a prefab's source)
    // Set by the loader on the objects a prefab's copy brought: an entry that names a component
    // such an object already has changes that one in place instead of adding another.
    bool m_fromPrefab = false;
    bool m_changeNoted = false;  // on the engine's list of changed objects, at m_changeIndex
    uint32_t m_changeIndex = 0;
    void noteChanged();

  private:
    // By type id, whether components of that type are a T: 1 is, -1 is not, 0 not yet asked.
    // Outside any function, so a look-up passes no guard of a local static's first use.
    template <class T>
    static inline std::vector<int8_t> s_isA;

    void countWatch(int delta);
    Vec3 parentedPosition() const;

    // What the frame reads of every object comes first (the flags, the links, the transform);
    // the names, read by look-ups, after it.
    Engine* m_engine;
    int m_layer = 0;
    bool m_active = true;
    bool m_activeInHierarchy = true;
    GameObject* m_parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    Vec3 m_localPosition;
    float m_localRotation = 0;
    Vec2 m_localScale{1, 1};
    uint64_t m_transformVersion = 0;
    uint32_t m_watched = 0;       // watchers of this object
    uint32_t m_watchedBelow = 0;  // watchers of this object and all below it
    LifeToken m_life;
    std::string m_name;
    std::string m_tag = "Untagged";
};

// Shows or hides `o` where there is one: a link the scene left empty, or a part a prefab does
// not have, is passed over.
inline void show(GameObject* o, bool shown) {
    if (o) o->setActive(shown);
}

}  // namespace nl

#include "engine/core/registry.hpp"

namespace nl {
template <class T>
T* GameObject::addComponent() {
    return static_cast<T*>(addComponentByType(Registry::nameOf<T>()));
}
}  // namespace nl
