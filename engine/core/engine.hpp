#pragma once
// Engine: the scene manager and the frame. One Engine runs the game; tests make their own.
//
// The frame, in order (Engine::frame):
//   1. input: key edges for this frame; pointers routed to UI controls (systems' input stage)
//   2. fixed steps of 0.02 s (none at time scale 0): every onPhysicsStep, then each system's
//      fixedStep (physics: forces, world step, zone/contact events, transforms written back)
//   3. onBegin for components that have not had their first frame
//   4. onFrame
//   5. one step of every running StepTask
//   6. onLateFrame
//   7. delayed destroys that fell due, marked objects freed; a requested scene load
//   8. systems' render stage (window app only), then the save store commits the frame
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/step_task.hpp"
#include "engine/core/time.hpp"

namespace nl {

class Input;
class SaveStore;

// A module that takes part in the frame (physics, UI routing, rendering, audio).
class System {
  public:
    virtual ~System() = default;
    virtual void input() {}                  // stage 1, after key edges
    virtual void fixedStep(float /*dt*/) {}  // stage 2, after every onPhysicsStep
    virtual void lateFrame() {}              // after stage 6, before destroys
    virtual void render() {}                 // stage 8
    virtual void sceneUnloading() {}         // before the old scene's objects are freed
    virtual void sceneLoaded() {}            // after the new scene's onCreate calls
};

// Settings read from the scene file's top level.
struct SceneSettings {
    Vec2 gravity{0, -9.81f};
    // Solid colliders without a body share one static physics body (fewer bodies for the
    // physics engine to walk every step). One that is moved later gets a body of its own.
    bool mergeStatic = false;
};

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the running game uses (the latest one made).
    static Engine& current();
    // A number no other run of this process has: a new engine, and each clear() (the world
    // torn down, as at the end of a run), gets a new one. What a run is told apart by, where an
    // address could be that of an engine made after an earlier one went.
    unsigned long long run() const { return m_run; }

    Time& time() { return m_time; }
    Input& input() { return *m_input; }
    // The save store; tests and the apps set it. Without one, a store in memory serves.
    SaveStore& store();
    void setStore(std::unique_ptr<SaveStore> store);

    // Systems and services, one per type.
    // A service is either a System the app adds, or a kept component: a component type that
    // declares itself one (Reflector::keptService) becomes the service of its type when the
    // first one is created, is kept across scene loads, and stays the service until it is
    // destroyed. That is the one lifetime rule for the game's managers: the first wins, a
    // later one (a scene that names it again) goes with its object before its onCreate.
    // A type that is neither (an interface a lower part of the game declares, answered by a
    // kept component above it) finds the kept component that answers it, so the lower part
    // never names the class; when more than one answers, the one made first.
    // Null when there is none; each Engine has its own, so nothing outlives the engine.
    // Components ask for the same few services every frame (the screen's size, the camera):
    // each type gets a slot, so a look-up after the first is an index, not a map search.
    template <class T>
    T* service() const {
        const size_t slot = serviceSlot<T>();
        if (slot >= m_serviceSlots.size()) m_serviceSlots.resize(slot + 1);
        ServiceSlot& s = m_serviceSlots[slot];
        if (!s.known) {
            if constexpr (std::is_base_of_v<Component, T>) {
                auto it = m_keptServices.find(typeid(T));
                s.service = it == m_keptServices.end() ? nullptr : static_cast<T*>(it->second);
            } else if constexpr (std::is_base_of_v<System, T>) {
                auto it = m_services.find(typeid(T));
                s.service = it == m_services.end() ? nullptr : static_cast<T*>(it->second.get());
            } else {
                static_assert(std::is_polymorphic_v<T>,
                              "service<T>: T is a System, a kept component or an interface "
                              "(a class with virtual functions) that a kept component answers");
                auto answers = [](Component* c) { return dynamic_cast<T*>(c) != nullptr; };
                auto it = std::find_if(m_keptOrder.begin(), m_keptOrder.end(), answers);
                s.service = it == m_keptOrder.end() ? nullptr : dynamic_cast<T*>(*it);
            }
            s.known = true;
        }
        return static_cast<T*>(s.service);
    }
    template <class T, class... A>
    T& addService(A&&... args) {
        auto s = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *s;
        addService(typeid(T), std::move(s));
        return ref;
    }
    void addService(std::type_index type, std::unique_ptr<System> system);

    // ---- what the app was started with for the game (a shared run's code), by name; a name
    // never set reads as the empty text
    void setLaunchValue(const std::string& name, std::string value) {
        m_launchValues[name] = std::move(value);
    }
    const std::string& launchValue(const std::string& name) const {
        static const std::string none;
        auto it = m_launchValues.find(name);
        return it == m_launchValues.end() ? none : it->second;
    }

    // ---- a run's code handed on to the player's other apps (the page makes it a link and
    // shares, copies or shows it). Only the page sets a sharer; the desktop has none. Sharing
    // takes its time (the player picks an app): the sharer tells what became of it, in the
    // player's words, through setShareSaid, and each telling counts up shareSaidCount.
    void setLinkSharer(std::function<void(const std::string& code)> sharer) {
        m_linkSharer = std::move(sharer);
    }
    bool canShareLinks() const { return static_cast<bool>(m_linkSharer); }
    void shareLink(const std::string& code) {
        if (m_linkSharer) m_linkSharer(code);
    }
    void setShareSaid(std::string said) {
        m_shareSaid = std::move(said);
        ++m_shareSaidCount;
    }
    const std::string& shareSaid() const { return m_shareSaid; }
    unsigned shareSaidCount() const { return m_shareSaidCount; }

    // ---- the text the player copied in another app (the system clipboard). The desktop window
    // sets the reader; without one (headless, tests) the clipboard reads as empty.
    void setClipboardReader(std::function<std::string()> reader) {
        m_clipboardReader = std::move(reader);
    }
    std::string clipboardText() const { return m_clipboardReader ? m_clipboardReader() : ""; }

    // ---- scenes
    const std::string& activeSceneName() const { return m_sceneName; }
    const SceneSettings& sceneSettings() const { return m_settings; }
    // Asks for a scene load at the end of this frame. The last request of a frame wins.
    void loadScene(const std::string& name);
    // Loads now (start-up, tests). False, with a log line, when the scene is missing or broken;
    // the current scene then stays.
    bool loadSceneNow(const std::string& name);
    // Loads a scene from JSON text; `file` names it in messages.
    bool loadSceneFromText(const std::string& name, const std::string& text,
                           const std::string& file);
    bool isLoadPending() const { return m_pendingLoad.has_value(); }
    // For a front end whose assets arrive while the game runs (the web page): a requested load
    // waits, frame after frame, until `ready` says its scene can be played. None: loads at once.
    void setLoadGate(std::function<bool(const std::string& scene)> ready) {
        m_loadGate = std::move(ready);
    }

    // Where scene, prefab and other assets live (assets/scenes/<name>.json).
    static std::string assetDir();
    static void setAssetDir(std::string dir);
    // A file inside an asset folder, or nullopt when the name would leave it ("../x", "a/b").
    static std::optional<std::string> assetPath(const std::string& folder, const std::string& name,
                                                const std::string& ext);
    // Scenes that live outside the asset folder (a game's own level packs): `find` gives the file
    // of a scene name it knows, nullopt for every other name, which then comes from scenes/.
    using SceneFinder = std::function<std::optional<std::string>(const std::string& name)>;
    static void setSceneFinder(SceneFinder find);

    // Shown objects of the scene and kept ones, by name ("HUD") or path ("ExitDoor/Door").
    GameObject* find(const std::string& nameOrPath) const;
    // Any object (hidden too) by path from the root, as references in scene files use.
    GameObject* findIncludingHidden(const std::string& path) const;
    GameObject* findWithTag(const std::string& tag) const;
    // Counts changes to what find() can see (objects made, freed, destroyed, shown, hidden,
    // renamed, re-parented); find() answers from memory while it stands still.
    void treeChanged() { ++m_treeVersion; }
    // A component may have become ready for its first frame (made, enabled, shown).
    void beginMayBeDue() { m_beginMayBeDue = true; }
    uint64_t treeVersion() const { return m_treeVersion; }
    // Counts changes of any object's layer (which layers meet is the physics world's own).
    void layerChanged() { ++m_layerVersion; }
    uint64_t layerVersion() const { return m_layerVersion; }
    // Watched objects (GameObject::watch) moved, re-parented or destroyed since the last call,
    // each once, in the order they changed, go to `out` (its old content is dropped); the list
    // starts empty again.
    void takeChangedObjects(std::vector<GameObject*>& out);
    void noteChanged(GameObject* object) {
        object->m_changeIndex = static_cast<uint32_t>(m_changed.size());
        m_changed.push_back(object);
    }
    void forgetChanged(GameObject* object);
    // Takes the object off the list again (its watcher caused the change itself).
    void unnoteChanged(GameObject* object);
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    std::vector<GameObject*> roots() const;  // scene roots, then kept ones

    GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
    // Copies an object with its children and components (reflected fields); references inside
    // the copied tree point into the copy. onCreate runs for the copy before this returns.
    GameObject* instantiate(const GameObject& source, GameObject* parent = nullptr);
    GameObject* instantiate(const Template& source, GameObject* parent = nullptr);
    GameObject* instantiatePrefab(const std::string& prefab, GameObject* parent = nullptr);
    // A copy that is not yet part of the world (the loader places prefab instances with it).
    std::unique_ptr<GameObject> copyTree(const GameObject& source);
    // The prefab's source object, loaded once (never live, never gets hooks). On failure the
    // reason goes to `error` when given, else to the log.
    const GameObject* prefab(const std::string& name, std::string* error = nullptr);
    // A prefab's objects to place in a scene (not yet part of the world). The first use hands
    // over the tree built from the file itself, uncopied (most prefabs are placed once: the
    // level select's 1,840 objects); the template later uses copy is built from the same text
    // when one is first needed. Null on failure, the reason as for prefab().
    std::unique_ptr<GameObject> usePrefab(const std::string& name, std::string* error = nullptr);
    // Marks the object (and all below it) destroyed now; it is freed at the end of the frame.
    // With a delay, the mark is set when that much game time has passed.
    void destroy(GameObject* object, float delaySeconds = 0);
    void keepAcrossLoads(GameObject* object);

    // ---- methods by name (UI callbacks, scripts)
    bool invoke(const Callback& callback);
    bool invoke(GameObject* target, const std::string& component, const std::string& method,
                const Arg& arg = {});

    // ---- the frame
    void frame(float realDeltaTime);
    long long frameCount() const { return m_time.frameCount; }
    // Operating-system notices: each reaches every live component at once, then the store commits.
    void appPause(bool paused);
    void appQuit();
    // Asked by the game (the quit button); the app ends after this frame.
    void requestQuit() { m_quitRequested = true; }
    bool quitRequested() const { return m_quitRequested; }
    // Whether a quit ends the app for good: a desktop app (and a headless run of it) closes, so
    // the game asks first; a page in a browser, on a phone too, is only left behind.
    void setQuitEndsApp(bool ends) { m_quitEndsApp = ends; }
    bool quitEndsApp() const { return m_quitEndsApp; }
    // The screen may sleep by the device's setting (true) or is kept awake (false).
    void setScreenMaySleep(bool maySleep) { m_screenMaySleep = maySleep; }
    bool screenMaySleep() const { return m_screenMaySleep; }

    // Tears the whole world down (every object, kept ones too), calling onDestroy.
    void clear();

    // ---- engine bookkeeping, used by GameObject and the loader
    void registerComponent(Component* c);
    // Runs a new component's onCreate, after the kept-service rule (service()); false when the
    // component was a second of a kept service and its object is gone instead.
    bool createComponent(Component* c);
    // The component is being freed (just before its onDestroy): a kept service stops being one.
    void componentFreed(Component* c);
    void markDestroyed(GameObject* object);
    void componentLiveChanged(Component* c);
    GameObject* addRoot(std::unique_ptr<GameObject> object);
    // Under `parent`, or a root where there is none.
    GameObject* adopt(std::unique_ptr<GameObject> object, GameObject* parent);
    std::unique_ptr<GameObject> releaseRoot(const GameObject* object);
    void markComponentDestroyed(Component* c);
    void makeLive(GameObject* root);  // registers components and runs onCreate, depth first
    void forEachLive(const std::function<void(GameObject&)>& fn) const;

    struct RunningTask {
        Component* owner;
        int id;
        StepTask task;
        long long startedFrame;  // its second step waits for the next frame's task stage
        bool stopped = false;
    };
    int addTask(Component* owner, StepTask task);
    void stopTask(const Component* owner, int id);
    void stopTasks(const Component* owner);

  private:
    unsigned long long m_run = 0;
    void newRun();
    GameObject* findUncached(const std::string& nameOrPath) const;
    void runBegin();
    void runHook(std::vector<Component*>& list, void (Component::*hook)());
    void runTasks();
    void finishFrame();
    void freeDestroyed();
    void compactLists();
    void doLoad(const std::string& name);

    Time m_time;
    std::unique_ptr<Input> m_input;
    std::unique_ptr<SaveStore> m_store;
    std::map<std::type_index, std::unique_ptr<System>> m_services;
    // Kept components by their type; the first of each (see service()).
    std::map<std::type_index, Component*> m_keptServices;
    std::vector<Component*> m_keptOrder;  // the same, in the order they were made
    struct ServiceSlot {
        void* service = nullptr;  // the T* of its slot's type
        bool known = false;       // looked up since the services last changed
    };
    mutable std::vector<ServiceSlot> m_serviceSlots;  // by serviceSlot<T>()
    static size_t nextServiceSlot();
    template <class T>
    static size_t serviceSlot() {
        static const size_t slot = nextServiceSlot();
        return slot;
    }
    std::vector<System*> m_systems;  // in the order they were added

    std::string m_sceneName;
    std::map<std::string, std::string, std::less<>> m_launchValues;
    std::function<void(const std::string& code)> m_linkSharer;
    std::function<std::string()> m_clipboardReader;
    std::string m_shareSaid;
    unsigned m_shareSaidCount = 0;
    SceneSettings m_settings;
    std::vector<GameObject*> m_changed;  // before the objects: they leave it as they go
    std::vector<std::unique_ptr<GameObject>> m_roots;
    std::vector<std::unique_ptr<GameObject>> m_kept;
    // Each prefab read: its text, and its template once one was needed.
    struct PrefabEntry {
        std::string path, text;
        std::unique_ptr<GameObject> tree;
    };
    std::map<std::string, PrefabEntry> m_prefabs;
    const PrefabEntry* readPrefab(const std::string& name, std::string* error);
    std::unique_ptr<GameObject> buildPrefab(const PrefabEntry& entry, const std::string& name,
                                            std::string* error);
    std::optional<std::string> m_pendingLoad;
    std::function<bool(const std::string&)> m_loadGate;
    uint64_t m_treeVersion = 1;
    uint64_t m_layerVersion = 1;
    mutable uint64_t m_findVersion = 0;  // the tree m_found was filled for
    mutable std::unordered_map<std::string, GameObject*> m_found;

    std::vector<Component*> m_all;  // every live component, creation order
    std::vector<Component*> m_beginList, m_frameList, m_lateList, m_physicsList;
    std::vector<std::pair<Ref<GameObject>, double>> m_delayed;  // object, game time due
    bool m_anyDestroyed = false;
    // Set when a waiting component may have become ready: the begin list is looked at only then.
    bool m_beginMayBeDue = true;
    std::vector<std::unique_ptr<RunningTask>> m_tasks;  // stable: a task may start others
    bool m_inTasks = false;
    int m_nextTaskId = 1;
    bool m_quitRequested = false;
    bool m_quitEndsApp = true;
    bool m_screenMaySleep = true;
};

}  // namespace nl
