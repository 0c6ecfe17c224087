#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kinfold {

// Code page 437 is the character set of every text the program holds: the
// files, the document and the screen are bytes of it. Only the terminal
// converts, to Unicode when drawing and back when the user types.

// The bytes of the glyphs the screens draw by name.
namespace cp437 {
inline constexpr char kBullet = '\x07';        // the dot of a chosen option
inline constexpr char kPointerRight = '\x10';  // a submenu, the focused button's marks
inline constexpr char kPointerLeft = '\x11';
inline constexpr char kArrowUp = '\x18';    // the ends of a scroll bar
inline constexpr char kArrowDown = '\x19';  // a drop-down list
inline constexpr char kOneHalf = '\xAB';
inline constexpr char kOneQuarter = '\xAC';
inline constexpr char kLightShade = '\xB0';  // the desktop, a scroll bar's track
inline constexpr char kMediumShade = '\xB1';
inline constexpr char kDarkShade = '\xB2';
inline constexpr char kFullBlock = '\xDB';  // a scroll bar's thumb
inline constexpr char kLowerHalfBlock = '\xDC';
inline constexpr char kCheckMark = '\xFB';    // a checked menu item, a marked entry
inline constexpr char kSmallSquare = '\xFE';  // the control box
// Single box lines: corners, sides, and the tees of a menu's separator.
inline constexpr char kBoxTopLeft = '\xDA';
inline constexpr char kBoxTopRight = '\xBF';
inline constexpr char kBoxBottomLeft = '\xC0';
inline constexpr char kBoxBottomRight = '\xD9';
inline constexpr char kBoxHorizontal = '\xC4';
inline constexpr char kBoxVertical = '\xB3';
inline constexpr char kBoxTeeRight = '\xC3';
inline constexpr char kBoxTeeLeft = '\xB4';
// Double box lines.
inline constexpr char kDoubleTopLeft = '\xC9';
inline constexpr char kDoubleTopRight = '\xBB';
inline constexpr char kDoubleBottomLeft = '\xC8';
inline constexpr char kDoubleBottomRight = '\xBC';
inline constexpr char kDoubleHorizontal = '\xCD';
inline constexpr char kDoubleVertical = '\xBA';
}  // namespace cp437

// The glyph a byte shows on the screen. Bytes 0x01-0x1F and 0x7F show their
// pictures (smileys, arrows, the house), as the PC's screen did; 0x00 is
// U+0000 and is drawn as a blank.
char32_t Cp437ToUnicode(unsigned char byte);

// The byte for a typed character, or nothing when code page 437 has no such
// character. Control characters map to themselves.
std::optional<unsigned char> UnicodeToCp437(char32_t code_point);

// Bytes of code page 437 as UTF-8 text.
std::string Cp437ToUtf8(std::string_view bytes);
// The same, appended to out.
void AppendCp437AsUtf8(std::string_view bytes, std::string& out);

// UTF-8 text as bytes of code page 437; nothing when the text is not valid
// UTF-8 or holds a character that code page 437 lacks.
std::optional<std::string> Utf8ToCp437(std::string_view text);

// Appends one code point as UTF-8.
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace kinfold
