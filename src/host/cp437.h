#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kinfold {

// Code page 437 is the character set of every text the program holds: the
// files, the document and the screen are bytes of it. Only the terminal
// converts, to Unicode when drawing and back when the user types.

// The glyph a byte shows on the screen. Bytes 0x01-0x1F and 0x7F show their
// pictures (smileys, arrows, the house), as the PC's screen did; 0x00 is
// U+0000 and is drawn as a blank.
char32_t Cp437ToUnicode(unsigned char byte);

// The byte for a typed character, or nothing when code page 437 has no such
// character. Control characters map to themselves.
std::optional<unsigned char> UnicodeToCp437(char32_t code_point);

// Bytes of code page 437 as UTF-8 text.
std::string Cp437ToUtf8(std::string_view bytes);

// UTF-8 text as bytes of code page 437; nothing when the text is not valid
// UTF-8 or holds a character that code page 437 lacks.
std::optional<std::string> Utf8ToCp437(std::string_view text);

// Appends one code point as UTF-8.
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace kinfold
