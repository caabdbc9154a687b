#pragma once
// Playing a level straight from its map: the level converter turns the map into the level's scene
// again and the scene is reloaded, so an edit made in the map editor is played at once (F5).
#include <string>

namespace nl {

class Engine;

// Converts `map` (levels/maps/N.tmj) into the scene N of the asset folder and loads that scene.
// When the map does not convert, the converter's lines go to the log and the level that runs
// stays. Returns whether the scene was reloaded.
bool reloadMap(Engine& engine, const std::string& map);

}  // namespace nl
