#pragma once
// A checked reference to a scene object or component. It reads as null once its target has
// been freed, so a link to a destroyed object is never followed through a stale pointer.
#include <memory>

namespace nl {

// Every object and component owns one of these; references watch it.
using LifeToken = std::shared_ptr<char>;

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }

    T* get() const { return m_life.expired() ? nullptr : m_ptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    bool operator==(const T* other) const { return get() == other; }

    Ref& operator=(T* target) {
        reset(target);
        return *this;
    }
    void reset(T* target = nullptr) {
        m_ptr = target;
        if (target)
            m_life = target->lifeToken();
        else
            m_life.reset();
    }

  private:
    T* m_ptr = nullptr;
    std::weak_ptr<char> m_life;
};

}  // namespace nl
