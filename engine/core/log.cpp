#include "engine/core/log.hpp"

#include <cstdio>

namespace nl {
namespace {
// Kept bounded so that a run of a million frames that logs every frame stays small.
constexpr size_t kMaxLines = 10000;
std::vector<std::string> g_lines;
bool g_echo = true;
}  // namespace

void Log::line(const std::string& text) {
    if (g_echo) std::fprintf(stderr, "%s\n", text.c_str());
    if (g_lines.size() >= kMaxLines)
        g_lines.erase(g_lines.begin(), g_lines.begin() + kMaxLines / 2);
    g_lines.push_back(text);
}

const std::vector<std::string>& Log::lines() { return g_lines; }
void Log::clear() { g_lines.clear(); }
void Log::setEcho(bool echo) { g_echo = echo; }

bool Log::contains(const std::string& fragment) {
    for (const auto& l : g_lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace nl
