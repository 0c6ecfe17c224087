#include "document/soundex.h"

#include <array>

namespace kinfold {
namespace {

// The coding table "BFPVCGJKQSXZDTLMNR" -> "111122222222334556", as a lookup
// by byte; 0 means the character has no digit and separates coded letters.
constexpr std::array<char, 256> MakeDigits() {
  std::array<char, 256> digits{};
  constexpr std::string_view letters = "BFPVCGJKQSXZDTLMNR";
  constexpr std::string_view codes = "111122222222334556";
  for (std::size_t i = 0; i < letters.size(); ++i) {
    digits[static_cast<unsigned char>(letters[i])] = codes[i];
  }
  return digits;
}

// Capitals of the small letters of code page 850 above 127, as the DOS
// upper-case table gives them; letters without a capital there become the
// plain letter (ÿ to Y, ª to A, º to O, dotless i to I).
constexpr std::array<unsigned char, 256> MakeUpper() {
  std::array<unsigned char, 256> upper{};
  for (int c = 0; c < 256; ++c) upper[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) upper[c] = static_cast<unsigned char>(c - 32);
  constexpr unsigned char pairs[][2] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
      {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
      {0x97, 0xEB}, {0x98, 'Y'},  {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
      {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 'A'},  {0xA7, 'O'},  {0xC6, 0xC7}, {0xD0, 0xD1},
      {0xD5, 'I'},  {0xE4, 0xE5}, {0xE7, 0xE8}, {0xEC, 0xED},
  };
  for (const auto& p : pairs) upper[p[0]] = p[1];
  return upper;
}

constexpr std::array<char, 256> kDigits = MakeDigits();
constexpr std::array<unsigned char, 256> kUpper = MakeUpper();

}  // namespace

unsigned char SoundexUpper(unsigned char c) { return kUpper[c]; }

std::string ComputeSoundex(std::string_view surname) {
  if (surname.empty()) return "000";
  std::string code = "X000";
  code[0] = static_cast<char>(kUpper[static_cast<unsigned char>(surname[0])]);
  std::size_t write = 1;
  char remembered = 0;
  for (std::size_t i = 1; i < surname.size(); ++i) {
    char digit = kDigits[kUpper[static_cast<unsigned char>(surname[i])]];
    if (digit == 0) {
      remembered = 0;
    } else if (digit != remembered) {
      code[write++] = digit;
      remembered = digit;
      if (write == 4) break;
    }
  }
  return code;
}

}  // namespace kinfold
