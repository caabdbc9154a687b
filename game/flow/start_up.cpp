#include "game/flow/start_up.hpp"

#include "engine/core/engine.hpp"

namespace nl {

NL_COMPONENT(StartUp) { r.field("startUpTime", &StartUp::startUpTime); }

void StartUp::onFrame() {
    if (startUpTime > 0) {
        startUpTime -= time().deltaTime();
        return;
    }
    // Asked again every frame until the scene changes; the last request of a frame wins.
    engine().loadScene("Main");
}

}  // namespace nl
