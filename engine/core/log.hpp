#pragma once
// The debug log. Lines go to stderr and to a bounded in-memory list that the dump and tests read.
#include <string>
#include <vector>

namespace nl {

class Log {
  public:
    static void line(const std::string& text);
    // Every line logged since the last clear, oldest first.
    static const std::vector<std::string>& lines();
    static void clear();
    // Whether lines are echoed to stderr (tests turn it off to keep their output readable).
    static void setEcho(bool echo);
    static bool contains(const std::string& fragment);
};

}  // namespace nl
