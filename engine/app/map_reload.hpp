#pragma once
// Playing a level straight from its map: the level converter turns the map into the level's scene
// again and the scene is reloaded, so an edit made in the map editor is played at once (F5).
#include <string>

namespace nl {

class Engine;

// Converts `map` (levels/maps/N.tmj) into the scene N of the asset folder and loads that scene
// at once. When the map does not convert, or the game refuses its scene, the reason goes to the
// log and to the note at the top of the window (map_note.hpp), and the level that runs stays.
// A reload that works takes the note away. Returns whether the scene was reloaded.
bool reloadMap(Engine& engine, const std::string& map);

// Converts `map` before its level first opens (`--map`), so the level played is the map as it
// stands, not the scene last written from it. When the map does not convert, the converter's
// lines and a line saying the level plays as last converted go to the log. Returns whether the
// scene was written.
bool convertMapAtStart(const std::string& map);

}  // namespace nl
