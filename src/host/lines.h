#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinfold {

// Splits file text into lines. A line ends at CR LF, at a lone CR or at a lone
// LF (files written on other systems); the terminator is not part of the line.
// A last line without a terminator is still a line; an empty text has none.
std::vector<std::string_view> SplitLines(std::string_view text);

// Calls visit(line, offset) for each line of text as SplitLines splits it,
// offset being where the line starts, without building the list.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  std::size_t start = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    visit(text.substr(start, i - start), start);
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) visit(text.substr(start), start);
}

// The text with every control byte (0x00-0x1f, 0x7f, and the controls
// 0x80-0x9f as UTF-8 writes them) shown as \x and two hex digits, so that it
// can go to a terminal as it is.
std::string EscapeControlBytes(std::string_view text);

// The text with a-z made capitals; every other byte as it is.
std::string AsciiUpper(std::string_view text);

// The value of a text made only of decimal digits, at most max_digits (no
// more than 19) of them; nothing for an empty text, a longer one or any
// other byte, a sign or a blank included.
std::optional<std::uint64_t> DigitsValue(std::string_view text, std::size_t max_digits);

// The number that the decimal digits at the start of text make, up to its
// first other byte (0 when there are none). Once the number passes cap it
// grows no more, so a run of digits of any length gives a value past cap and
// is told apart from every value up to it. cap is at most UINT64_MAX / 10 - 1.
std::uint64_t LeadingDigitsValue(std::string_view text, std::uint64_t cap);

// The text with leading blanks removed, as a view of it.
std::string_view TrimLeadingBlanks(std::string_view text);
// The text with trailing blanks removed.
std::string StripTrailingBlanks(std::string_view text);
// The same, as a view of the text.
std::string_view TrimTrailingBlanks(std::string_view text);

}  // namespace kinfold
