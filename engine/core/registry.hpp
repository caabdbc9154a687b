#pragma once
// The component registry: maps the type names used in scene files to classes, with each class's
// reflected fields (set from scenes, copied by instantiate, written to the dump) and its
// invokable methods (targets of UI callbacks).
//
//   NL_COMPONENT(Coin) {
//       r.field("coinValue", &Coin::coinValue)
//        .method("Collect", &Coin::Collect);
//   }
//
// The block sits in the component's .cpp; it registers the type before main runs.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class GameObject;

// The argument of a method call from a UI callback or a script.
using Arg = std::variant<std::monostate, bool, int, float, std::string>;

// A UI callback: on an event, call `method` of the `component` on the object at `target`.
struct Callback {
    std::string target;  // object path as written in the scene
    std::string component;
    std::string method;
    Arg arg;
    Ref<GameObject> resolved;  // set by the loader
};

// An object to copy from: either an object of the scene (often hidden) or a prefab file.
struct Template {
    Ref<GameObject> object;
    std::string prefab;  // prefab name, assets/prefabs/<name>.json
    // The Ref reads as null once its object is freed, so a template without a prefab name becomes
    // empty again when its object is destroyed.
    bool empty() const { return !object && prefab.empty(); }
};

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Color,
    Enum,
    ObjectRef,
    ComponentRef,
    Template,
    Callbacks,
    IntList,
    FloatList,
    StringList,
    Vec2List,
    Vec3List,
    ObjectRefList,
    ComponentRefList,
};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    // Where the value lives; null for a flag worked out by accessors (getFlag, setFlag).
    std::function<void*(Component&)> address;
    std::function<bool(Component&)> getFlag;
    std::function<void(Component&, bool)> setFlag;
    // Component references: accepts a component of the right type and stores it.
    std::function<bool(void* field, Component* target)> assignComponent;
    std::function<Component*(void* field, size_t index)> readComponent;  // index for lists
    std::function<void(void* field)> clearList;
    std::string refTypeName;             // for messages
    std::vector<std::string> enumNames;  // enum fields: names by value, from 0
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&, const Arg&)> invoke;
    bool takesArg = false;
};

struct TypeInfo {
    std::string name;
    uint32_t id = 0;  // 1, 2, ... in the order types were registered
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    // Bit mask of kHook flags worked out by Registry::hooksOf from the methods the class
    // overrides.
    uint32_t hooks = 0;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Exact, case-sensitive search in registration order; null when nothing matches. The pointer
    // refers into the vector, so it does not survive a new registration of the same type.
    const FieldInfo* field(const std::string& n) const;
    const MethodInfo* method(const std::string& n) const;
};

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVec : std::false_type {};
template <class T>
struct IsVec<std::vector<T>> : std::true_type {
    using Elem = T;
};

template <class M>
constexpr FieldKind kindOf() {
    if constexpr (std::is_same_v<M, bool>)
        return FieldKind::Bool;
    else if constexpr (std::is_enum_v<M>)
        return FieldKind::Enum;
    else if constexpr (std::is_same_v<M, int>)
        return FieldKind::Int;
    else if constexpr (std::is_same_v<M, float>)
        return FieldKind::Float;
    else if constexpr (std::is_same_v<M, std::string>)
        return FieldKind::String;
    else if constexpr (std::is_same_v<M, Vec2>)
        return FieldKind::Vec2;
    else if constexpr (std::is_same_v<M, Vec3>)
        return FieldKind::Vec3;
    else if constexpr (std::is_same_v<M, Color>)
        return FieldKind::Color;
    else if constexpr (std::is_same_v<M, Template>)
        return FieldKind::Template;
    else if constexpr (std::is_same_v<M, std::vector<Callback>>)
        return FieldKind::Callbacks;
    else if constexpr (std::is_same_v<M, Ref<GameObject>>)
        return FieldKind::ObjectRef;
    else if constexpr (IsRef<M>::value)
        return FieldKind::ComponentRef;
    else if constexpr (std::is_same_v<M, std::vector<int>>)
        return FieldKind::IntList;
    else if constexpr (std::is_same_v<M, std::vector<float>>)
        return FieldKind::FloatList;
    else if constexpr (std::is_same_v<M, std::vector<std::string>>)
        return FieldKind::StringList;
    else if constexpr (std::is_same_v<M, std::vector<Vec2>>)
        return FieldKind::Vec2List;
    else if constexpr (std::is_same_v<M, std::vector<Vec3>>)
        return FieldKind::Vec3List;
    else if constexpr (std::is_same_v<M, std::vector<Ref<GameObject>>>)
        return FieldKind::ObjectRefList;
    else if constexpr (IsVec<M>::value && IsRef<typename IsVec<M>::Elem>::value)
        return FieldKind::ComponentRefList;
    else
        static_assert(
            sizeof(M) == 0,
            "this field type cannot be reflected; use bool, int, float, "
            "string, Vec2, Vec3, Color, an enum, Ref<...>, Template or a vector of those");
}

template <class Fn>
struct MethodTraits;
template <class C>
struct MethodTraits<void (C::*)()> {
    using ArgT = void;
};
template <class C, class A>
struct MethodTraits<void (C::*)(A)> {
    using ArgT = std::decay_t<A>;
};

template <class T, class R>
std::function<Component*(void*, size_t)> reader() {
    // Null means either an index out of range or a reference whose target is unset or freed, so a
    // null entry does not mark the end of a list.
    return [](void* f, size_t i) -> Component* {
        if constexpr (IsVec<R>::value) {
            auto& v = *static_cast<R*>(f);
            return i < v.size() ? static_cast<Component*>(v[i].get()) : nullptr;
        } else {
            return i == 0 ? static_cast<Component*>(static_cast<R*>(f)->get()) : nullptr;
        }
    };
}
}  // namespace detail

template <class T>
class Reflector {
  public:
    explicit Reflector(TypeInfo& info) : m_info(info) {}

    // Declares the type a kept service: a scene that names it declares the service. The
    // engine keeps the first one made across scene loads and hands it out through
    // Engine::service<T>(); a later one, from a scene that names it again, is removed with
    // its object before it is created.
    Reflector& keptService() {
        m_info.hooks |= kHookKeptService;
        return *this;
    }

    template <class M>
    Reflector& field(const char* name, M T::*member, std::vector<std::string> enumNames = {}) {
        FieldInfo f;
        f.name = name;
        f.kind = detail::kindOf<M>();
        // Captures the member pointer by value, so the function stays usable after the Reflector
        // is gone.
        f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        f.enumNames = std::move(enumNames);
        if constexpr (detail::kindOf<M>() == FieldKind::Enum) {
            // FieldInfo does not record which enum it was, so a fixed size lets the value be
            // accessed through the untyped address as an int.
            static_assert(sizeof(M) == sizeof(int), "reflected enums must be int-sized");
        }
        if constexpr (detail::kindOf<M>() == FieldKind::ComponentRef) {
            using Target = typename detail::IsRef<M>::Target;
            f.assignComponent = [](void* field, Component* c) {
                // A null or wrongly typed component fails the cast; the field then keeps its old
                // value and the caller gets false.
                auto* t = dynamic_cast<Target*>(c);
                if (!t) return false;
                *static_cast<M*>(field) = t;
                return true;
            };
            f.readComponent = detail::reader<T, M>();
        } else if constexpr (detail::kindOf<M>() == FieldKind::ComponentRefList) {
            using Elem = typename detail::IsVec<M>::Elem;
            using Target = typename detail::IsRef<Elem>::Target;
            f.assignComponent = [](void* field, Component* c) {
                auto* t = dynamic_cast<Target*>(c);
                if (!t) return false;
                static_cast<M*>(field)->push_back(Elem(t));
                return true;
            };
            f.readComponent = detail::reader<T, M>();
            f.clearList = [](void* field) { static_cast<M*>(field)->clear(); };
        }
        m_info.fields.push_back(std::move(f));
        return *this;
    }

    // A true/false field the component works out from a state of its own rather than keeps in
    // a member: scenes set it, copies and the dump read it like any bool, so one state can stand
    // behind several flags under the names files already use.
    Reflector& flag(const char* name, bool (T::*get)() const, void (T::*set)(bool)) {
        FieldInfo f;
        f.name = name;
        f.kind = FieldKind::Bool;
        f.address = [](Component&) -> void* { return nullptr; };
        f.getFlag = [get](Component& c) { return (static_cast<T&>(c).*get)(); };
        f.setFlag = [set](Component& c, bool v) { (static_cast<T&>(c).*set)(v); };
        m_info.fields.push_back(std::move(f));
        return *this;
    }

    template <class Fn>
    Reflector& method(const char* name, Fn fn) {
        using ArgT = typename detail::MethodTraits<Fn>::ArgT;
        MethodInfo m;
        m.name = name;
        if constexpr (std::is_void_v<ArgT>) {
            // The argument is ignored, so a callback that carries one can still call a method
            // without parameters.
            m.invoke = [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); };
        } else {
            m.takesArg = true;
            m.invoke = [fn](Component& c, const Arg& a) {
                (static_cast<T&>(c).*fn)(argAs<ArgT>(a));
            };
        }
        m_info.methods.push_back(std::move(m));
        return *this;
    }

    // Converts to the parameter type without ever failing. An int 5 becomes "5" for a string
    // parameter, and a float 2.7 becomes 2 for an int. Text is not parsed into numbers: a string
    // or an unset Arg gives 0 or false, and a string parameter accepts only a string or an int,
    // otherwise it gets empty text.
    template <class A>
    static A argAs(const Arg& a) {
        if constexpr (std::is_same_v<A, std::string>) {
            if (auto* s = std::get_if<std::string>(&a)) return *s;
            if (auto* i = std::get_if<int>(&a)) return std::to_string(*i);
            return {};
        } else if constexpr (std::is_enum_v<A>) {
            return static_cast<A>(argAs<int>(a));
        } else {
            if (auto* i = std::get_if<int>(&a)) return static_cast<A>(*i);
            if (auto* f = std::get_if<float>(&a)) return static_cast<A>(*f);
            if (auto* b = std::get_if<bool>(&a)) return static_cast<A>(*b);
            return A{};
        }
    }

  private:
    TypeInfo& m_info;
};

class Registry {
  public:
    // T needs a default constructor. The constant result exists so that NL_COMPONENT can run this
    // call as the initialiser of a static.
    template <class T>
    static bool add(const char* name, void (*reflect)(Reflector<T>&)) {
        TypeInfo& info = slot(name, typeid(T));
        info.create = [] { return std::unique_ptr<Component>(new T()); };
        info.hooks = hooksOf<T>();
        Reflector<T> r(info);
        reflect(r);
        return true;
    }
    static const TypeInfo* find(const std::string& name);
    static const TypeInfo* find(std::type_index type);
    template <class T>
    static const std::string& nameOf() {
        // Looks up exactly T; a registered base or derived class does not count.
        const TypeInfo* t = find(typeid(T));
        return t ? t->name : unregistered();
    }
    static std::vector<std::string> names();
    // The id of the type registered under this name, 0 when there is none.
    static uint32_t idOf(const std::string& name);

    // Which hooks T overrides (a method T does not override has Component's type).
    template <class T>
    static constexpr uint32_t hooksOf() {
        uint32_t h = 0;
        if (!std::is_same_v<decltype(&T::onBegin), void (Component::*)()>) h |= kHookBegin;
        if (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) h |= kHookFrame;
        if (!std::is_same_v<decltype(&T::onLateFrame), void (Component::*)()>) h |= kHookLateFrame;
        if (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>)
            h |= kHookPhysicsStep;
        using Event = void (Component::*)(const Collision&);
        if (!std::is_same_v<decltype(&T::onZoneStay), Event>) h |= kHookZone | kHookZoneStay;
        if (!std::is_same_v<decltype(&T::onZoneEnter), Event> ||
            !std::is_same_v<decltype(&T::onZoneExit), Event>)
            h |= kHookZone;
        if (!std::is_same_v<decltype(&T::onContactStay), Event>)
            h |= kHookContact | kHookContactStay;
        if (!std::is_same_v<decltype(&T::onContactEnter), Event> ||
            !std::is_same_v<decltype(&T::onContactExit), Event>)
            h |= kHookContact;
        return h;
    }

  private:
    static TypeInfo& slot(const char* name, std::type_index type);
    static const std::string& unregistered();
};

}  // namespace nl

#define NL_COMPONENT(Type)                                   \
    static void nlReflect_##Type(::nl::Reflector<Type>& r);  \
    [[maybe_unused]] static const bool nlRegistered_##Type = \
        ::nl::Registry::add<Type>(#Type, &nlReflect_##Type); \
    static void nlReflect_##Type([[maybe_unused]] ::nl::Reflector<Type>& r)
