#pragma once
// The designer's note in the window: when F5 cannot play the edited map, the reason stands in
// a band at the top of the window over the level that goes on running, until a reload works.
#include <string>
#include <vector>

namespace nl {

class Engine;
class GameObject;

// Shows `lines` (the last few that say why) in the note, making it when there is none.
void showMapNote(Engine& engine, const std::vector<std::string>& lines);
// Takes the note away, if one is shown.
void clearMapNote(Engine& engine);
// The note's object ("MapNote"), or none.
GameObject* mapNote(Engine& engine);

}  // namespace nl
