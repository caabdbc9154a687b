#pragma once
// What a level may place: every registered component with its reflected fields, their kinds and
// the values a new component starts with, as JSON. The level tools build the editor's piece
// types from it and check maps against it.
#include <string>

namespace nl {

std::string componentListJson();

}  // namespace nl
