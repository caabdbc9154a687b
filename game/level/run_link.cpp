#include "game/level/run_link.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/catalogue/level_catalogue.hpp"
#include "game/flow/save_keys.hpp"
#include "game/level/ghost_run.hpp"

namespace nl {

NL_COMPONENT(RunLink) {
    r.field("note", &RunLink::note).field("said", &RunLink::said).field("level", &RunLink::level);
}

// A link opens only a level the player could open from the level select, so that a run from
// anyone never skips a world's stars or a level's unlock.
bool RunLink::IsOpen(Engine& engine, int level) {
    const SaveStore& store = engine.store();
    const CatalogueLevel* l = LevelCatalogue::get().numbered(level);
    const std::string key = keys::worldKeyOfLevel(level);
    if (!l || key.empty()) return false;
    // A save that never went home opens the first level, as its first visit home would.
    const int count = store.has(key) ? store.getInt(key) : (l->world == 1 ? 1 : 0);
    return l->position <= count;
}

std::string RunLink::CodeIn(const std::string& pasted) {
    const char* kSpace = " \t\r\n";
    const size_t first = pasted.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    std::string code = pasted.substr(first, pasted.find_last_not_of(kSpace) - first + 1);
    if (const size_t at = code.rfind("run="); at != std::string::npos) code = code.substr(at + 4);
    return code;
}

RunLink::Verdict RunLink::Judge(Engine& engine, const std::string& code) {
    Verdict v;
    const auto run =
        code.size() <= GhostRun::kMaxCodeChars ? GhostRun::fromCode(code) : std::nullopt;
    if (run && LevelCatalogue::get().numbered(run->level) &&
        run->version == levelVersion(run->level) && IsOpen(engine, run->level)) {
        v.level = run->level;
        return v;
    }
    // A run of a level this game does not have is no run it can read.
    if (!run || !LevelCatalogue::get().numbered(run->level)) {
        v.said = kUnreadable;
    } else {
        const int n = run->level;
        const CatalogueLevel* l = LevelCatalogue::get().numbered(n);
        const std::string name =
            l ? std::to_string(l->world) + " - " + std::to_string(l->position) : std::to_string(n);
        v.said = run->version != levelVersion(n)
                     ? "This run was made on another version of level " + name
                     : "Level " + name + " is not open yet";
    }
    return v;
}

void RunLink::onFrame() {
    if (m_done) return;
    m_done = true;
    const std::string& code = engine().launchValue("run");
    if (code.empty()) return;
    const Verdict v = Judge(engine(), code);
    if (v.level > 0) {
        level = v.level;
        Log::line("RunLink: racing the run given for level " + std::to_string(level) + ".");
        engine().loadScene(std::to_string(level));
        return;
    }
    said = v.said;
    Log::line("RunLink: " + said + "; it is not raced.");
    setText(note, said);
    show(note, true);
    if (GameObject* o = engine().find("StartUp"))
        engine().invoke(o, "StartUp", "Hold", Arg{kHoldSeconds});
}

}  // namespace nl
