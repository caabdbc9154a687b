/*
 * Holds the game's trees of objects and drives their components frame by frame. Scenes, prefabs
 * and copies arrive as detached trees; they are put under a parent or in a root list first, then
 * makeLive registers their components in per-hook lists and calls onCreate. Destruction has two
 * phases: marking sets flags and stops tasks at once, while freeDestroyed later runs onDestroy and
 * releases the memory, so pointers held within a frame stay valid until then. Tree changes go
 * through treeChanged, which the cached name lookup depends on. frame() fixes the order: input,
 * fixed steps, begin, frame hooks, tasks, late hooks, destroys, scene load, render.
 */
#include "engine/core/engine.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/core/files.hpp"
#include "engine/core/loader.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {
// Points to the engine constructed last. current() dereferences it without a check, so an Engine
// has to exist before that call.
Engine* g_current = nullptr;
std::string g_assetDir;
// Set while the program's statics are made (a game registers its finder then), so it is made at
// its first use, never after a registration.
Engine::SceneFinder& sceneFinder() {
    static Engine::SceneFinder find;
    return find;
}

// Visits a parent before its children, destroyed objects included, so callers filter by flag
// themselves. The child lists are iterated in place: fn must not add or remove children while the
// walk is running.
template <class F>
void walk(GameObject& o, const F& fn) {
    fn(o);
    for (const auto& ch : o.children()) walk(*ch, fn);
}

}  // namespace

Engine::Engine() : m_input(std::make_unique<Input>()) {
    newRun();
    g_current = this;
}

// The counter is shared by all engines in the process, so a new engine or a cleared one gets a
// number that no earlier run had, starting at 1. It is called from the constructor and from
// clear().
void Engine::newRun() {
    static unsigned long long runs = 0;
    m_run = ++runs;
}

Engine::~Engine() {
    // Objects go first, while systems and services still exist, because their onDestroy hooks may
    // reach for them. m_systems holds plain pointers to what m_services owns, so it is emptied
    // before the owners are.
    clear();
    m_systems.clear();
    m_services.clear();
    m_serviceSlots.clear();
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::current() { return *g_current; }

// Opens the store at the first call unless setStore has supplied one. frame() tests m_store
// directly and so does not open a store by itself, whereas appPause and appQuit come through here
// and do.
SaveStore& Engine::store() {
    if (!m_store) m_store = SaveStore::open("");
    return *m_store;
}

void Engine::setStore(std::unique_ptr<SaveStore> store) { m_store = std::move(store); }

// Numbers start at 0 and are shared by all engines, so two callers do not get the same slot; the
// atomic counter keeps that true across threads.
size_t Engine::nextServiceSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

void Engine::addService(std::type_index type, std::unique_ptr<System> system) {
    // Emptied whenever the set of services changes, here as in createComponent and componentFreed,
    // so that nothing filled in from the earlier set is used afterwards.
    m_serviceSlots.clear();
    auto& slot = m_services[type];
    // The old pointer has to leave m_systems before the assignment below frees the old system. A
    // replacement is appended, so it runs after the systems already listed, not in its
    // predecessor's place.
    if (slot) std::erase(m_systems, slot.get());
    slot = std::move(system);
    m_systems.push_back(slot.get());
}

// ---------------------------------------------------------------- assets

std::string Engine::assetDir() {
    // The first source that is set wins: setAssetDir, then the environment variable, then the
    // directory compiled in, then "assets". Setting an empty directory brings the later sources
    // back into play.
    if (!g_assetDir.empty()) return g_assetDir;
    if (const char* env = std::getenv("NL_ASSETS")) return env;
#ifdef NL_ASSET_DIR
    return NL_ASSET_DIR;
#else
    return "assets";
#endif
}

void Engine::setAssetDir(std::string dir) { g_assetDir = std::move(dir); }

void Engine::setSceneFinder(SceneFinder find) { sceneFinder() = std::move(find); }

// With the directory "assets", the folder "scenes" and the name "Home", ".json" gives
// "assets/scenes/Home.json"; the name "a/b" gives nullopt. A zero byte is refused too, since a C
// file call would end the path there and lose the extension.
std::optional<std::string> Engine::assetPath(const std::string& folder, const std::string& name,
                                             const std::string& ext) {
    // Names come from data (scene files, the store); keep them inside their folder.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos || name.find('\0') != std::string::npos)
        return std::nullopt;
    return assetDir() + "/" + folder + "/" + name + ext;
}

// ---------------------------------------------------------------- scenes

void Engine::loadScene(const std::string& name) { m_pendingLoad = name; }

// Loads at once, unlike loadScene, which leaves the name for the end of the frame. A registered
// finder is asked first; the scenes folder serves when there is none or it returns no path. A
// failure is logged and returns false before the running scene is touched.
bool Engine::loadSceneNow(const std::string& name) {
    std::optional<std::string> path = sceneFinder() ? sceneFinder()(name) : std::nullopt;
    if (!path) path = assetPath("scenes", name, ".json");
    std::string text;
    if (!path) {
        Log::line("Scene \"" + name + "\" cannot be loaded: the name is not a scene name; \"" +
                  m_sceneName + "\" stays.");
        return false;
    }
    if (!readFile(*path, text)) {
        Log::line("Scene \"" + name + "\" cannot be loaded: there is no file " + *path + "; \"" +
                  m_sceneName + "\" stays.");
        return false;
    }
    return loadSceneFromText(name, text, *path);
}

bool Engine::loadSceneFromText(const std::string& name, const std::string& text,
                               const std::string& file) {
    // The text is parsed in full before anything is unloaded, so a refused scene leaves the
    // current one running.
    LoadedTree tree = loadTree(*this, text, file, false);
    if (!tree.error.empty()) {
        Log::line("Scene \"" + name + "\" refused: " + tree.error + "; \"" + m_sceneName +
                  "\" stays.");
        return false;
    }
    // Systems are told while the old objects are still unmarked and in place.
    for (System* s : m_systems) s->sceneUnloading();
    // Just the scene's own roots are marked; those in m_kept live on into the next scene.
    for (auto& r : m_roots) markDestroyed(r.get());
    // The old objects are freed, and their onDestroy run, before the name and settings change and
    // before new roots are added.
    freeDestroyed();
    m_sceneName = name;
    m_settings = tree.settings;
    // All roots are added before the first goes live, so an onCreate can already find objects from
    // roots later in the file. The separate list is needed because a hook may add roots or move
    // one to m_kept, which would upset a loop over m_roots.
    std::vector<GameObject*> fresh;
    for (auto& r : tree.roots) fresh.push_back(addRoot(std::move(r)));
    for (GameObject* r : fresh) makeLive(r);
    // By now onCreate has run across the new trees; onBegin still waits for the next runBegin.
    for (System* s : m_systems) s->sceneLoaded();
    return true;
}

void Engine::doLoad(const std::string& name) { loadSceneNow(name); }

// Returns a snapshot, so a caller may go on looping while the root lists change. Scene roots come
// before kept ones, which decides the winner when both hold an object of the same name.
std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> out;
    for (auto& r : m_roots)
        if (!r->m_destroyed) out.push_back(r.get());
    for (auto& r : m_kept)
        if (!r->m_destroyed) out.push_back(r.get());
    return out;
}

namespace {
// "UI/Panel" gives "UI" and "Panel". A trailing slash adds an empty last segment, and an empty
// path gives one empty segment, so callers may read element 0 without a check.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        out.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// Follows segments [i..] through shown children.
GameObject* followShown(GameObject* o, const std::vector<std::string>& seg, size_t i) {
    // No segments are left, so this object is the answer. Otherwise the loop below backtracks: if
    // the first of two siblings named "Panel" lacks the rest of the path, the second is tried.
    if (i == seg.size()) return o;
    for (auto& ch : o->children())
        if (!ch->m_destroyed && ch->activeInHierarchy() && ch->name() == seg[i])
            if (auto* f = followShown(ch.get(), seg, i + 1)) return f;
    return nullptr;
}

// Depth-first search that tries the whole path from each shown object it reaches. A hidden object
// ends its branch, as nothing beneath it can be active in the hierarchy.
GameObject* searchShown(GameObject* o, const std::vector<std::string>& seg) {
    if (o->m_destroyed || !o->activeInHierarchy()) return nullptr;
    if (o->name() == seg[0])
        if (auto* f = followShown(o, seg, 1)) return f;
    for (auto& ch : o->children())
        if (auto* f = searchShown(ch.get(), seg)) return f;
    return nullptr;
}
}  // namespace

GameObject* Engine::find(const std::string& nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    // Components look the same few names up every frame (and each coin at its start looks for
    // a cat that may not be there): while the tree stands still the answer does too.
    if (m_findVersion != m_treeVersion || m_found.size() > 1024) {
        m_found.clear();
        m_findVersion = m_treeVersion;
    }
    // A null result is stored as well, so fresh, not the pointer, tells whether the search has
    // been done. Marking and freeing objects both call treeChanged, which keeps a cached pointer
    // from being returned after its object has gone.
    auto [slot, fresh] = m_found.try_emplace(nameOrPath, nullptr);
    if (fresh) slot->second = findUncached(nameOrPath);
    return slot->second;
}

// "/UI/Panel" has to start at a root, while "UI/Panel" may start at any depth. The string must not
// be empty, because its first character is read; find() sees to that.
GameObject* Engine::findUncached(const std::string& nameOrPath) const {
    bool rootOnly = nameOrPath[0] == '/';
    auto seg = splitPath(rootOnly ? nameOrPath.substr(1) : nameOrPath);
    for (GameObject* r : roots()) {
        if (rootOnly) {
            if (r->activeInHierarchy() && r->name() == seg[0])
                if (auto* f = followShown(r, seg, 1)) return f;
        } else if (auto* f = searchShown(r, seg)) {
            return f;
        }
    }
    return nullptr;
}

// The path starts at a root with or without the leading slash, unlike in find(). "/UI/Panel/Close"
// splits into the root name "UI" and "Panel/Close" for findChild. If one root of that name lacks
// the child, the next root of the same name is tried.
GameObject* Engine::findIncludingHidden(const std::string& path) const {
    if (path.empty()) return nullptr;
    std::string p = path[0] == '/' ? path.substr(1) : path;
    size_t slash = p.find('/');
    std::string head = p.substr(0, slash);
    for (GameObject* r : roots()) {
        if (r->name() != head) continue;
        if (slash == std::string::npos) return r;
        if (auto* f = r->findChild(p.substr(slash + 1))) return f;
    }
    return nullptr;
}

GameObject* Engine::findWithTag(const std::string& tag) const {
    auto all = findAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// Collects parents before children, scene roots first, and skips hidden branches whole. Nothing is
// cached: findWithTag also gathers the full list just to take its front.
std::vector<GameObject*> Engine::findAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    std::function<void(GameObject*)> visit = [&](GameObject* o) {
        if (o->m_destroyed || !o->activeInHierarchy()) return;
        if (o->tag() == tag) out.push_back(o);
        for (auto& ch : o->children()) visit(ch.get());
    };
    for (GameObject* r : roots()) visit(r);
    return out;
}

// Hidden objects are passed to fn too; destroyed ones are skipped. Roots come from a snapshot but
// children are walked in place, so fn must leave the child lists alone.
void Engine::forEachLive(const std::function<void(GameObject&)>& fn) const {
    for (GameObject* r : roots())
        walk(*r, [&](GameObject& o) {
            if (!o.m_destroyed) fn(o);
        });
}

// Takes ownership and files the object by its m_kept flag. The returned pointer survives growth of
// the list, since the vector moves the owning pointers and not the objects.
GameObject* Engine::addRoot(std::unique_ptr<GameObject> object) {
    treeChanged();
    auto& list = object->m_kept ? m_kept : m_roots;
    list.push_back(std::move(object));
    return list.back().get();
}

// Hands ownership back to the caller, who must place the object elsewhere or let it be freed.
// Returns null when the object is in neither root list, for instance because it has a parent.
std::unique_ptr<GameObject> Engine::releaseRoot(const GameObject* object) {
    treeChanged();
    for (auto* list : {&m_roots, &m_kept}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->get() == object) {
                auto out = std::move(*it);
                list->erase(it);
                return out;
            }
        }
    }
    return nullptr;
}

GameObject* Engine::adopt(std::unique_ptr<GameObject> object, GameObject* parent) {
    if (parent) return parent->adoptChild(std::move(object));
    return addRoot(std::move(object));
}

GameObject* Engine::createObject(const std::string& name, GameObject* parent) {
    GameObject* raw = adopt(std::make_unique<GameObject>(*this, name), parent);
    // A new object has no components to create, so setting the flag is enough. Under a parent that
    // is not live it stays not live, until makeLive walks over it.
    if (!parent || parent->m_live) raw->m_live = true;
    return raw;
}

// Works in two passes: the walk registers components, and the hooks run once it is over. An
// onCreate may therefore change the tree without disturbing the walk. Components already created
// are passed over, so they are not listed twice.
void Engine::makeLive(GameObject* root) {
    std::vector<Component*> created;
    walk(*root, [&](GameObject& o) {
        o.m_live = true;
        for (auto& c : o.components()) {
            if (c->m_created) continue;
            registerComponent(c.get());
            created.push_back(c.get());
        }
    });
    for (Component* c : created) {
        // An earlier onCreate may have destroyed this one. It is merely marked at this point, so
        // its flag can still be read.
        if (c->m_destroyed) continue;
        createComponent(c);
    }
}

bool Engine::createComponent(Component* c) {
    c->m_created = true;
    // One component per concrete type may be the kept service. When a scene brings in a second
    // one, the first stays, the newcomer's whole object is marked destroyed, and its onCreate is
    // not called. That marking also makes makeLive skip the object's remaining components.
    if (c->m_hooks & kHookKeptService) {
        Component*& kept = m_keptServices[typeid(*c)];
        if (kept && kept != c) {
            destroy(&c->object());
            return false;
        }
        kept = c;
        m_keptOrder.push_back(c);
        m_serviceSlots.clear();
        // The object becomes a kept root before onCreate runs, so the hook already sees its final
        // place in the tree.
        keepAcrossLoads(&c->object());
    }
    c->onCreate();
    return true;
}

void Engine::componentFreed(Component* c) {
    if (!(c->m_hooks & kHookKeptService)) return;
    auto it = m_keptServices.find(typeid(*c));
    // The entry is removed just when it names this very component. A refused duplicate comes
    // through here too when it is freed, and must not unregister the survivor.
    if (it == m_keptServices.end() || it->second != c) return;
    std::erase(m_keptOrder, c);
    m_keptServices.erase(it);
    m_serviceSlots.clear();
}

// m_wasLive records the starting state, so that a later change can be told from it. Components
// without an onBegin hook join the begin list as well, because runBegin sets m_begun and runHook
// skips a component lacking it.
void Engine::registerComponent(Component* c) {
    c->m_wasLive = c->isActiveAndEnabled();
    m_all.push_back(c);
    m_beginList.push_back(c);
    m_beginMayBeDue = true;
    if (c->m_hooks & kHookFrame) m_frameList.push_back(c);
    if (c->m_hooks & kHookLateFrame) m_lateList.push_back(c);
    if (c->m_hooks & kHookPhysicsStep) m_physicsList.push_back(c);
}

void Engine::componentLiveChanged(Component* c) {
    // Before creation the state is noted without calling a hook.
    if (!c->m_created) {
        c->m_wasLive = c->isActiveAndEnabled();
        return;
    }
    bool now = c->isActiveAndEnabled();
    // Tasks end when the object is hidden or the component destroyed; disabling the component
    // alone leaves them running.
    if (!c->object().activeInHierarchy() || c->m_destroyed) stopTasks(c);
    if (now == c->m_wasLive) return;
    // Stored before the hook is called, so a hook that switches the component again is compared
    // with the new state.
    c->m_wasLive = now;
    if (now)
        c->onEnable();
    else
        c->onDisable();
}

namespace {
// Instantiate: copies the tree, remembering which source object became which copy.
std::unique_ptr<GameObject> cloneTree(Engine& engine, const GameObject& src,
                                      std::vector<std::pair<const GameObject*, GameObject*>>& map) {
    // The copy is detached and not live, and its components are neither registered nor created
    // until makeLive. Destroyed components and children are left out, as are components whose type
    // the registry does not know. References still point at the source's objects here, because a
    // target may be copied later than the object that refers to it; remapRefs puts them right
    // afterwards.
    auto o = std::make_unique<GameObject>(engine, src.name());
    o->setTag(src.tag());
    o->setLayer(src.layer());
    o->setLocalPosition(src.localPosition());
    o->setLocalRotation(src.localRotation());
    o->setLocalScale(src.localScale());
    o->setActive(src.activeSelf());
    map.emplace_back(&src, o.get());
    for (const auto& c : src.components()) {
        if (c->m_destroyed) continue;
        const TypeInfo* info = Registry::find(c->typeName());
        if (!info) continue;
        Component* copy = o->attach(info->create(), &info->name, info->hooks);
        copyFields(*info, *c, *copy);
        copy->setEnabled(c->enabled());
    }
    for (const auto& ch : src.children())
        if (!ch->m_destroyed) o->adoptChild(cloneTree(engine, *ch, map));
    return o;
}

using CopyIndex = std::unordered_map<const GameObject*, GameObject*>;

// A target outside the copied tree, or null, is not in the index and comes back unchanged.
GameObject* remapObject(GameObject* target, const CopyIndex& index) {
    auto it = index.find(target);
    return it != index.end() ? it->second : target;
}

void remapRefs(const std::vector<std::pair<const GameObject*, GameObject*>>& copies) {
    // Looked up by source object: a copy of the level select has 1,840 objects.
    CopyIndex map(copies.begin(), copies.end());
    // If a copied door refers to its own handle, the reference moves to the copied handle; if it
    // refers to a player outside the tree, it keeps pointing at that same player.
    for (auto& [from, to] : copies) {
        for (auto& c : to->components()) {
            const TypeInfo* info = Registry::find(c->typeName());
            if (!info) continue;
            for (auto& f : info->fields) {
                void* addr = f.address(*c);
                switch (f.kind) {
                    case FieldKind::ObjectRef: {
                        auto& r = *static_cast<Ref<GameObject>*>(addr);
                        r = remapObject(r.get(), map);
                        break;
                    }
                    case FieldKind::ObjectRefList:
                        for (auto& r : *static_cast<std::vector<Ref<GameObject>>*>(addr))
                            r = remapObject(r.get(), map);
                        break;
                    case FieldKind::Template: {
                        auto& t = *static_cast<Template*>(addr);
                        t.object = remapObject(t.object.get(), map);
                        break;
                    }
                    case FieldKind::Callbacks:
                        for (auto& cb : *static_cast<std::vector<Callback>*>(addr))
                            cb.resolved = remapObject(cb.resolved.get(), map);
                        break;
                    case FieldKind::ComponentRef:
                    case FieldKind::ComponentRefList: {
                        // Targets are gathered before the field is altered, because clearList
                        // would lose them. A single reference is read once; a list is read until
                        // null.
                        std::vector<Component*> targets;
                        for (size_t i = 0;; ++i) {
                            Component* t = f.readComponent(addr, i);
                            if (!t) break;
                            targets.push_back(t);
                            if (f.kind == FieldKind::ComponentRef) break;
                        }
                        bool inside = false;
                        for (Component* t : targets)
                            if (remapObject(&t->object(), map) != &t->object()) inside = true;
                        // With no target inside the copied tree the field is already right, so
                        // this break leaves the switch and the field stays as it was.
                        if (!inside) break;
                        // A list is rebuilt from the copies' components.
                        if (f.kind == FieldKind::ComponentRefList) f.clearList(addr);
                        for (Component* t : targets) {
                            GameObject* to2 = remapObject(&t->object(), map);
                            Component* mapped = t;
                            if (to2 != &t->object()) {
                                // Same type, same position among the object's components.
                                const auto& srcComps = t->object().components();
                                size_t idx = 0;
                                for (; idx < srcComps.size(); ++idx)
                                    if (srcComps[idx].get() == t) break;
                                if (idx < to2->components().size())
                                    mapped = to2->components()[idx].get();
                            }
                            f.assignComponent(addr, mapped);
                        }
                        break;
                    }
                    default:
                        break;
                }
            }
        }
    }
}
}  // namespace

// The caller owns the result, which has no parent and stands in no root list yet.
std::unique_ptr<GameObject> Engine::copyTree(const GameObject& source) {
    std::vector<std::pair<const GameObject*, GameObject*>> map;
    auto copy = cloneTree(*this, source, map);
    remapRefs(map);
    return copy;
}

GameObject* Engine::instantiate(const GameObject& source, GameObject* parent) {
    GameObject* raw = adopt(copyTree(source), parent);
    // The active state is worked out after the object has its parent and before makeLive, since
    // registerComponent reads it for m_wasLive. Under a parent that is not live, no hook runs.
    raw->refreshActive(parent ? parent->activeInHierarchy() : true);
    if (!parent || parent->m_live) makeLive(raw);
    return raw;
}

GameObject* Engine::instantiate(const Template& source, GameObject* parent) {
    // The object reference takes precedence over the prefab name. With neither set, a line is
    // logged and null is returned.
    if (GameObject* o = source.object.get()) return instantiate(*o, parent);
    if (!source.prefab.empty()) return instantiatePrefab(source.prefab, parent);
    Log::line(
        "instantiate: the template is empty; set it in the scene to an object path or "
        "\"prefab:Name\".");
    return nullptr;
}

GameObject* Engine::instantiatePrefab(const std::string& name, GameObject* parent) {
    const GameObject* p = prefab(name);
    return p ? instantiate(*p, parent) : nullptr;
}

namespace {
// The message goes either to the caller's string or to the log, not to both. Returning nullptr_t
// lets callers return the result straight away as a plain pointer or as a unique_ptr.
std::nullptr_t reportTo(std::string* error, const std::string& line) {
    if (error)
        *error = line;
    else
        Log::line(line);
    return nullptr;
}
}  // namespace

// Keeps the file's text, so a prefab already known is not read from disk again. The entry is made
// after a successful read; a missing file leaves none behind and is tried again at the next
// request.
const Engine::PrefabEntry* Engine::readPrefab(const std::string& name, std::string* error) {
    if (auto it = m_prefabs.find(name); it != m_prefabs.end()) return &it->second;
    auto path = assetPath("prefabs", name, ".json");
    std::string text;
    if (!path || !readFile(*path, text))
        return reportTo(error, "prefab \"" + name + "\" cannot be loaded: there is no file " +
                                   (path ? *path : std::string("for that name")));
    PrefabEntry& entry = m_prefabs[name];
    entry.path = *path;
    entry.text = std::move(text);
    return &entry;
}

std::unique_ptr<GameObject> Engine::buildPrefab(const PrefabEntry& entry, const std::string& name,
                                                std::string* error) {
    LoadedTree tree = loadTree(*this, entry.text, entry.path, true);
    if (!tree.error.empty())
        return reportTo(error, "prefab \"" + name + "\" refused: " + tree.error);
    return std::move(tree.roots.front());
}

// Returns the shared template, building it from the stored text at the first call. The engine
// keeps ownership and puts it in no root list, so searches do not find it and its hooks do not
// run; use it as a source for copies.
const GameObject* Engine::prefab(const std::string& name, std::string* error) {
    const PrefabEntry* entry = readPrefab(name, error);
    if (!entry) return nullptr;
    if (entry->tree) return entry->tree.get();
    std::unique_ptr<GameObject> tree = buildPrefab(*entry, name, error);
    if (!tree) {
        m_prefabs.erase(name);  // refused: read again, and refused again, the next time
        return nullptr;
    }
    // (The entry is found again: building may have read other prefabs.)
    PrefabEntry& slot = m_prefabs[name];
    slot.tree = std::move(tree);
    // Swapping with a temporary gives the text's memory back, where clear() could keep the buffer.
    std::string().swap(slot.text);  // the template stands for it from now on
    return slot.tree.get();
}

std::unique_ptr<GameObject> Engine::usePrefab(const std::string& name, std::string* error) {
    // The first use builds a tree from the text and hands it over, so a prefab used once needs no
    // template and no copy. The second use makes prefab() build the template and copies it; from
    // the third on there is just the copy.
    const bool known = m_prefabs.count(name) != 0;
    if (known) {
        const GameObject* t = prefab(name, error);
        return t ? copyTree(*t) : nullptr;
    }
    const PrefabEntry* entry = readPrefab(name, error);
    if (!entry) return nullptr;
    std::unique_ptr<GameObject> tree = buildPrefab(*entry, name, error);
    if (!tree) {
        m_prefabs.erase(name);
        return nullptr;
    }
    tree->setFlagsAsCopied();  // as a copy of the template would come
    return tree;
}

void Engine::destroy(GameObject* object, float delaySeconds) {
    if (!object || object->m_destroyed) return;
    // The delay counts in game time: at time 10 with a delay of 0.5 the object is marked in the
    // first frame whose time reaches 10.5, later if timeScale slows the clock. With no delay it is
    // marked now and freed by the next freeDestroyed.
    if (delaySeconds > 0) {
        m_delayed.emplace_back(Ref<GameObject>(object), m_time.time + delaySeconds);
        return;
    }
    markDestroyed(object);
}

// Hands over the noted objects and empties the list, with the caller's old buffer swapped in for
// reuse. Holes left by forgetChanged are dropped, and clearing the flags allows the objects to be
// noted again.
void Engine::takeChangedObjects(std::vector<GameObject*>& out) {
    out.clear();
    out.swap(m_changed);
    std::erase(out, nullptr);
    for (GameObject* o : out) o->m_changeNoted = false;
}

// A freed object leaves a hole in the list (a scene unload frees thousands at once).
void Engine::forgetChanged(GameObject* object) {
    // The index may be stale, as the list could have been taken since the object was noted. Hence
    // both the range and the entry itself are checked before the hole is made.
    if (object->m_changeIndex < m_changed.size() && m_changed[object->m_changeIndex] == object)
        m_changed[object->m_changeIndex] = nullptr;
}

void Engine::unnoteChanged(GameObject* object) {
    if (!object->m_changeNoted) return;
    object->m_changeNoted = false;
    // The last entry can simply be popped. Elsewhere a hole is left, because closing the gap would
    // shift the indexes that other objects remember.
    if (object->m_changeIndex + 1 == m_changed.size() && m_changed.back() == object)
        m_changed.pop_back();
    else
        forgetChanged(object);
}

// Marks the object and all below it without freeing anything or calling onDestroy. The return
// skips an object already marked but not its children. Stopping tasks also just sets a flag, so a
// component may destroy itself from within its own task.
void Engine::markDestroyed(GameObject* object) {
    treeChanged();
    walk(*object, [&](GameObject& o) {
        if (o.m_destroyed) return;
        o.m_destroyed = true;
        if (o.isWatched()) o.noteChanged();
        for (auto& c : o.components()) {
            if (c->m_destroyed) continue;
            c->m_destroyed = true;
            stopTasks(c.get());
        }
    });
    m_anyDestroyed = true;
}

// Does not set m_destroyed itself. freeDestroyed goes by that flag, so it has to be set on the
// component by then.
void Engine::markComponentDestroyed(Component* c) {
    stopTasks(c);
    m_anyDestroyed = true;
}

void Engine::keepAcrossLoads(GameObject* object) {
    if (!object || object->m_kept) return;
    // Only a root can be kept, so a child is detached from its parent first. An object found in
    // neither root list is left as it is.
    if (object->parent()) object->setParent(nullptr);
    auto self = releaseRoot(object);
    if (!self) return;
    self->m_kept = true;
    m_kept.push_back(std::move(self));
    treeChanged();
}

void Engine::freeDestroyed() {
    if (!m_anyDestroyed) return;
    // Lowered before any hook runs, so a destroy made from an onDestroy raises it again and is
    // handled by the next call.
    m_anyDestroyed = false;
    treeChanged();
    auto dead = [](Component* c) { return c->m_destroyed; };
    // The plain pointers are removed first, while the components they point to still exist and
    // their flags can be read.
    for (auto* list : {&m_all, &m_beginList, &m_frameList, &m_lateList, &m_physicsList})
        std::erase_if(*list, dead);
    std::erase_if(m_tasks, [](const auto& t) { return t->stopped; });

    std::vector<std::unique_ptr<GameObject>> doomed;
    std::function<void(GameObject&)> prune = [&](GameObject& o) {
        o.freeDestroyedComponents();
        // Destroyed children move into doomed before the recursion, which then goes through the
        // survivors alone.
        o.releaseDestroyedChildren(doomed);
        for (const auto& ch : o.children()) prune(*ch);
    };
    // One pass per list, so that freeing a whole scene costs its size, not its size squared.
    for (auto* list : {&m_roots, &m_kept}) {
        for (auto& r : *list) {
            if (r->m_destroyed)
                doomed.push_back(std::move(r));
            else
                prune(*r);
        }
        // Roots moved to doomed left null entries behind; they are erased together here.
        std::erase(*list, nullptr);
    }
    // onDestroy for every component of the freed trees, then free them all at once, so a hook
    // that looks at another doomed object still finds it in one piece.
    for (const auto& d : doomed)
        walk(*d, [this](const GameObject& o) {
            for (auto& c : o.components()) {
                componentFreed(c.get());
                c->onDestroy();
            }
        });
    doomed.clear();
}

void Engine::clear() {
    newRun();
    for (auto& r : m_roots) markDestroyed(r.get());
    for (auto& r : m_kept) markDestroyed(r.get());
    // Forces the pass even when there was no root to mark, so that stale list entries and stopped
    // tasks are cleared too.
    m_anyDestroyed = true;
    freeDestroyed();
    // These are emptied after freeDestroyed because its onDestroy hooks may still look at them or
    // add to them. Systems and services stay; the destructor removes those.
    m_keptServices.clear();
    m_keptOrder.clear();
    m_serviceSlots.clear();
    m_tasks.clear();
    m_delayed.clear();
    m_prefabs.clear();
    m_pendingLoad.reset();
}

// ---------------------------------------------------------------- methods by name

bool Engine::invoke(const Callback& cb) {
    // The resolved reference is preferred. Otherwise the path is looked up at each call, hidden
    // objects included, and a miss is passed on as null for the overload below to log.
    GameObject* target = cb.resolved.get();
    if (!target) target = findIncludingHidden(cb.target);
    return invoke(target, cb.component, cb.method, cb.arg);
}

bool Engine::invoke(GameObject* target, const std::string& component, const std::string& method,
                    const Arg& arg) {
    // A marked object is still in memory until it is freed, but it is refused here like a missing
    // one.
    if (!target || target->m_destroyed) {
        Log::line("Callback " + component + "." + method + ": its target object is gone.");
        return false;
    }
    Component* c = target->getComponentByType(component);
    const TypeInfo* info = Registry::find(component);
    const MethodInfo* m = info ? info->method(method) : nullptr;
    if (!c || !m) {
        Log::line("Callback: \"" + target->path() + "\" has no " + component + "." + method + ".");
        return false;
    }
    m->invoke(*c, arg);
    return true;
}

// ---------------------------------------------------------------- tasks

int Engine::addTask(Component* owner, StepTask task) {
    if (!task.valid()) return 0;
    auto rt = std::make_unique<RunningTask>(
        RunningTask{owner, m_nextTaskId++, std::move(task), m_time.frameCount});
    // The first step may start further tasks and make the vector grow. The task itself stays where
    // it is on the heap, so raw remains valid.
    RunningTask* raw = rt.get();
    m_tasks.push_back(std::move(rt));
    // The first step runs inside the call that starts the task.
    if (!raw->task.step(0)) raw->stopped = true;
    // The id is returned even if the task finished in its first step; stopping it later then
    // changes nothing.
    return raw->id;
}

// The id has to belong to this owner, so a component cannot stop another's task by number. The
// task is flagged here and erased later by runTasks or freeDestroyed.
void Engine::stopTask(const Component* owner, int id) {
    for (const auto& t : m_tasks)
        if (t->owner == owner && t->id == id) t->stopped = true;
}

void Engine::stopTasks(const Component* owner) {
    for (const auto& t : m_tasks)
        if (t->owner == owner) t->stopped = true;
}

void Engine::runTasks() {
    // The count is taken beforehand and entries are read by index, because a step may append
    // tasks. Those wait for the next frame.
    size_t n = m_tasks.size();
    float dt = m_time.frameDeltaTime;
    for (size_t i = 0; i < n; ++i) {
        RunningTask* t = m_tasks[i].get();
        // A task started this frame has already had its first step in addTask and must not get a
        // second. The stopped flag is tested before the owner is read, since tasks of a destroyed
        // owner are flagged before it is freed.
        if (t->stopped || t->owner->m_destroyed || t->startedFrame == m_time.frameCount) continue;
        if (!t->task.step(dt)) t->stopped = true;
    }
    // A finished task's frame is freed here, never while it runs.
    std::erase_if(m_tasks, [](const auto& t) { return t->stopped; });
}

// ---------------------------------------------------------------- the frame

void Engine::runHook(std::vector<Component*>& list, void (Component::*hook)()) {
    // A hook may append components and reallocate the list, so it is read by index up to the count
    // at the start; newcomers wait for the next run of the list.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // isActiveAndEnabled, read in place: this runs for every component every frame.
        if (!c->m_begun || c->m_destroyed || !c->enabled() || !c->m_object->activeInHierarchy())
            continue;
        (c->*hook)();
    }
}

void Engine::runBegin() {
    // Components of hidden or disabled objects wait on the list; while nothing is made, shown
    // or enabled, none of them can be due.
    if (!m_beginMayBeDue) return;
    // Lowered before the loop, so an onBegin that makes or shows something raises it again for the
    // next frame.
    m_beginMayBeDue = false;
    size_t n = m_beginList.size();
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = m_beginList[i];
        // Components of hidden objects wait here frame after frame: look in place.
        if (c->m_begun || c->m_destroyed || !c->enabled() || !c->m_object->activeInHierarchy())
            continue;
        // Set before the call, so onBegin is not repeated, and this same frame's onFrame already
        // reaches the component. Its first fixed step comes in a later frame, as those have
        // already run.
        c->m_begun = true;
        any = true;
        if (c->m_hooks & kHookBegin) c->onBegin();
    }
    if (any) std::erase_if(m_beginList, [](Component* c) { return c->m_begun || c->m_destroyed; });
}

void Engine::frame(float realDeltaTime) {
    Time& t = m_time;
    t.unscaledDeltaTime = realDeltaTime;
    // Long frames are cut before scaling: a frame of twice kMaxFrame at timeScale 0.5 moves game
    // time on by half of kMaxFrame. The cut also bounds how many fixed steps one frame can ask
    // for. The unscaled clock takes the full duration.
    t.frameDeltaTime = std::min(realDeltaTime, Time::kMaxFrame) * t.timeScale;
    t.time += t.frameDeltaTime;
    t.unscaledTime += realDeltaTime;
    ++t.frameCount;

    // 1. input
    m_input->beginFrame();
    for (System* s : m_systems) s->input();

    // 2. fixed steps
    if (t.timeScale > 0) {
        t.fixedAccumulator += t.frameDeltaTime;
        // Two and a half steps' worth of time runs two steps and leaves half a step for the next
        // frame. The small tolerance keeps rounding from putting off a step that is exactly due.
        // At timeScale 0 no step runs and the remainder is held.
        while (t.fixedAccumulator + 1e-7 >= Time::kFixedStep) {
            t.fixedAccumulator -= Time::kFixedStep;
            t.inFixedStep = true;
            runHook(m_physicsList, &Component::onPhysicsStep);
            for (System* s : m_systems) s->fixedStep(Time::kFixedStep);
            t.inFixedStep = false;
        }
    }

    // 3.-6.
    runBegin();
    runHook(m_frameList, &Component::onFrame);
    runTasks();
    runHook(m_lateList, &Component::onLateFrame);
    for (System* s : m_systems) s->lateFrame();

    // 7. destroys and the scene load
    if (!m_delayed.empty()) {
        // Marking calls no component hooks, so the list can be looped over directly. Entries whose
        // object went some other way are dropped below along with those just marked.
        for (auto& [ref, due] : m_delayed)
            if (ref && t.time + 1e-9 >= due) markDestroyed(ref.get());
        std::erase_if(m_delayed, [](const auto& d) { return !d.first || d.first->m_destroyed; });
    }
    // Freed before the load and the render, so neither meets the objects destroyed during this
    // frame.
    freeDestroyed();
    // A gate that says no leaves the request standing, and it is asked again in the next frame.
    if (m_pendingLoad && (!m_loadGate || m_loadGate(*m_pendingLoad))) {
        // The name is copied out and the request reset before loading, so a loadScene called from
        // the new scene's onCreate is kept for the next frame and not wiped.
        std::string name = *m_pendingLoad;
        m_pendingLoad.reset();
        // Leaving a scene (a level's end, home) is where the save log is folded into the file.
        if (m_store) m_store->checkpoint();
        doLoad(name);
    }

    // 8.
    for (System* s : m_systems) s->render();
    if (m_store) m_store->commit();
}

void Engine::appPause(bool paused) {
    // The size is read anew at each turn, so components added by a hook are reached as well.
    // Disabled components on shown objects are told too; those on hidden objects are not.
    for (size_t i = 0; i < m_all.size(); ++i) {
        Component* c = m_all[i];
        if (!c->m_destroyed && c->object().activeInHierarchy()) c->onAppPause(paused);
    }
    store().commit();
    // The app may not come back: the save goes into the file itself now.
    if (paused) store().checkpoint();
}

void Engine::appQuit() {
    // Goes through components as appPause does, then commits what the hooks saved, this time
    // without a checkpoint.
    for (size_t i = 0; i < m_all.size(); ++i) {
        Component* c = m_all[i];
        if (!c->m_destroyed && c->object().activeInHierarchy()) c->onAppQuit();
    }
    store().commit();
}

}  // namespace nl
