#pragma once

#include <string_view>

namespace kinfold {

// The birth year a DATE value gives, 1 to 9999, or 0 when it gives none (as
// PAF's unknown year). Read upper-cased: only what stands before a
// parenthesised phrase; the Hebrew, French republican, Roman and unknown
// calendars give no year, the Gregorian and Julian ones are read as written;
// one leading BET, FROM, TO, ABT, CAL, EST, BEF, AFT or INT is dropped and the
// date ends before AND or TO; its last word is the year when it is 1 to 4
// digits, optionally followed by "/" and 1 or 2 digits (a double year reads
// as its first part); a date before the common era gives no year.
int GedcomBirthYear(std::string_view value);

}  // namespace kinfold
