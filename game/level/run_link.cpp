#include "game/level/run_link.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/ui.hpp"
#include "game/level/ghost_run.hpp"

namespace nl {

NL_COMPONENT(RunLink) {
    r.field("note", &RunLink::note).field("said", &RunLink::said).field("level", &RunLink::level);
}

void RunLink::onFrame() {
    if (m_done) return;
    m_done = true;
    const std::string& code = engine().launchValue("run");
    if (code.empty()) return;
    const auto run = GhostRun::fromCode(code);
    if (run && run->version == levelVersion(run->level)) {
        level = run->level;
        Log::line("RunLink: racing the run given for level " + std::to_string(level) + ".");
        engine().loadScene(std::to_string(level));
        return;
    }
    if (run) {
        const int n = run->level;
        const int world = (n - 1) / 45 + 1, inWorld = (n - 1) % 45 + 1;
        said = "This run was made on another version of level " + std::to_string(world) + " - " +
               std::to_string(inWorld);
    } else {
        said = kUnreadable;
    }
    Log::line("RunLink: " + said + "; it is not raced.");
    if (GameObject* o = note.get()) {
        if (Text* t = o->getComponent<Text>()) t->text = said;
        o->setActive(true);
    }
    if (GameObject* o = engine().find("StartUp"))
        engine().invoke(o, "StartUp", "Hold", Arg{kHoldSeconds});
}

}  // namespace nl
