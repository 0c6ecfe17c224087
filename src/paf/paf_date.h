#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kinfold {

// The 4-byte packed date of an individual record, bytes in file order. As one
// big-endian 32-bit number, from the top bit down: year 12 bits, month 5,
// day 5, qualifier 2, second-year difference 8.
using PafDate = std::array<std::uint8_t, 4>;

enum class DateQualifier { kBefore = 0, kAbout = 1, kExact = 2, kAfter = 3 };

struct PafDateFields {
  int year = 0;   // 0-4095, 0 = no year
  int month = 0;  // 1-12 a month; 0 none; 13-31 not a month
  int day = 0;    // 1-31, 0 = no day
  DateQualifier qualifier = DateQualifier::kBefore;
  int second_year_difference = 0;  // 0 = not double-dated
};

PafDateFields UnpackPafDate(const PafDate& date);

// The year field, 0-4095; 0 stands for an unknown year.
int DecodeBirthYear(const PafDate& date);

// The display form: " 5 Jan. 1850", "Abt Mar. 1790", "Bef 1850", " 1750/1751";
// the empty text for an all-zero date.
std::string FormatPafDate(const PafDate& date);

}  // namespace kinfold
