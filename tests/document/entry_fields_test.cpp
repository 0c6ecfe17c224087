/*
 * Checks the conversions between stored text lines and the separate fields a dialog edits, in both
 * directions. A data line is split by position up to index 15 (code at 0, years at 5 and 10, a
 * mark after each year) and by separators from there on. Round-trip tests tie the splitting
 * functions to the composing ones, so a change to one side needs the matching change to the other.
 */
#include "document/entry_fields.h"

#include <gtest/gtest.h>

#include <optional>

namespace kinfold {
namespace {

using IL = InterestLevel;

// The second argument is a zero-based index, 5 for the earliest year and 10 for the latest. All
// four characters must be present and be digits: "S530 178" has only three left from index 5 and
// gives no value, while "0001" gives 1.
TEST(KnownYear, IsFourDigitsOtherThanZeros) {
  struct Case {
    std::string line;
    std::size_t at;
    std::optional<int> year;
  } cases[] = {
      {"S530 1780 1900 SMITH", 5, 1780},
      {"S530 1780 1900 SMITH", 10, 1900},
      {"S530 0001 0000 SMITH", 5, 1},
      {"S530 0001 0000 SMITH", 10, std::nullopt},  // 0000 is no year
      {"S530      1900 SMITH", 5, std::nullopt},   // four blanks
      {"S530 17x0 1900 SMITH", 5, std::nullopt},
      {"S530 178", 5, std::nullopt},  // the line ends inside the columns
      {"S530 1780", 5, 1780},
  };
  for (const Case& c : cases) EXPECT_EQ(KnownYear(c.line, c.at), c.year) << c.line << " " << c.at;
}

// The surname ends at the first "\" or "/". After a "/" the whole rest is the latest place, so a
// later "\" stays inside it. Years are copied as they stand, four blanks included, but are empty
// when the line ends before their columns, as with "M460".
TEST(FillFromDataLine, SplitsTheLineIntoTheDialogsFields) {
  struct Case {
    std::string line;
    DataLineFields expected;
  } cases[] = {
      {"S530 1820.1950 Smith\\Kent",
       {"S530", "1820", IL::kLow, "1950", IL::kNone, "Smith", "Kent", ""}},
      {"S530 1780:1900*SMITH\\Kent/Ohio",
       {"S530", "1780", IL::kMedium, "1900", IL::kHigh, "SMITH", "Kent", "Ohio"}},
      {"S530           Smith/York",
       {"S530", "    ", IL::kNone, "    ", IL::kNone, "Smith", "", "York"}},
      {"L000           Lee", {"L000", "    ", IL::kNone, "    ", IL::kNone, "Lee", "", ""}},
      {"S530 1820x1950?Smith", {"S530", "1820", IL::kNone, "1950", IL::kNone, "Smith", "", ""}},
      {"S530 1820 1950 Smith\\Kent/Sussex",
       {"S530", "1820", IL::kNone, "1950", IL::kNone, "Smith", "Kent", "Sussex"}},
      // Lines the plain rules cannot split: the "/" before the "\" ...
      {"S530 1820 1950 Smith/York\\Kent",
       {"S530", "1820", IL::kNone, "1950", IL::kNone, "Smith", "", "York\\Kent"}},
      // ... and separators in the code and year columns, which are not looked at.
      {"S/30 18\\0 1950 Smith", {"S/30", "18\\0", IL::kNone, "1950", IL::kNone, "Smith", "", ""}},
      {"M460", {"M460", "", IL::kNone, "", IL::kNone, "", "", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    DataLineFields f = FillFromDataLine(c.line);
    const DataLineFields& e = c.expected;
    EXPECT_EQ(f.soundex, e.soundex) << c.line;
    EXPECT_EQ(f.earliest_year, e.earliest_year) << c.line;
    EXPECT_EQ(f.earliest_interest, e.earliest_interest) << c.line;
    EXPECT_EQ(f.latest_year, e.latest_year) << c.line;
    EXPECT_EQ(f.latest_interest, e.latest_interest) << c.line;
    EXPECT_EQ(f.surname, e.surname) << c.line;
    EXPECT_EQ(f.earliest_place, e.earliest_place) << c.line;
    EXPECT_EQ(f.latest_place, e.latest_place) << c.line;
  }
}

// Longer than 80 characters by itself, so a cut at the length ComposeDataLine keeps to would show.
constexpr std::string_view kLongPlace =
    "a place of more than eighty characters, which no generated line is ever cut for, "
    "however long";

// A year is right-aligned in four columns and keeps its first four characters: "18" becomes "  18"
// and "19505" becomes "1950". Two empty years give the 11 blanks before "Lee": 1 + 4 + 1 + 4 + 1.
// The last case would be 15 + 7 + 1 + 40 + 1 + 30 = 94 characters long, so the latest place loses
// its last 14.
TEST(ComposeDataLine, BuildsTheLineFromTheFields) {
  struct Case {
    DataLineFields fields;
    std::string line;
  } cases[] = {
      {{"S530", "1820", IL::kLow, "1950", IL::kNone, "Smith", "Kent", ""},
       "S530 1820.1950 Smith\\Kent"},
      {{"L000", "", IL::kNone, "", IL::kNone, "Lee", "", ""},
       "L000" + std::string(11, ' ') + "Lee"},
      {{"K530", "18", IL::kHigh, "19505", IL::kMedium, "Kent", "", "York"},
       "K530   18*1950:Kent/York"},
      {{"S530", "1820", IL::kNone, "", IL::kNone, "Smith", "Kent/Sussex", ""},
       "S530 1820      Smith\\Kent/Sussex"},
      {{"P123", "1700", IL::kNone, "1800", IL::kNone, "PFISTER", std::string(40, 'E'),
        std::string(30, 'L')},
       ("P123 1700 1800 PFISTER\\" + std::string(40, 'E') + "/" + std::string(30, 'L'))
           .substr(0, 80)},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeDataLine(c.fields), c.line) << c.line;
}

TEST(AppendDataLine, WritesGeneratedYearsWithZerosAndCutsNothing) {
  struct Case {
    DataLineParts parts;
    std::string line;
  } cases[] = {
      {{"S530", "7", IL::kNone, "1950", IL::kNone, "Smith", "Kent", ""},
       "S530 0007 1950 Smith\\Kent"},
      {{"S530", "0", IL::kNone, "0", IL::kNone, "Smith", "", "York"}, "S530 0000 0000 Smith/York"},
      // A year past four digits stays whole, where a typed one keeps four.
      {{"S530", "12345", IL::kNone, "1950", IL::kNone, "Smith", "", ""}, "S530 12345 1950 Smith"},
      {{"P123", "1700", IL::kNone, "1800", IL::kNone, "PFISTER", std::string_view(kLongPlace), ""},
       "P123 1700 1800 PFISTER\\" + std::string(kLongPlace)},
  };
  for (const Case& c : cases) {
    // Text already in the string must survive, since the line is added at its end.
    std::string line = "kept:";
    AppendDataLine(line, c.parts, YearStyle::kZeroPadded);
    EXPECT_EQ(line, "kept:" + c.line) << c.line;
  }
}

// Blank years and "0000" years each come back as they were, so the fields must keep the two apart.
// A line with an unknown mark such as "?" could not be listed here, because that mark is read as
// kNone and written as a blank.
TEST(ComposeDataLine, GivesBackTheLineItWasFilledFrom) {
  for (const char* line : {"S530 1780:1900*SMITH\\Kent/Ohio", "S530 1820 1950 Smith/York\\Kent",
                           "S530           Smith/York", "L000 0000 0000 LEE"}) {
    EXPECT_EQ(ComposeDataLine(FillFromDataLine(line)), line);
  }
}

TEST(SoundexDisplay, ShowsAnUnderscoreForAnEmptySurname) {
  EXPECT_EQ(SoundexDisplay(""), "Soundex: _000");
  EXPECT_EQ(SoundexDisplay("a"), "Soundex: A000");
  EXPECT_EQ(SoundexDisplay("Smith"), "Soundex: S530");
}

// Blanks and the "\xfb" around the name are dropped before the code is worked out. In "P123" the F
// counts as 1, S as 2 and T as 3, so a letter right after the first is coded even when it shares
// the first letter's digit.
TEST(AdoptedSurnameLine, GivesUnknownYearsAndNoInterest) {
  EXPECT_EQ(AdoptedSurnameLine("  PFISTER"), "P123 0000 0000 PFISTER");
  EXPECT_EQ(AdoptedSurnameLine("\xfb JONES   "), "J520 0000 0000 JONES");
}

// SlotBoxText drops every blank after the code letter, while NameBoxText drops just one, so the
// second blank of "N  Jane Doe" stays in the text.
TEST(SlotBoxText, DropsTheCodeAndTheBlanksAfterIt) {
  EXPECT_EQ(SlotBoxText("T 555-1234"), "555-1234");
  EXPECT_EQ(SlotBoxText("S  Mail Net/555-0100"), "Mail Net/555-0100");
  EXPECT_EQ(SlotBoxText("T "), "");
  EXPECT_EQ(NameBoxText("N  Jane Doe"), " Jane Doe");
  EXPECT_EQ(NameBoxText("N "), "");
}

// A missing slash leaves the fields after it empty, and an empty disk slot gives the diameter as a
// zero character. A slash inside a value counts as a separator too: "D 8/CP/M" yields format "CP"
// and capacity "M".
TEST(SplitModemAndDiskLines, TakeTheFieldsBetweenTheSlashes) {
  struct ModemCase {
    std::string slot, speed, direction, protocol;
  } modems[] = {
      {"C 2400/B/Zmodem", "2400", "B", "Zmodem"},
      {"C 300/A/Xmodem", "300", "A", "Xmodem"},
      {"C ", "", "", ""},
      {"C 9600/O", "9600", "O", ""},  // no second "/": no protocol
      {"/x/y", "", "x", "y"},         // the first "/" before column 3
  };
  for (const ModemCase& c : modems) {
    ModemFields f = SplitModemLine(c.slot);
    EXPECT_EQ(f.speed, c.speed) << c.slot;
    EXPECT_EQ(f.direction, c.direction) << c.slot;
    EXPECT_EQ(f.protocol, c.protocol) << c.slot;
  }
  struct DiskCase {
    std::string slot;
    char diameter;
    std::string format, capacity;
  } disks[] = {
      {"D 5/MS-DOS/1200", '5', "MS-DOS", "1200"},
      {"D 3/MS-DOS/720", '3', "MS-DOS", "720"},
      {"D ", 0, "", ""},
      {"D 8/CP/M", '8', "CP", "M"},
      {"D 8/AppleII", '8', "AppleII", ""},
  };
  for (const DiskCase& c : disks) {
    DiskFields f = SplitDiskLine(c.slot);
    EXPECT_EQ(f.diameter, c.diameter) << c.slot;
    EXPECT_EQ(f.format, c.format) << c.slot;
    EXPECT_EQ(f.capacity, c.capacity) << c.slot;
  }
}

// Both slashes are written even around empty fields, which is what lets "C 1200/O/" and "D 3//"
// come back unchanged.
TEST(ComposeModemAndDiskLines, GiveBackTheLinesTheyWereSplitFrom) {
  for (const char* line : {"C 2400/B/Zmodem", "C 1200/O/", "C //"}) {
    EXPECT_EQ(ComposeModemLine(SplitModemLine(line)), line);
  }
  for (const char* line : {"D 5/MS-DOS/1200", "D 3//"}) {
    EXPECT_EQ(ComposeDiskLine(SplitDiskLine(line)), line);
  }
  EXPECT_EQ(ComposeModemLine({"9600", "A", "Kermit"}), "C 9600/A/Kermit");
  EXPECT_EQ(ComposeDiskLine({'8', "CP-M", "243"}), "D 8/CP-M/243");
}

}  // namespace
}  // namespace kinfold
