#include "game/flow/start_up.hpp"

#include "engine/core/engine.hpp"

namespace nl {

NL_COMPONENT(StartUp) {
    r.field("startUpTime", &StartUp::startUpTime);
    r.method("Hold", &StartUp::Hold);
}

void StartUp::Hold(float seconds) {
    if (seconds > 0) startUpTime += seconds;
}

void StartUp::onFrame() {
    if (startUpTime > 0) {
        startUpTime -= time().deltaTime();
        return;
    }
    // Asked once: a home scene that cannot be loaded says why in one line, and the start-up
    // scene stays, rather than the same refusal being logged every frame.
    if (m_requested) return;
    m_requested = true;
    engine().loadScene("Main");
}

}  // namespace nl
