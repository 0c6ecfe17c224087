#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "gedcom/gedcom_text.h"

namespace kinfold {

// The four levels of a place; an empty text is an absent level.
using PlaceLevels = std::array<std::string, 4>;

// The most of a level a place keeps: the lines never show more than 64
// characters of a place, however many of its levels they join.
inline constexpr std::size_t kPlaceLevelKept = 64;

// A PLAC value split at every comma, each part brought into code page 437
// (as AppendTafelText does) and trimmed: the last part is level 4, the one
// before it level 3, and so on; with more than four parts, the parts before
// the last three are joined with ", " (empty ones left out) into level 1.
// Each level keeps its first kPlaceLevelKept characters, and the value is
// read a piece at a time, so a value of any length or any number of commas
// costs no more memory than the levels kept.
PlaceLevels SplitPlace(std::string_view raw, GedcomCharset charset = GedcomCharset::kAscii);

// A value as code page 437 (as AppendTafelText writes it) without the blanks
// at its ends, its first `kept` characters appended to out; converted a
// piece at a time, so a value of any length costs no more than kept.
void AppendTrimmedText(std::string_view raw, GedcomCharset charset, std::size_t kept,
                       std::string& out);

// Levels first_level..4 that are present, joined by ", ", appended to out.
void AppendPlaceLevels(const PlaceLevels& levels, int first_level, std::string& out);

// AppendPlaceLevels(SplitPlace(raw), first_level, out) without the split, of
// a value whose parts for levels first_level..4 (2 or more) are printable
// ASCII, as nearly every place is: those parts need no conversion and no
// copy. False, with out as it was, for any other.
bool AppendPlainPlaceLevels(std::string_view raw, int first_level, std::string& out);

}  // namespace kinfold
