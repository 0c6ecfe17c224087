/*
 * Settles how the bytes of a GEDCOM file are to be decoded and folds single values into code page
 * 437. PrepareGedcomText decides once per file: it converts UTF-16 and Windows-1252 to UTF-8 as a
 * whole, and for the other sets just notes a start offset or a charset. AppendTafelText later
 * takes one raw value with that charset, turns its bytes into code points and hands them in order
 * to a Cp437Folder, which appends to the caller's string. Damaged or undefined input becomes
 * U+FFFD on the way and a question mark in the end, so decoding carries on past it.
 */
#include "gedcom/gedcom_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/cp437.h"

namespace kinfold {
namespace {

// Stands for whatever could not be decoded. Code page 437 has no such character and neither fold
// table lists it, so Cp437Folder writes it as "?".
constexpr char32_t kReplacement = 0xFFFD;

// Generated from the Unicode character database (canonical decompositions).
// A letter and one combining mark that code page 437 holds as one character.
struct Composition {
  char32_t letter;
  char32_t mark;
  // The code page 437 byte that overwrites the plain letter already written: 'e' followed by
  // U+0301 becomes 0x82.
  unsigned char byte;
};
// Searched from front to back, so the order of the entries is free. The letters must be plain A-Z
// or a-z, since Cp437Folder remembers no others for a mark to join.
constexpr Composition kCompositions[] = {
    {'A', 0x0308, 0x8E}, {'A', 0x030A, 0x8F}, {'C', 0x0327, 0x80}, {'E', 0x0301, 0x90},
    {'N', 0x0303, 0xA5}, {'O', 0x0308, 0x99}, {'U', 0x0308, 0x9A}, {'a', 0x0300, 0x85},
    {'a', 0x0301, 0xA0}, {'a', 0x0302, 0x83}, {'a', 0x0308, 0x84}, {'a', 0x030A, 0x86},
    {'c', 0x0327, 0x87}, {'e', 0x0300, 0x8A}, {'e', 0x0301, 0x82}, {'e', 0x0302, 0x88},
    {'e', 0x0308, 0x89}, {'i', 0x0300, 0x8D}, {'i', 0x0301, 0xA1}, {'i', 0x0302, 0x8C},
    {'i', 0x0308, 0x8B}, {'n', 0x0303, 0xA4}, {'o', 0x0300, 0x95}, {'o', 0x0301, 0xA2},
    {'o', 0x0302, 0x93}, {'o', 0x0308, 0x94}, {'u', 0x0300, 0x97}, {'u', 0x0301, 0xA3},
    {'u', 0x0302, 0x96}, {'u', 0x0308, 0x81}, {'y', 0x0308, 0x98},
};
// Accented letters code page 437 lacks, with the letter they are written on.
struct Fold {
  char32_t code_point;
  char letter;
};
// Must stay sorted by code point, because Put finds entries by binary search. Accented letters
// that the code page does hold, such as U+00E9, need no entry: Put asks the code page first.
constexpr Fold kFolds[] = {
    {0x00C0, 'A'}, {0x00C1, 'A'}, {0x00C2, 'A'}, {0x00C3, 'A'}, {0x00C8, 'E'}, {0x00CA, 'E'},
    {0x00CB, 'E'}, {0x00CC, 'I'}, {0x00CD, 'I'}, {0x00CE, 'I'}, {0x00CF, 'I'}, {0x00D2, 'O'},
    {0x00D3, 'O'}, {0x00D4, 'O'}, {0x00D5, 'O'}, {0x00D9, 'U'}, {0x00DA, 'U'}, {0x00DB, 'U'},
    {0x00DD, 'Y'}, {0x00E3, 'a'}, {0x00F5, 'o'}, {0x00FD, 'y'}, {0x0100, 'A'}, {0x0101, 'a'},
    {0x0102, 'A'}, {0x0103, 'a'}, {0x0104, 'A'}, {0x0105, 'a'}, {0x0106, 'C'}, {0x0107, 'c'},
    {0x0108, 'C'}, {0x0109, 'c'}, {0x010A, 'C'}, {0x010B, 'c'}, {0x010C, 'C'}, {0x010D, 'c'},
    {0x010E, 'D'}, {0x010F, 'd'}, {0x0112, 'E'}, {0x0113, 'e'}, {0x0114, 'E'}, {0x0115, 'e'},
    {0x0116, 'E'}, {0x0117, 'e'}, {0x0118, 'E'}, {0x0119, 'e'}, {0x011A, 'E'}, {0x011B, 'e'},
    {0x011C, 'G'}, {0x011D, 'g'}, {0x011E, 'G'}, {0x011F, 'g'}, {0x0120, 'G'}, {0x0121, 'g'},
    {0x0122, 'G'}, {0x0123, 'g'}, {0x0124, 'H'}, {0x0125, 'h'}, {0x0128, 'I'}, {0x0129, 'i'},
    {0x012A, 'I'}, {0x012B, 'i'}, {0x012C, 'I'}, {0x012D, 'i'}, {0x012E, 'I'}, {0x012F, 'i'},
    {0x0130, 'I'}, {0x0134, 'J'}, {0x0135, 'j'}, {0x0136, 'K'}, {0x0137, 'k'}, {0x0139, 'L'},
    {0x013A, 'l'}, {0x013B, 'L'}, {0x013C, 'l'}, {0x013D, 'L'}, {0x013E, 'l'}, {0x0143, 'N'},
    {0x0144, 'n'}, {0x0145, 'N'}, {0x0146, 'n'}, {0x0147, 'N'}, {0x0148, 'n'}, {0x014C, 'O'},
    {0x014D, 'o'}, {0x014E, 'O'}, {0x014F, 'o'}, {0x0150, 'O'}, {0x0151, 'o'}, {0x0154, 'R'},
    {0x0155, 'r'}, {0x0156, 'R'}, {0x0157, 'r'}, {0x0158, 'R'}, {0x0159, 'r'}, {0x015A, 'S'},
    {0x015B, 's'}, {0x015C, 'S'}, {0x015D, 's'}, {0x015E, 'S'}, {0x015F, 's'}, {0x0160, 'S'},
    {0x0161, 's'}, {0x0162, 'T'}, {0x0163, 't'}, {0x0164, 'T'}, {0x0165, 't'}, {0x0168, 'U'},
    {0x0169, 'u'}, {0x016A, 'U'}, {0x016B, 'u'}, {0x016C, 'U'}, {0x016D, 'u'}, {0x016E, 'U'},
    {0x016F, 'u'}, {0x0170, 'U'}, {0x0171, 'u'}, {0x0172, 'U'}, {0x0173, 'u'}, {0x0174, 'W'},
    {0x0175, 'w'}, {0x0176, 'Y'}, {0x0177, 'y'}, {0x0178, 'Y'}, {0x0179, 'Z'}, {0x017A, 'z'},
    {0x017B, 'Z'}, {0x017C, 'z'}, {0x017D, 'Z'}, {0x017E, 'z'}, {0x01A0, 'O'}, {0x01A1, 'o'},
    {0x01AF, 'U'}, {0x01B0, 'u'}, {0x01CD, 'A'}, {0x01CE, 'a'}, {0x01CF, 'I'}, {0x01D0, 'i'},
    {0x01D1, 'O'}, {0x01D2, 'o'}, {0x01D3, 'U'}, {0x01D4, 'u'}, {0x01D5, 'U'}, {0x01D6, 'u'},
    {0x01D7, 'U'}, {0x01D8, 'u'}, {0x01D9, 'U'}, {0x01DA, 'u'}, {0x01DB, 'U'}, {0x01DC, 'u'},
    {0x01DE, 'A'}, {0x01DF, 'a'}, {0x01E0, 'A'}, {0x01E1, 'a'}, {0x01E6, 'G'}, {0x01E7, 'g'},
    {0x01E8, 'K'}, {0x01E9, 'k'}, {0x01EA, 'O'}, {0x01EB, 'o'}, {0x01EC, 'O'}, {0x01ED, 'o'},
    {0x01F0, 'j'}, {0x01F4, 'G'}, {0x01F5, 'g'}, {0x01F8, 'N'}, {0x01F9, 'n'}, {0x01FA, 'A'},
    {0x01FB, 'a'}, {0x0200, 'A'}, {0x0201, 'a'}, {0x0202, 'A'}, {0x0203, 'a'}, {0x0204, 'E'},
    {0x0205, 'e'}, {0x0206, 'E'}, {0x0207, 'e'}, {0x0208, 'I'}, {0x0209, 'i'}, {0x020A, 'I'},
    {0x020B, 'i'}, {0x020C, 'O'}, {0x020D, 'o'}, {0x020E, 'O'}, {0x020F, 'o'}, {0x0210, 'R'},
    {0x0211, 'r'}, {0x0212, 'R'}, {0x0213, 'r'}, {0x0214, 'U'}, {0x0215, 'u'}, {0x0216, 'U'},
    {0x0217, 'u'}, {0x0218, 'S'}, {0x0219, 's'}, {0x021A, 'T'}, {0x021B, 't'}, {0x021E, 'H'},
    {0x021F, 'h'}, {0x0226, 'A'}, {0x0227, 'a'}, {0x0228, 'E'}, {0x0229, 'e'}, {0x022A, 'O'},
    {0x022B, 'o'}, {0x022C, 'O'}, {0x022D, 'o'}, {0x022E, 'O'}, {0x022F, 'o'}, {0x0230, 'O'},
    {0x0231, 'o'}, {0x0232, 'Y'}, {0x0233, 'y'}, {0x1E00, 'A'}, {0x1E01, 'a'}, {0x1E02, 'B'},
    {0x1E03, 'b'}, {0x1E04, 'B'}, {0x1E05, 'b'}, {0x1E06, 'B'}, {0x1E07, 'b'}, {0x1E08, 'C'},
    {0x1E09, 'c'}, {0x1E0A, 'D'}, {0x1E0B, 'd'}, {0x1E0C, 'D'}, {0x1E0D, 'd'}, {0x1E0E, 'D'},
    {0x1E0F, 'd'}, {0x1E10, 'D'}, {0x1E11, 'd'}, {0x1E12, 'D'}, {0x1E13, 'd'}, {0x1E14, 'E'},
    {0x1E15, 'e'}, {0x1E16, 'E'}, {0x1E17, 'e'}, {0x1E18, 'E'}, {0x1E19, 'e'}, {0x1E1A, 'E'},
    {0x1E1B, 'e'}, {0x1E1C, 'E'}, {0x1E1D, 'e'}, {0x1E1E, 'F'}, {0x1E1F, 'f'}, {0x1E20, 'G'},
    {0x1E21, 'g'}, {0x1E22, 'H'}, {0x1E23, 'h'}, {0x1E24, 'H'}, {0x1E25, 'h'}, {0x1E26, 'H'},
    {0x1E27, 'h'}, {0x1E28, 'H'}, {0x1E29, 'h'}, {0x1E2A, 'H'}, {0x1E2B, 'h'}, {0x1E2C, 'I'},
    {0x1E2D, 'i'}, {0x1E2E, 'I'}, {0x1E2F, 'i'}, {0x1E30, 'K'}, {0x1E31, 'k'}, {0x1E32, 'K'},
    {0x1E33, 'k'}, {0x1E34, 'K'}, {0x1E35, 'k'}, {0x1E36, 'L'}, {0x1E37, 'l'}, {0x1E38, 'L'},
    {0x1E39, 'l'}, {0x1E3A, 'L'}, {0x1E3B, 'l'}, {0x1E3C, 'L'}, {0x1E3D, 'l'}, {0x1E3E, 'M'},
    {0x1E3F, 'm'}, {0x1E40, 'M'}, {0x1E41, 'm'}, {0x1E42, 'M'}, {0x1E43, 'm'}, {0x1E44, 'N'},
    {0x1E45, 'n'}, {0x1E46, 'N'}, {0x1E47, 'n'}, {0x1E48, 'N'}, {0x1E49, 'n'}, {0x1E4A, 'N'},
    {0x1E4B, 'n'}, {0x1E4C, 'O'}, {0x1E4D, 'o'}, {0x1E4E, 'O'}, {0x1E4F, 'o'}, {0x1E50, 'O'},
    {0x1E51, 'o'}, {0x1E52, 'O'}, {0x1E53, 'o'}, {0x1E54, 'P'}, {0x1E55, 'p'}, {0x1E56, 'P'},
    {0x1E57, 'p'}, {0x1E58, 'R'}, {0x1E59, 'r'}, {0x1E5A, 'R'}, {0x1E5B, 'r'}, {0x1E5C, 'R'},
    {0x1E5D, 'r'}, {0x1E5E, 'R'}, {0x1E5F, 'r'}, {0x1E60, 'S'}, {0x1E61, 's'}, {0x1E62, 'S'},
    {0x1E63, 's'}, {0x1E64, 'S'}, {0x1E65, 's'}, {0x1E66, 'S'}, {0x1E67, 's'}, {0x1E68, 'S'},
    {0x1E69, 's'}, {0x1E6A, 'T'}, {0x1E6B, 't'}, {0x1E6C, 'T'}, {0x1E6D, 't'}, {0x1E6E, 'T'},
    {0x1E6F, 't'}, {0x1E70, 'T'}, {0x1E71, 't'}, {0x1E72, 'U'}, {0x1E73, 'u'}, {0x1E74, 'U'},
    {0x1E75, 'u'}, {0x1E76, 'U'}, {0x1E77, 'u'}, {0x1E78, 'U'}, {0x1E79, 'u'}, {0x1E7A, 'U'},
    {0x1E7B, 'u'}, {0x1E7C, 'V'}, {0x1E7D, 'v'}, {0x1E7E, 'V'}, {0x1E7F, 'v'}, {0x1E80, 'W'},
    {0x1E81, 'w'}, {0x1E82, 'W'}, {0x1E83, 'w'}, {0x1E84, 'W'}, {0x1E85, 'w'}, {0x1E86, 'W'},
    {0x1E87, 'w'}, {0x1E88, 'W'}, {0x1E89, 'w'}, {0x1E8A, 'X'}, {0x1E8B, 'x'}, {0x1E8C, 'X'},
    {0x1E8D, 'x'}, {0x1E8E, 'Y'}, {0x1E8F, 'y'}, {0x1E90, 'Z'}, {0x1E91, 'z'}, {0x1E92, 'Z'},
    {0x1E93, 'z'}, {0x1E94, 'Z'}, {0x1E95, 'z'}, {0x1E96, 'h'}, {0x1E97, 't'}, {0x1E98, 'w'},
    {0x1E99, 'y'}, {0x1EA0, 'A'}, {0x1EA1, 'a'}, {0x1EA2, 'A'}, {0x1EA3, 'a'}, {0x1EA4, 'A'},
    {0x1EA5, 'a'}, {0x1EA6, 'A'}, {0x1EA7, 'a'}, {0x1EA8, 'A'}, {0x1EA9, 'a'}, {0x1EAA, 'A'},
    {0x1EAB, 'a'}, {0x1EAC, 'A'}, {0x1EAD, 'a'}, {0x1EAE, 'A'}, {0x1EAF, 'a'}, {0x1EB0, 'A'},
    {0x1EB1, 'a'}, {0x1EB2, 'A'}, {0x1EB3, 'a'}, {0x1EB4, 'A'}, {0x1EB5, 'a'}, {0x1EB6, 'A'},
    {0x1EB7, 'a'}, {0x1EB8, 'E'}, {0x1EB9, 'e'}, {0x1EBA, 'E'}, {0x1EBB, 'e'}, {0x1EBC, 'E'},
    {0x1EBD, 'e'}, {0x1EBE, 'E'}, {0x1EBF, 'e'}, {0x1EC0, 'E'}, {0x1EC1, 'e'}, {0x1EC2, 'E'},
    {0x1EC3, 'e'}, {0x1EC4, 'E'}, {0x1EC5, 'e'}, {0x1EC6, 'E'}, {0x1EC7, 'e'}, {0x1EC8, 'I'},
    {0x1EC9, 'i'}, {0x1ECA, 'I'}, {0x1ECB, 'i'}, {0x1ECC, 'O'}, {0x1ECD, 'o'}, {0x1ECE, 'O'},
    {0x1ECF, 'o'}, {0x1ED0, 'O'}, {0x1ED1, 'o'}, {0x1ED2, 'O'}, {0x1ED3, 'o'}, {0x1ED4, 'O'},
    {0x1ED5, 'o'}, {0x1ED6, 'O'}, {0x1ED7, 'o'}, {0x1ED8, 'O'}, {0x1ED9, 'o'}, {0x1EDA, 'O'},
    {0x1EDB, 'o'}, {0x1EDC, 'O'}, {0x1EDD, 'o'}, {0x1EDE, 'O'}, {0x1EDF, 'o'}, {0x1EE0, 'O'},
    {0x1EE1, 'o'}, {0x1EE2, 'O'}, {0x1EE3, 'o'}, {0x1EE4, 'U'}, {0x1EE5, 'u'}, {0x1EE6, 'U'},
    {0x1EE7, 'u'}, {0x1EE8, 'U'}, {0x1EE9, 'u'}, {0x1EEA, 'U'}, {0x1EEB, 'u'}, {0x1EEC, 'U'},
    {0x1EED, 'u'}, {0x1EEE, 'U'}, {0x1EEF, 'u'}, {0x1EF0, 'U'}, {0x1EF1, 'u'}, {0x1EF2, 'Y'},
    {0x1EF3, 'y'}, {0x1EF4, 'Y'}, {0x1EF5, 'y'}, {0x1EF6, 'Y'}, {0x1EF7, 'y'}, {0x1EF8, 'Y'},
    {0x1EF9, 'y'},
};
// Letters code page 437 lacks that are no letter with a mark: the plain
// letter or letters they are read as (Polish L with stroke, Danish O with
// stroke, Icelandic thorn, ligatures), sorted by code point.
struct Transliteration {
  char32_t code_point;
  const char* letters;
};
// Searched by binary search as well, so a new entry has to go in its sorted place. An entry may
// give more than one letter, so the folded text can have more characters than the source.
constexpr Transliteration kTransliterations[] = {
    {0x00D0, "D"},  {0x00D8, "O"},  {0x00DE, "Th"}, {0x00F0, "d"},  {0x00F8, "o"},  {0x00FE, "th"},
    {0x0110, "D"},  {0x0111, "d"},  {0x0126, "H"},  {0x0127, "h"},  {0x0131, "i"},  {0x0132, "IJ"},
    {0x0133, "ij"}, {0x0138, "k"},  {0x013F, "L"},  {0x0140, "l"},  {0x0141, "L"},  {0x0142, "l"},
    {0x0149, "n"},  {0x014A, "N"},  {0x014B, "n"},  {0x0152, "OE"}, {0x0153, "oe"}, {0x0166, "T"},
    {0x0167, "t"},  {0x017F, "s"},  {0x0180, "b"},  {0x0181, "B"},  {0x0189, "D"},  {0x018A, "D"},
    {0x0197, "I"},  {0x019A, "l"},  {0x01B5, "Z"},  {0x01B6, "z"},  {0x01C4, "DZ"}, {0x01C5, "Dz"},
    {0x01C6, "dz"}, {0x01C7, "LJ"}, {0x01C8, "Lj"}, {0x01C9, "lj"}, {0x01CA, "NJ"}, {0x01CB, "Nj"},
    {0x01CC, "nj"}, {0x01E4, "G"},  {0x01E5, "g"},  {0x01F1, "DZ"}, {0x01F2, "Dz"}, {0x01F3, "dz"},
    {0x0237, "j"},  {0x023A, "A"},  {0x023B, "C"},  {0x023C, "c"},  {0x023D, "L"},  {0x023E, "T"},
    {0x0246, "E"},  {0x0247, "e"},  {0x1E9E, "SS"},
};
// ANSEL (ANSI Z39.47) bytes 0xA1-0xFE with the GEDCOM additions; 0 where the
// byte is not defined. Bytes 0xE0 and up are combining marks.
constexpr std::array<char32_t, 96> kAnselHigh = {
    0,      0x0141, 0x00D8, 0x0110, 0x00DE, 0x00C6, 0x0152, 0x02B9,  // A0
    0x00B7, 0x266D, 0x00AE, 0x00B1, 0x01A0, 0x01AF, 0x02BC, 0,       //
    0x02BB, 0x0142, 0x00F8, 0x0111, 0x00FE, 0x00E6, 0x0153, 0x02BA,  // B0
    0x0131, 0x00A3, 0x00F0, 0,      0x01A1, 0x01B0, 0x25A1, 0x25A0,  //
    0x00B0, 0x2113, 0x2117, 0x00A9, 0x266F, 0x00BF, 0x00A1, 0x00DF,  // C0
    0x20AC, 0,      0,      0,      0,      0x0065, 0x006F, 0x00DF,  //
    0,      0,      0,      0,      0,      0,      0,      0,       // D0
    0,      0,      0,      0,      0,      0,      0,      0,       //
    0x0309, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307,  // E0
    0x0308, 0x030C, 0x030A, 0xFE20, 0xFE21, 0x0315, 0x030B, 0x0310,  //
    0x0327, 0x0328, 0x0323, 0x0324, 0x0325, 0x0333, 0x0332, 0x0326,  // F0
    0x031C, 0x032E, 0xFE22, 0xFE23, 0x0338, 0,      0x0313, 0,       //
};

// Tests the Unicode blocks set aside for combining marks, the half marks at U+FE20 among them,
// which the ANSEL table uses. The folder relies on it to join or drop marks, and the ANSEL decoder
// to hold them back until their letter has come.
bool IsCombiningMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

// Folds a sequence of code points into code page 437, appending to out.
class Cp437Folder {
 public:
  // Keeps a reference, so the string must outlive the folder and must not be changed by others
  // between calls to Put: a mark rewrites its last byte. Text already in the string is left alone,
  // as no letter is remembered at the start.
  explicit Cp437Folder(std::string& out) : out_(out) {}

  // Tries the cases from exact to rough: a mark, a control character, ASCII, a character of the
  // code page, an accented letter without its accent, a transliteration, and last a question mark.
  // What is appended is thus never a control byte.
  void Put(char32_t c) {
    if (IsCombiningMark(c)) {
      // Only a mark right after the letter it belongs to can join it.
      if (letter_ != 0) {
        // When no entry fits, the letter stays plain and the mark is dropped: 'z' with U+030C
        // stays "z".
        for (const Composition& k : kCompositions) {
          if (k.letter == letter_ && k.mark == c) {
            out_.back() = static_cast<char>(k.byte);
            break;
          }
        }
      }
      // One mark at most joins a letter, because the byte written may no longer be the plain
      // letter. 'e', U+0301, U+0302 gives 0x82 and the second mark is lost.
      letter_ = 0;
      return;
    }
    // Any character that is not a mark ends the wait for one; only the ASCII letter case below
    // starts it anew.
    letter_ = 0;
    // A tab or line break within a value comes out as "?" too.
    if (c < 0x20 || c == 0x7F) {
      out_ += '?';
      return;
    }
    if (c < 0x80) {
      out_ += static_cast<char>(c);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letter_ = c;
      return;
    }
    // A result below 0x80 is refused, since those positions belong to ASCII and the control codes
    // handled above. U+00E9 is settled here as 0x82.
    if (const std::optional<unsigned char> byte = UnicodeToCp437(c); byte && *byte >= 0x80) {
      out_ += static_cast<char>(*byte);
      return;
    }
    const auto* fold =
        std::lower_bound(std::begin(kFolds), std::end(kFolds), c,
                         [](const Fold& f, char32_t cp) { return f.code_point < cp; });
    // The search gives the first entry not below c, which may be another letter, so equality has
    // to be checked. U+00D8 lands on the entry for U+00D9, is refused here and is then found among
    // the transliterations as "O".
    if (fold != std::end(kFolds) && fold->code_point == c) {
      out_ += fold->letter;
      return;
    }
    const auto* plain =
        std::lower_bound(std::begin(kTransliterations), std::end(kTransliterations), c,
                         [](const Transliteration& t, char32_t cp) { return t.code_point < cp; });
    // What has no Latin reading (Chinese, say) stays a question mark.
    out_ += plain != std::end(kTransliterations) && plain->code_point == c ? plain->letters : "?";
  }

 private:
  std::string& out_;
  // Nonzero only while the last byte of out_ is that very letter, which is what lets a mark
  // overwrite it.
  char32_t letter_ = 0;  // the plain letter just written, which a mark may join
};

// Decodes one UTF-8 sequence at text[i], advancing i; invalid sequences
// (overlong, surrogates, past U+10FFFF, cut short) give U+FFFD for their
// first byte.
char32_t NextUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // The caller must make sure that i is below text.size(); there is no check here.
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length = 0;
  char32_t c = 0;
  char32_t min = 0;
  // The lead bytes 0xC0 and 0xC1 could begin only overlong forms, and 0xF5 and up only values past
  // U+10FFFF. These and stray continuation bytes fall through to the replacement. The smallest
  // value allowed for each length is kept in min for the overlong test at the end.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // Tested before the loop so that the continuation bytes read there lie within the text.
  if (i + static_cast<std::size_t>(length) > text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) {
      // Steps over the lead byte alone, so that a good character right after a broken sequence is
      // kept: C3 41 gives U+FFFD and then "A".
      ++i;
      return kReplacement;
    }
    // Each continuation byte adds 6 bits. For E2 82 AC, c goes from 2 to 0x82 and then to 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  // These can be told only from the finished value: E0 80 80 gives 0, below 0x800; ED A0 80 gives
  // the surrogate 0xD800; F4 90 80 80 gives 0x110000.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(length);
  return c;
}

// Stops at the first invalid sequence. An empty text and one of pure ASCII count as valid.
bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    // An invalid sequence gives U+FFFD for one byte; a U+FFFD written in the
    // file takes three.
    const std::size_t at = i;
    if (NextUtf8(text, i) == kReplacement && i - at == 1) return false;
  }
  return true;
}

// The whole text converted to UTF-8 by iconv; each byte sequence it cannot
// convert becomes U+FFFD and is stepped over by one code unit.
std::string IconvToUtf8(std::string_view text, const char* from, std::size_t unit) {
  iconv_t cd = iconv_open("UTF-8", from);
  // When iconv does not offer the conversion, the bytes are returned unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  // A first guess that is doubled whenever it proves too small. The added 16 keeps the size above
  // zero, without which doubling could not help.
  std::string out(text.size() + text.size() / 2 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  std::size_t done = 0;
  while (in_left > 0) {
    // Worked out anew on each turn, because a resize may have moved the buffer.
    char* dst = out.data() + done;
    std::size_t out_left = out.size() - done;
    const std::size_t r = iconv(cd, &in, &in_left, &dst, &out_left);
    // Must come before the result is looked at: iconv also writes output and moves the input
    // forward on calls that end in an error, and that part has to be kept.
    done = out.size() - out_left;
    if (r != static_cast<std::size_t>(-1)) break;
    // Only the room ran out. The input pointer stands at the first byte not yet converted, so the
    // next turn goes on from there.
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // An invalid sequence, or one cut short at the end of the file.
    if (out.size() - done < 3) out.resize(out.size() * 2);
    // Overwrites three bytes inside the buffer with the UTF-8 form of U+FFFD, so the buffer keeps
    // its size.
    out.replace(done, 3, "\xEF\xBF\xBD");
    done += 3;
    // An odd last byte of a UTF-16 text leaves in_left at 1, less than the unit of 2; without the
    // minimum in_left would wrap round.
    const std::size_t skip = std::min(unit, in_left);
    in += skip;
    in_left -= skip;
  }
  iconv_close(cd);
  // Cuts off the unused rest of the buffer, which is still zero bytes.
  out.resize(done);
  return out;
}

}  // namespace

// Tests only that the first text is a level number 0 followed by a blank or tab; the tag after it
// is not looked at. "0 HEAD" passes, while "01" and a lone "0" at the end of the head do not.
bool BeginsLikeGedcom(std::string_view head) {
  // Declared out here because head may be pointed at it below and is read until the function
  // returns.
  std::string text;
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  // Without a byte order mark the place of the zero byte tells the order: "0" is 30 00 in
  // little-endian UTF-16 and 00 30 in big-endian.
  const bool le = head.starts_with("\xFF\xFE") || (head.size() > 1 && head[1] == '\0');
  const bool be = head.starts_with("\xFE\xFF") || (!head.empty() && head[0] == '\0');
  if (le || be) {
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) head.remove_prefix(2);
    // The ASCII of the line structure is every other byte.
    for (std::size_t i = le ? 0 : 1; i < head.size(); i += 2) text += head[i];
    head = text;
  }
  std::size_t i = head.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos || head[i] != '0') return false;
  return i + 1 < head.size() && (head[i + 1] == ' ' || head[i + 1] == '\t');
}

// Returns a part of the same text without copying, so the result lives no longer than what s
// points to. Line breaks are not trimmed; a value of blanks alone gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Gives the value of the header's "1 CHAR" line in capitals, or an empty string when the header
// has none. It reads bytes as ASCII, so UTF-16 must have been dealt with before.
std::string HeaderCharsetName(std::string_view bytes) {
  bool first = true;
  for (std::size_t i = 0; i < bytes.size();) {
    // Either character ends a line, so files with CR, LF or both work alike; the empty line found
    // between CR and LF is skipped below.
    std::size_t end = bytes.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(i, end - i);
    i = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    // The first line with text is the header's own level 0 line and must not end the search; the
    // next line starting with 0 does, so the search does not run through the whole file.
    if (line.front() == '0' && !first) break;  // the header record has ended
    first = false;
    if (line.size() > 7 && line.substr(0, 7) == "1 CHAR ") {
      // "1 CHAR ansel " gives "ANSEL": seven characters are cut off, the blanks trimmed and the
      // letters raised, so that callers can compare with capitals alone.
      std::string name(TrimBlanks(line.substr(7)));
      for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return name;
    }
  }
  return {};
}

// Goes by the bytes first and by the header second: a byte order mark or the zero bytes of UTF-16
// outrank whatever the CHAR line says. Where nothing is converted, the text stays in the caller's
// bytes and the result holds only where it starts and how to decode it.
GedcomText PrepareGedcomText(std::string_view bytes) {
  GedcomText text;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    text.start = 3;
    return text;
  }
  // The length 2 is given because a string literal taken without one would end at its zero byte.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with(std::string_view("0\0", 2))) {
    const std::size_t skip = bytes.starts_with("\xFF\xFE") ? 2 : 0;
    // The byte order is named outright and the mark already skipped, so the mark does not turn up
    // in the converted text.
    text.converted = IconvToUtf8(bytes.substr(skip), "UTF-16LE", 2);
    return text;
  }
  // The literal is written in two pieces because "\00" in one would be read as a single octal
  // escape, one zero byte.
  if (bytes.starts_with("\xFE\xFF") || bytes.starts_with(std::string_view("\0"
                                                                          "0",
                                                                          2))) {
    const std::size_t skip = bytes.starts_with("\xFE\xFF") ? 2 : 0;
    text.converted = IconvToUtf8(bytes.substr(skip), "UTF-16BE", 2);
    return text;
  }
  const std::string name = HeaderCharsetName(bytes);
  if (name == "ANSEL") {
    // These single-byte sets are not converted as a whole; AppendTafelText decodes each value when
    // it is needed.
    text.charset = GedcomCharset::kAnsel;
  } else if (name == "IBMPC" || name == "IBM PC" || name == "IBM-PC") {
    text.charset = GedcomCharset::kCp437;
  } else if (name == "ASCII") {
    text.charset = GedcomCharset::kAscii;
  } else if (name == "ANSI" || (name.empty() && !IsValidUtf8(bytes))) {
    // Reached when the header says ANSI, or names no set and the bytes are not valid UTF-8. The
    // check of the whole text is thus made only when no name is given. Other names, and unnamed
    // files that are valid UTF-8, keep the default charset.
    text.converted = IconvToUtf8(bytes, "WINDOWS-1252", 1);
  }
  return text;
}

// True for bytes 0x20 to 0x7E throughout, and for an empty value. A single tab or other control
// byte makes it false, which sends the value through the folder.
bool IsPlainText(std::string_view raw) {
  return std::all_of(raw.begin(), raw.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x7F;
  });
}

// Adds to what out already holds. The length may change either way: a two-byte UTF-8 letter
// becomes one byte, while U+0152 becomes "OE".
void AppendTafelText(std::string_view raw, GedcomCharset charset, std::string& out) {
  // Most values are plain ASCII, which every one of the sets keeps as it is.
  if (IsPlainText(raw)) {
    out += raw;
    return;
  }
  Cp437Folder folder(out);
  switch (charset) {
    case GedcomCharset::kUtf8:
      for (std::size_t i = 0; i < raw.size();) folder.Put(NextUtf8(raw, i));
      break;
    case GedcomCharset::kCp437:
      for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // High bytes go by way of Unicode so that the one folder serves every charset; the lower
        // half goes in as it is, and control bytes there become "?".
        folder.Put(b >= 0x80 ? Cp437ToUnicode(b) : b);
      }
      break;
    case GedcomCharset::kAscii:
      for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        folder.Put(b >= 0x80 ? kReplacement : b);
      }
      break;
    case GedcomCharset::kAnsel: {
      // Marks come before their letter: they wait for it and follow it.
      std::vector<char32_t> marks;
      for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        char32_t cp = b;
        // The table starts at 0xA0 and has 96 entries, so the index stays within 0 to 95. Bytes
        // 0x80 to 0x9F lie before it and are replaced, as are the entries that hold 0.
        if (b >= 0x80)
          cp = b >= 0xA0 && kAnselHigh[b - 0xA0] != 0 ? kAnselHigh[b - 0xA0] : kReplacement;
        if (IsCombiningMark(cp)) {
          marks.push_back(cp);
          continue;
        }
        folder.Put(cp);
        // Turns the ANSEL order round to the one Put expects: E2 65 is the mark U+0301 and then
        // 'e'; the folder gets 'e' and then U+0301, and writes 0x82.
        for (char32_t mark : marks) folder.Put(mark);
        // Without this the marks would be put on the next letter as well.
        marks.clear();
      }
      break;  // marks with no letter after them are dropped
    }
  }
}

}  // namespace kinfold
