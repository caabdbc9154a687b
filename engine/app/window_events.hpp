#pragma once
// Private to the window app (and its tests): SDL's events turned into the engine's Input and
// notices, and into a recording of what was played.
#include <map>
#include <vector>

#include <SDL.h>

#include "engine/app/script.hpp"

namespace nl {

class Engine;
class Renderer;

class WindowEvents {
  public:
    static constexpr int kMouseFinger = 0;

    // `record`: keep every event as a script line for --record.
    WindowEvents(Engine& engine, Renderer& renderer, bool record);
    ~WindowEvents();
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;

    // One SDL event, arriving before frame `frame` runs.
    void handle(const SDL_Event& event, long long frame);

    // The window's shape as it stands: a window turned upright pauses the app until it is
    // turned back (the UI shows why meanwhile). The app calls it once the first scene has run
    // a frame; size changes call it too.
    void checkShape();

    bool closed() const { return m_closed; }
    bool minimised() const { return m_minimised; }
    const std::vector<ScriptEvent>& recorded() const { return m_recorded; }

  private:
    void window(const SDL_WindowEvent& w);
    void setPause(bool& reason, bool on);
    void toggleFullscreen();
    void finger(const SDL_TouchFingerEvent& t, Uint32 type);
    void pointer(ScriptEvent::Type type, int finger, Vec2 p);
    void note(ScriptEvent e);
    void padAdded(int deviceIndex);
    void padRemoved(SDL_JoystickID id);
    void padButton(const SDL_ControllerButtonEvent& b);
    void padAxis(const SDL_ControllerAxisEvent& a);

    Engine& m_engine;
    Renderer& m_renderer;
    bool m_record;
    long long m_frame = 0;
    bool m_closed = false;
    bool m_minimised = false, m_unfocused = false, m_background = false, m_upright = false;
    std::map<SDL_FingerID, int> m_fingers;
    struct Pad {
        SDL_GameController* controller;
        PadLayout layout;
    };
    std::map<SDL_JoystickID, Pad> m_pads;  // the plugged-in game controllers
    bool m_padsReady = false;
    std::vector<ScriptEvent> m_recorded;
};

}  // namespace nl
