#pragma once
// RunLink: in the start-up scene, the run a friend sent (the app's launch value "run", from
// --run CODE). A run that reads well and was made on this version of its level opens that level,
// where GhostRace races it, when the player has opened that level. Any other code is refused with a
// line on the start-up screen, and the game goes home as it always does: a code from a stranger
// never touches the save.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class RunLink : public Component {
  public:
    // What a code is worth here: the level to race it on (0 when refused) and, refused, the
    // line that says why. Reads the save, never writes it.
    struct Verdict {
        int level = 0;
        std::string said;
    };
    static Verdict Judge(Engine& engine, const std::string& code);
    // The code in what the player pasted: spaces and line ends around it go, and of a whole
    // link ("...#run=CODE") the part after "run=" is the code.
    static std::string CodeIn(const std::string& pasted);

    void onFrame() override;

    Ref<GameObject> note;  // the line on the start-up screen
    std::string said;      // what it said; empty when no code was given or the code was good
    int level = 0;         // the level the run opened

    static constexpr const char* kUnreadable = "This run can't be read";
    static constexpr float kHoldSeconds = 3.0f;  // more time on the start-up screen to read it

  private:
    static bool IsOpen(Engine& engine, int level);
    bool m_done = false;
};

}  // namespace nl
