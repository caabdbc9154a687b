#pragma once
// Whole-file reading for the loaders (scenes, prefabs, controllers, manifests, scripts).
#include <fstream>
#include <sstream>
#include <string>

namespace nl {

// The file's bytes into `out`; false when it cannot be opened.
inline bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace nl
