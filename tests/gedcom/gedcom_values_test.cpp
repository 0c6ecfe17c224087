/*
 * Checks how the values of GEDCOM date and place lines are read: a year taken from a date phrase,
 * and a place split into four levels and joined again. Tables fix the expected results by hand. A
 * last test feeds random places to the quick join and holds it to the result of splitting first,
 * so the two ways can't drift apart.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gedcom/gedcom_date.h"
#include "gedcom/gedcom_place.h"

namespace kinfold {
namespace {

// The first date of a range gives the year, so BET 1850 AND 1860 is 1850. AND ends that date even
// without BET, which is why "5 AND 1850" gives 5. A double year counts by its first part and needs
// one or two digits after the slash: 1750/51 is 1750, 1750/123 is nothing.
TEST(GedcomBirthYear, ReadsTheYearOfADateValue) {
  struct Case {
    std::string value;
    // 0 means no usable year, as for years before Christ, calendars other than Gregorian and
    // Julian, and numbers above 9999.
    int year;
  } cases[] = {
      {"1850", 1850},
      {"5 JAN 1850", 1850},
      {"5 jan 1850", 1850},
      {"  1850  ", 1850},
      {"ABT 1850", 1850},
      {"abt 1850", 1850},
      {"CAL 1850", 1850},
      {"EST 1850", 1850},
      {"BEF 1850", 1850},
      {"AFT MAR 1850", 1850},
      {"BET 1850 AND 1860", 1850},
      {"FROM 1850 TO 1860", 1850},
      {"FROM 1850", 1850},
      {"TO 1860", 1860},
      {"INT 1850 (about the time of the war)", 1850},
      {"1850 (1851)", 1850},
      {"(unknown)", 0},
      {"1750/51", 1750},
      {"1750/1", 1750},
      {"1750/123", 0},
      {"1750/", 0},
      {"9", 9},
      {"0850", 850},
      {"9999", 9999},
      {"10000", 0},
      {"0", 0},
      {"1850?", 0},
      {"JAN", 0},
      {"", 0},
      {"ABT", 0},
      {"@#DGREGORIAN@ 1850", 1850},
      {"@#DJULIAN@ 3 MAR 1700", 1700},
      {"ABT @#DJULIAN@ 1700", 1700},
      {"JULIAN 1700", 1700},
      {"GREGORIAN 12 DEC 1900", 1900},
      {"@#DHEBREW@ 5610", 0},
      {"@#DFRENCH R@ 1 VEND 12", 0},
      {"@#DROMAN@ 2500", 0},
      {"@#DUNKNOWN@ 1850", 0},
      {"HEBREW 5610", 0},
      {"FRENCH_R 12", 0},
      {"44 B.C.", 0},
      {"44 BC", 0},
      {"44 BCE", 0},
      {"ABT 1850 1860", 1860},  // the last word is the year
      {"BET JAN 1850 AND FEB 1851", 1850},
      {"ABT ABT 1850", 1850},
      {"INT", 0},
      // Near the common "D MON YYYY" form, read by the general rules.
      {"5 AND 1850", 5},
      {"5 and 1850", 5},
      {"12 DEC 18500", 0},
      {"12 DEC 1850 ", 1850},
      {"12 DEC 1850 (x)", 1850},
      {"12 DEC 1850/51", 1850},
      {"12 DE1 1850", 1850},
      {"123 DEC 1850", 1850},
      {"12 DEC 0", 0},
      {"12 DEC 185A", 0},
      {"1 DECE 1850", 1850},
  };
  for (const Case& c : cases) EXPECT_EQ(GedcomBirthYear(c.value), c.year) << c.value;
}

TEST(SplitPlace, GivesTheLevelsFromTheLastPartBackwards) {
  struct Case {
    std::string value;
    // The last three parts fill levels 4, 3 and 2, and whatever is left joins into level 1: of A
    // to F, level 1 is "A, B, C". An empty part still takes up its level, so "LEEDS, , , UK" keeps
    // LEEDS at level 1.
    PlaceLevels levels;
    std::string generation;  // levels 2-4
    std::string dialog;      // levels 1-4
  } cases[] = {
      {"LEEDS, YORKSHIRE, ENGLAND, UK",
       {"LEEDS", "YORKSHIRE", "ENGLAND", "UK"},
       "YORKSHIRE, ENGLAND, UK",
       "LEEDS, YORKSHIRE, ENGLAND, UK"},
      {"LEEDS", {"", "", "", "LEEDS"}, "LEEDS", "LEEDS"},
      {"LEEDS, UK", {"", "", "LEEDS", "UK"}, "LEEDS, UK", "LEEDS, UK"},
      {"  LEEDS ,YORKSHIRE,  UK  ",
       {"", "LEEDS", "YORKSHIRE", "UK"},
       "LEEDS, YORKSHIRE, UK",
       "LEEDS, YORKSHIRE, UK"},
      {"LEEDS, , , UK", {"LEEDS", "", "", "UK"}, "UK", "LEEDS, UK"},
      {", , YORKSHIRE, ", {"", "", "YORKSHIRE", ""}, "YORKSHIRE", "YORKSHIRE"},
      {"A, B, C, D, E, F", {"A, B, C", "D", "E", "F"}, "D, E, F", "A, B, C, D, E, F"},
      {"A, , C, D, E, F", {"A, C", "D", "E", "F"}, "D, E, F", "A, C, D, E, F"},
      {", , D, E, F", {"", "D", "E", "F"}, "D, E, F", "D, E, F"},
      {"", {"", "", "", ""}, "", ""},
      {",", {"", "", "", ""}, "", ""},
  };
  for (const Case& c : cases) {
    const PlaceLevels levels = SplitPlace(c.value);
    EXPECT_EQ(levels, c.levels) << c.value;
    std::string generation, dialog;
    // Joining starts at the given level and skips empty ones without leaving a comma: "LEEDS, , ,
    // UK" gives "UK" from level 2 and "LEEDS, UK" from level 1.
    AppendPlaceLevels(levels, 2, generation);
    AppendPlaceLevels(levels, 1, dialog);
    EXPECT_EQ(generation, c.generation) << c.value;
    EXPECT_EQ(dialog, c.dialog) << c.value;
  }
}

// Levels of printable ASCII are joined without a split, and must come out
// as the split gives them: random values of commas, blanks, letters, tabs
// and bytes of other characters, parts past the 64 characters kept.
TEST(SplitPlace, PlainLevelsJoinAsTheSplitJoinsThem) {
  // The last atom has its blank as the 64th character, so cutting there leaves a blank at the end
  // that both ways must treat alike.
  const std::string atoms[] = {",",
                               " ",
                               "  ",
                               "A",
                               "bc",
                               "\t",
                               "\xC3\x84",
                               std::string(70, 'x'),
                               std::string(63, 'y') + " z"};
  // A fixed seed repeats the same values in every run, so a failure can be reproduced.
  std::uint32_t seed = 99;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps, so the upper half is used. The
    // result lies between 0 and n - 1, and n must not be 0.
    return (seed >> 16) % n;
  };
  int plain = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string value;
    // Zero to eleven atoms, so empty values occur too. The 9 must match the number of atoms.
    for (std::uint32_t k = next(12); k > 0; --k) value += atoms[next(9)];
    for (int first_level = 1; first_level <= 4; ++first_level) {
      // The text already in quick shows that the join appends instead of overwriting, and that a
      // refusal leaves the string untouched.
      std::string split, quick = "kept ";
      AppendPlaceLevels(SplitPlace(value, GedcomCharset::kUtf8), first_level, split);
      if (AppendPlainPlaceLevels(value, first_level, quick)) {
        ++plain;
        EXPECT_EQ(quick, "kept " + split) << '"' << value << "\" from level " << first_level;
      } else {
        EXPECT_EQ(quick, "kept ") << value;
      }
    }
  }
  // Of 80000 tries, 20000 values at four levels, over 10000 must be accepted; if all were refused,
  // the comparison above would never run and the test would still pass.
  EXPECT_GT(plain, 10000);  // the quick path was taken
}

}  // namespace
}  // namespace kinfold
