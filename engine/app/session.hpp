#pragma once
// What the headless app and the window app share around the one Engine of a run: the asset
// folder, the seed, the input script, the clock, the save store, the systems, and the end of
// the run (dump, store closed, world torn down).
#include <memory>
#include <string>
#include <vector>

#include "engine/app/options.hpp"
#include "engine/app/script.hpp"
#include "engine/core/clock.hpp"

namespace nl {

class Engine;

class AppSession {
  public:
    AppSession();
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    enum class ClockMode {
        Frames,  // starts at --now (or the real now) and runs with the frames, unscaled
        Wall,    // the real clock, moved by --now and by the script's `clock` jumps
    };
    // Sets everything up from the options; false, with a log line, when they cannot be used
    // (the app then ends with exit code 2). `headless` decides which systems are installed.
    bool setUp(const Options& options, bool headless, ClockMode clock,
               const std::string& defaultStore);
    Engine& engine() { return *m_engine; }

    // Loads the start scene (--scene or the start-up scene); false (logged) when it fails.
    bool loadFirstScene();
    // Applies the script events due by `frame`; false once the script says `app quit`.
    bool applyDue(long long frame);
    // The rest of the script, for apps that record what was played on top of it.
    const std::vector<ScriptEvent>& script() const { return m_events; }

    // Ends the run: the dump, the store closed, the world and the engine torn down, the clock
    // given back.
    // Returns the exit code (a failed dump turns success into 2).
    int finish(int code);

  private:
    void apply(const ScriptEvent& e);

    Options m_options;
    std::unique_ptr<Engine> m_engine;
    std::vector<ScriptEvent> m_events;
    size_t m_next = 0;
    bool m_quit = false;
    ClockMode m_clockMode = ClockMode::Frames;
    DateTime m_clockBase = 0;  // Frames: the start; Wall: the offset from the real clock
    bool m_finished = false;
};

}  // namespace nl
