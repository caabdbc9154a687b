#pragma once
// StepTask: a resumable task (a C++20 coroutine) owned by a component.
//
//   StepTask Mover::MoveHorizontal() {
//       while (x != target) { ...; co_await nl::nextFrame(); }
//   }
//   startTask(MoveHorizontal());   // the first step runs here, inside the call
//
// Later steps run once per frame, after every onFrame and before any onLateFrame, starting with
// the frame after the one it was started in (a task started in onFrame moves once per frame,
// never twice in its first frame). A task may
// also wait for seconds of game time (co_await nl::waitSeconds(2)) or for another task to end
// (co_await OtherTask()), which takes its first step at once as well.
#include <coroutine>
#include <exception>
#include <utility>

namespace nl {

class StepTask {
  public:
    struct promise_type {
        float waitSeconds = 0;  // game seconds still to wait before the next step
        std::coroutine_handle<promise_type> child;  // a nested task being awaited

        StepTask get_return_object() {
            return StepTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Lazy start: the owner resumes it once, inside startTask, for the first step.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    StepTask() = default;
    explicit StepTask(Handle h) : m_handle(h) {}
    StepTask(StepTask&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    StepTask& operator=(StepTask&& o) noexcept {
        if (this != &o) {
            destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    StepTask(const StepTask&) = delete;
    StepTask& operator=(const StepTask&) = delete;
    ~StepTask() { destroy(); }

    bool valid() const { return static_cast<bool>(m_handle); }
    bool done() const { return !m_handle || m_handle.done(); }

    // Runs one step. dt is this frame's game time, used by waitSeconds. Returns false once done.
    bool step(float dt) {
        if (done()) return false;
        auto& p = m_handle.promise();
        if (p.child) {
            StepTask child(p.child);  // borrowed for the step, released below
            bool running = child.step(dt);
            child.release();
            if (running) return true;
            p.child.destroy();
            p.child = {};
        } else if (p.waitSeconds > 0) {
            p.waitSeconds -= dt;
            if (p.waitSeconds > 0) return true;
        }
        m_handle.resume();
        return !m_handle.done();
    }

    // Awaiting a task from another task: the inner task runs its first step at once, and the
    // outer one continues in the step in which the inner one ends.
    bool await_ready() {
        if (!m_handle) return true;
        m_handle.resume();
        return m_handle.done();
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> outer) {
        outer.promise().child = std::exchange(m_handle, {});
    }
    void await_resume() {}

  private:
    // Lets go of the coroutine without ending it (its owner ends it).
    void release() { m_handle = {}; }
    void destroy() {
        if (m_handle) {
            if (m_handle.promise().child) m_handle.promise().child.destroy();
            m_handle.destroy();
            m_handle = {};
        }
    }
    Handle m_handle;
};

// co_await nextFrame(): the task continues in the next frame's task stage.
struct nextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// co_await waitSeconds(s): the task continues once s seconds of game time have passed.
struct waitSeconds {
    float seconds;
    bool await_ready() const noexcept { return seconds <= 0; }
    void await_suspend(StepTask::Handle h) const noexcept { h.promise().waitSeconds = seconds; }
    void await_resume() const noexcept {}
};

}  // namespace nl
