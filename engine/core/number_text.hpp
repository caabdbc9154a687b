#pragma once
#include <string>

namespace nl {

// A number as the shortest decimal text that reads back as the same float: 12.5, 1500, -2.
std::string numberText(float value);

}  // namespace nl
