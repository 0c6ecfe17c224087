#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kinfold {

// The four levels of a place; an empty text is an absent level.
using PlaceLevels = std::array<std::string, 4>;

// A PLAC value split at every comma, each part trimmed: the last part is
// level 4, the one before it level 3, and so on; with more than four parts,
// the parts before the last three are joined with ", " (empty ones left out)
// into level 1.
PlaceLevels SplitPlace(std::string_view value);

// Levels first_level..4 that are present, joined by ", ", appended to out.
void AppendPlaceLevels(const PlaceLevels& levels, int first_level, std::string& out);

}  // namespace kinfold
