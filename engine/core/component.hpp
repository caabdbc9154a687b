#pragma once
// Component: a piece of behaviour on a scene object, and the contract of every lifecycle hook.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Engine;
class GameObject;
class StepTask;
class Component;
struct Time;

// What a zone (trigger area) or contact hook is told about the other side.
struct Collision {
    GameObject* other = nullptr;         // the other object (never null inside a hook)
    Component* otherCollider = nullptr;  // the other side's collider component
    Component* collider = nullptr;       // our own collider that took part
    Vec2 normal;                         // contacts: from us towards the other, world space
    Vec2 point;                          // contacts: a world point of the touch
    Vec2 relativeVelocity;               // contacts: other's velocity minus ours at Enter
};

// A finger or the mouse on a UI control. Positions are logical screen coordinates.
struct PointerEvent {
    int finger = 0;
    Vec2 position;
};

// Which hooks a component type overrides; the engine only calls those it needs.
enum Hook : uint32_t {
    kHookBegin = 1u << 0,
    kHookFrame = 1u << 1,
    kHookLateFrame = 1u << 2,
    kHookPhysicsStep = 1u << 3,
    kHookZone = 1u << 4,  // any of onZoneEnter, onZoneStay, onZoneExit
    kHookZoneStay = 1u << 5,
    kHookContact = 1u << 6,  // any of onContactEnter, onContactStay, onContactExit
    kHookContactStay = 1u << 7,
    // Not a hook: the type is a kept service (Reflector::keptService).
    kHookKeptService = 1u << 8,
};

class Component {
  public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& object() const { return *m_object; }
    Engine& engine() const;
    Time& time() const;
    const std::string& typeName() const { return *m_typeName; }
    // The registered type's id (Registry), 0 for a component the registry did not make.
    uint32_t typeId() const {
        if (m_typeId == kTypeIdUnknown) m_typeId = lookUpTypeId();
        return m_typeId;
    }

    // A disabled component gets no frame or physics hooks; its object stays as it is.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Lifecycle hooks, in the order the frame runs them:
    //
    // onCreate       when the object is created with its scene, by instantiate or by
    //                addComponent, after the whole scene (or copy) is built and its references
    //                are resolved. Runs for hidden objects too. May destroy its own object.
    // onPhysicsStep  every fixed 0.02 s step, before the physics world steps; never while the
    //                time scale is 0, and not before the component's onBegin. Forces added
    //                here act over this step.
    // onZone*/onContact*  after each physics step, outside the physics engine: Enter and Exit as
    //                overlaps begin and end, Stay for each overlap still present. Not delivered
    //                to an object that was destroyed or hidden during the step.
    // onBegin        once, before the first onFrame the component gets (the frame after it was
    //                created, or the first frame it is active and enabled).
    // onFrame        every frame for active, enabled components, also at time scale 0 (the
    //                frame time is then 0).
    // onLateFrame    after every onFrame of the frame and every StepTask step.
    // onEnable / onDisable  when the component becomes active-and-enabled or stops being so
    //                after creation (showing or hiding the object or a parent, setEnabled).
    // onDestroy      just before the component is freed (end of frame, scene load, app end).
    // onAppPause     the operating system backgrounds (true) or brings back (false) the app.
    // onAppQuit      the app is about to end; the save store is still open.
    // onPress, onRelease, onHoverEnter, onHoverExit  pointers on a UI control of this object,
    //                during the input stage at the start of the frame.
    //
    // Objects and components are never freed while a hook list is being walked: destroy() marks
    // them at once (they get no more hooks and are not found) and frees them at the frame's end.
    virtual void onCreate() {}
    virtual void onBegin() {}
    virtual void onFrame() {}
    virtual void onLateFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onZoneEnter(const Collision&) {}
    virtual void onZoneStay(const Collision&) {}
    virtual void onZoneExit(const Collision&) {}
    virtual void onContactEnter(const Collision&) {}
    virtual void onContactStay(const Collision&) {}
    virtual void onContactExit(const Collision&) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onAppPause(bool /*paused*/) {}
    virtual void onAppQuit() {}
    virtual void onPress(const PointerEvent&) {}
    virtual void onRelease(const PointerEvent&) {}
    virtual void onHoverEnter(const PointerEvent&) {}
    virtual void onHoverExit(const PointerEvent&) {}

    // Starts a task owned by this component; its first step runs inside this call.
    // Returns an id for stopTask. Tasks end with their owner.
    int startTask(StepTask task);
    void stopTask(int id);
    void stopAllTasks();

    const LifeToken& lifeToken() const { return m_life; }

    // Engine bookkeeping.
    GameObject* m_object = nullptr;
    const std::string* m_typeName = nullptr;
    uint32_t m_hooks = 0;
    bool m_begun = false;
    bool m_created = false;
    bool m_destroyed = false;
    bool m_wasLive = false;  // last reported active-and-enabled state, for onEnable/onDisable
    static constexpr uint32_t kTypeIdUnknown = ~0u;
    mutable uint32_t m_typeId = kTypeIdUnknown;

  private:
    uint32_t lookUpTypeId() const;
    bool m_enabled = true;
    LifeToken m_life;
};

}  // namespace nl
