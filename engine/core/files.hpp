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

// A file given by the user (an input script): read only when it is a regular file of at most
// `maxBytes`, so that a folder, a FIFO with no writer or a device such as /dev/zero is
// refused at once rather than read as empty, waited on for ever or read until memory runs
// out. False with `error` saying why.
bool readRegularFile(const std::string& path, size_t maxBytes, std::string& out,
                     std::string& error);

}  // namespace nl
