#pragma once

#include <string>
#include <string_view>

namespace kinfold {

// The text with every control byte (0x00-0x1f, 0x7f, and the controls
// 0x80-0x9f as UTF-8 writes them) shown as \x and two hex digits, so that
// text read from a file can go to a terminal as it is: an escape sequence in
// it is shown, never acted on. Every other byte stays as it is.
std::string EscapeControlBytes(std::string_view text);

}  // namespace kinfold
