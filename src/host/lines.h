#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kinfold {

// Splits file text into lines. A line ends at CR LF, at a lone CR or at a lone
// LF (files written on other systems); the terminator is not part of the line.
// A last line without a terminator is still a line; an empty text has none.
std::vector<std::string_view> SplitLines(std::string_view text);

// The text with a-z made capitals; every other byte as it is.
std::string AsciiUpper(std::string_view text);

// The text with trailing blanks removed.
std::string StripTrailingBlanks(std::string_view text);

}  // namespace kinfold
