/*
 * Feeds small GEDCOM texts, built in memory or written to a temporary directory, to the reader and
 * compares the people, families, names, dates and places it gives back. Most tests go through Read
 * and ask the reader directly, while CompleteLines runs the whole way to the finished output lines
 * and Everything turns all links into text so that two readers can be compared. Persons and
 * families are numbered from 1 in the order of the file, and 0 stands for none. Expected texts
 * hold accented letters as bytes of the PC's code page, such as \x90 for É. The number of parts
 * and the pause hook are settings outside any reader, so the tests that change them put them back.
 */
#include "gedcom/gedcom_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "family/person_lookup.h"
#include "generate/generation.h"
#include "support/gedcom_export.h"
#include "support/paf_builder.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;
using Lines = std::vector<std::string>;

// For bytes that must be accepted. A refusal is recorded as a failure, and an empty reader is
// returned so that the test does not touch an empty optional.
GedcomReader Read(const std::string& bytes) {
  std::optional<GedcomReader> reader = GedcomReader::FromContents(bytes);
  EXPECT_TRUE(reader.has_value());
  return reader ? std::move(*reader) : GedcomReader();
}

// Fills the table with a complete walk and assembles the lines from it. Entries that were not
// added are appended with a prefix, so an entry left out breaks the comparison instead of going
// unnoticed.
Lines CompleteLines(const GedcomReader& reader) {
  SurnameTable table;
  WalkComplete(reader, table, {});
  AssembledLines out = AssembleGroups(table, {}, true);
  Lines lines = out.lines;
  for (const std::string& entry : out.not_added) lines.push_back("not added:" + entry);
  return lines;
}

// A small family whose texts hold É and Ü, which every encoding can write.
// Lines are given without their ends; {E} and {U} stand for the letters.
const std::vector<std::string> kFamily = {
    "0 HEAD",
    "1 GEDC",
    "2 VERS 5.5.1",
    "{CHAR}",
    "0 @I1@ INDI",
    "1 NAME Ren{E} /M{U}LLER/",
    "1 SEX M",
    "1 BIRT",
    "2 DATE 2 FEB 1801",
    "2 PLAC Z{U}RICH, KANTON Z{U}RICH, SCHWEIZ",
    "1 FAMS @F1@",
    "0 @I2@ INDI",
    "1 NAME Anna /{E}BERT/",
    "1 SEX F",
    "1 BIRT",
    "2 DATE ABT 1805",
    "1 FAMS @F1@",
    "0 @I3@ INDI",
    "1 NAME Hans /M{U}LLER/",
    "1 SEX M",
    "1 BIRT",
    "2 DATE 1830",
    "2 PLAC BERN, SCHWEIZ",
    "1 FAMC @F1@",
    "0 @F1@ FAM",
    "1 HUSB @I1@",
    "1 WIFE @I2@",
    "1 CHIL @I3@",
    "0 TRLR",
};

// Handles only UTF-8 sequences of one and two bytes, up to U+07FF, which is enough for the test
// texts. A longer sequence would come out wrong, and nothing checks for it.
std::string Utf16(const std::string& utf8, bool big_endian) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    unsigned cp = b;
    if (b >= 0xC0) {
      // É is C3 89: 3 << 6 is C0, and 9 from the second byte makes C9. It is written as C9 00 in
      // little endian and 00 C9 in big endian.
      cp = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      i += 2;
    } else {
      ++i;
    }
    const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

std::string FamilyFile(std::string_view char_line, std::string_view e, std::string_view u,
                       std::string_view line_end) {
  std::string out;
  for (std::string line : kFamily) {
    if (line == "{CHAR}") {
      // An empty char_line drops the line altogether, so that the reader has to find the encoding
      // from the bytes.
      if (char_line.empty()) continue;
      line = std::string(char_line);
    }
    // Searches from the start after each replacement, because a line can hold a letter twice, as
    // the PLAC with two {U} does. It ends only because no replacement contains the placeholder
    // itself.
    for (std::size_t at; (at = line.find("{E}")) != std::string::npos;) line.replace(at, 3, e);
    for (std::size_t at; (at = line.find("{U}")) != std::string::npos;) line.replace(at, 3, u);
    out += line;
    out += line_end;
  }
  return out;
}

// The first line gathers both MÜLLERs: René's 1801 and Hans's 1830 are its earliest and latest
// years, with the birth place of each beside them. Anna stands alone, so 1805 is both years of the
// second. M460 is the Soundex code, and the second code starts with the É itself, followed by 163
// for B, R and T.
TEST(GedcomEncodings, EveryEncodingAndLineEndGivesTheSameLines) {
  // Three place parts are levels 2-4; the surnames sort by their bytes.
  const Lines expected = {
      "M460 1801 1830 M\x9ALLER\\Z\x9ARICH, KANTON Z\x9ARICH, SCHWEIZ/BERN, SCHWEIZ",
      "\x90"
      "163 1805 1805 \x90"
      "BERT",
  };
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const std::string utf8 = FamilyFile("1 CHAR UTF-8", "\xC3\x89", "\xC3\x9C", end);
    std::string v7 = FamilyFile("", "\xC3\x89", "\xC3\x9C", end);
    // GEDCOM 7 files carry no CHAR line, so this one is built without it and differs from the next
    // best case only in its version.
    v7.replace(v7.find("5.5.1"), 5, "7.0");
    // The UTF-16 files still say CHAR UTF-8 inside, so the form of the bytes must outweigh the
    // line. ANSEL puts an accent before its letter and UTF-8 puts a combining mark after it, and
    // both must join into one letter. Some literals are split because a hex escape would otherwise
    // swallow the E or B that follows.
    const struct {
      std::string name;
      std::string bytes;
    } files[] = {
        {"utf-8", utf8},
        {"utf-8 with mark", "\xEF\xBB\xBF" + utf8},
        {"utf-8 without CHAR", FamilyFile("", "\xC3\x89", "\xC3\x9C", end)},
        {"utf-8, letters and marks", FamilyFile("1 CHAR UTF-8", "E\xCC\x81", "U\xCC\x88", end)},
        {"utf-16 le", "\xFF\xFE" + Utf16(utf8, false)},
        {"utf-16 be", "\xFE\xFF" + Utf16(utf8, true)},
        {"utf-16 le without mark", Utf16(utf8, false)},
        {"utf-16 be without mark", Utf16(utf8, true)},
        {"ansel", FamilyFile("1 CHAR ANSEL",
                             "\xE2"
                             "E",
                             "\xE8U", end)},
        {"ibmpc", FamilyFile("1 CHAR IBMPC", "\x90", "\x9A", end)},
        {"ibm pc", FamilyFile("1 CHAR IBM PC", "\x90", "\x9A", end)},
        {"ansi", FamilyFile("1 CHAR ANSI", "\xC9", "\xDC", end)},
        {"windows-1252 without CHAR", FamilyFile("", "\xC9", "\xDC", end)},
        {"gedcom 7.0", v7},
    };
    for (const auto& file : files) {
      // For a lone CR, end[1] is the zero that closes the string, which tells it from CR LF.
      const std::string what =
          file.name + " with line end " + (end[0] == '\r' ? end[1] ? "CR LF" : "CR" : "LF");
      const GedcomReader reader = Read(file.bytes);
      EXPECT_EQ(CompleteLines(reader), expected) << what;
      // Number 3 is Hans. His father's text ends in the father's own number, so this checks the
      // link through the family as well as the letters.
      const PersonFields f = LookUpPerson(&reader, "3");
      EXPECT_EQ(f.father, "Ren\x90 M\x9ALLER-1") << what;
      EXPECT_EQ(f.birth_place, "BERN, SCHWEIZ") << what;
    }
  }
}

// The surname is what stands between the slashes, with or without the closing one, and the given
// names are what stands before them; text after the second slash is dropped. Runs of blanks shrink
// to one. A surname is cut to 17 bytes, so the 22 letters from A to V stop at Q.
TEST(GedcomNames, SplitIntoSurnameAndGivenNames) {
  struct Case {
    std::string value;
    std::string surname;
    std::string given;
  } cases[] = {
      {"John Henry /Smith/", "Smith", "John Henry"},
      {"John   Henry  /  Smith  /", "Smith", "John Henry"},
      {"  John /Smith/ Jr.", "Smith", "John"},
      {"/Smith/", "Smith", ""},
      {"John /Smith", "Smith", "John"},
      {"John Henry", "", "John Henry"},
      {"John //", "", "John"},
      {"Anna /van der Berg/ Maria", "van der Berg", "Anna"},
      {"X /ABCDEFGHIJKLMNOPQRSTUV/", "ABCDEFGHIJKLMNOPQ", "X"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const GedcomReader reader =
        Read("0 HEAD\n0 @I1@ INDI\n1 NAME " + c.value + "\n1 NAME Other /Second/\n");
    // The second NAME is there in each case to show that the first one counts: "Second" must not
    // come up, whatever the first line lacks.
    EXPECT_EQ(reader.SurnameText(reader.ReadFacts(1).surname_key), c.surname) << c.value;
    EXPECT_EQ(reader.GivenNames(1), c.given) << c.value;
  }
}

// The rule is all or nothing: a single xref without a usable number of its own makes the whole
// file count in file order. I5 and P5 share a 5, so I6 becomes 3 and not 6. The largest usable
// number is 4294967295, the last that fits 32 bits.
TEST(GedcomNumbers, AreTheXrefNumbersWhenEveryOneHasItsOwn) {
  struct Case {
    std::string name;
    std::vector<std::string> xrefs;
    std::vector<std::uint32_t> numbers;
  } cases[] = {
      {"xref numbers", {"I12", "P7", "123", "X4294967295"}, {12, 7, 123, 4294967295u}},
      {"the same as file order", {"I1", "I2", "I3"}, {1, 2, 3}},
      {"a duplicate number", {"I5", "P5", "I6"}, {1, 2, 3}},
      {"a number 0", {"I0", "I2"}, {1, 2}},
      {"no digits", {"I4", "ABC"}, {1, 2}},
      {"letters after digits", {"I4", "I5A"}, {1, 2}},
      {"past 32 bits", {"I4", "I4294967296"}, {1, 2}},
  };
  for (const Case& c : cases) {
    std::string file = "0 HEAD\n";
    for (const std::string& xref : c.xrefs)
      file += "0 @" + xref + "@ INDI\n1 NAME A /" + xref + "/\n";
    const GedcomReader reader = Read(file);
    ASSERT_EQ(reader.IndividualCount(), c.xrefs.size()) << c.name;
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      // The id follows the place in the file even when the numbers do not: P7 is person 2 with
      // number 7. The two calls below must be each other's inverse.
      const PersonId id = static_cast<PersonId>(i + 1);
      EXPECT_EQ(reader.PersonNumber(id), c.numbers[i]) << c.name << " " << c.xrefs[i];
      EXPECT_EQ(reader.FindPerson(c.numbers[i]), id) << c.name << " " << c.xrefs[i];
    }
    // No case has a 99, and 0 is no person's number, so both give 0 for none.
    EXPECT_EQ(reader.FindPerson(99), 0u) << c.name;
    EXPECT_EQ(reader.FindPerson(0), 0u) << c.name;
  }
}

// A tag is the whole run of bytes up to the blank after it, however long,
// and wherever the file ends: only those tags that are the known ones count.
TEST(GedcomReader, ATagCountsOnlyWhenItIsTheWholeTag) {
  // NAMENAME fills eight bytes and starts with the known tag, so a comparison of too few bytes
  // would take it for NAME. The last three cases stop within or right after a line, where a reader
  // could look past the end of the bytes.
  const struct {
    std::string name;
    std::string lines;
    std::string surname;
  } cases[] = {
      {"a longer tag that starts alike", "1 NAMES Ann /LONGER/\n1 NAME Ann /KEPT/\n", "KEPT"},
      {"a tag of eight bytes and more", "1 NAMENAME Ann /X/\n1 NAMENAMENAME Ann /Y/\n", ""},
      {"a tag and a tab", "1 NAME\tAnn /TAB/\n", ""},
      {"a shorter tag", "1 NAM Ann /SHORT/\n", ""},
      {"the last line of the file, without its end", "1 NAME Ann /END/", "END"},
      {"a name at the very end", "1 NAME /E/", "E"},
      {"a tag alone at the very end", "1 NAME", ""},
  };
  for (const auto& c : cases) {
    // The lines under test come last, so the file ends exactly where they end.
    const GedcomReader reader = Read("0 HEAD\n0 @I1@ INDI\n" + c.lines);
    EXPECT_EQ(reader.SurnameText(reader.ReadFacts(1).surname_key), c.surname) << c.name;
  }
}

// Each record mixes lines that count with lines that must not: malformed ones, repeats, deeper
// levels and pointers to the wrong kind of record. The two people are checked apart, then the
// family that links them.
TEST(GedcomReader, ReadsTheFirstOfEachFactAndIgnoresWhatDoesNotParse) {
  const GedcomReader reader = Read(
      "0 HEAD\n"
      "0 @I1@ INDI\n"
      "garbage line\n"
      "1NAME Not /Parsed/\n"
      "   1   NAME   Ann  /FIRST/\n"  // blanks before and between the parts
      "1 NAME Ann /SECOND/\n"
      "1 SEX female\n"
      "1 SEX M\n"
      "1 BIRT\n"
      "2 PLAC\n"  // an empty place gives none
      "2 DATE ABT 1850\n"
      "2 DATE 1790\n"
      "3 PLAC DEEPER\n"
      "1 BIRT\n"
      "2 PLAC SECOND BIRTH\n"
      "1 CHR\n"
      "2 DATE 1851\n"
      "1 BAPM\n"
      "2 PLAC CHURCH, TOWN, COUNTY, LAND\n"
      "1 FAMC @F9@\n"  // no such family
      "1 FAMC @F1@\n"
      "0 @I1@ INDI\n"  // the same xref again
      "1 NAME Ben /DUPLICATE/\n"
      "0 @I2@ INDI\n"
      "1 NAME Carl /SON/\n"
      "1 SEX x\n"
      "1 BIRT\n"
      "2 DATE (unknown)\n"
      "1 CHR\n"
      "2 DATE JAN\n"
      "2 PLAC CHAPEL\n"
      "1 BAPM\n"
      "2 DATE 1860\n"
      "1 FAMC @I1@\n"  // points at an individual, not a family
      "1 FAMS @F1@\n"
      "0 @F1@ FAM\n"
      "1 HUSB @I2@\n"
      "1 HUSB @I1@\n"
      "1 WIFE @NOBODY@\n"
      "1 CHIL @I1@\n"
      "1 CHIL @I7@\n"
      "1 CHIL @I2@\n");
  // The second @I1@ record adds no one, so there are two individuals, and Ben's name must not
  // reach Ann.
  ASSERT_EQ(reader.IndividualCount(), 2u);
  const WalkFacts ann = reader.ReadFacts(1);
  EXPECT_EQ(reader.SurnameText(ann.surname_key), "FIRST");
  EXPECT_EQ(ann.sex, Sex::kFemale);
  // The first DATE directly under the first BIRT wins over 1790. The christening's 1851 is not
  // needed, since the birth has a date of its own.
  EXPECT_EQ(ann.birth_year, 1850);
  EXPECT_EQ(reader.BirthDateText(1), "ABT 1850");
  std::string place;
  // The place is looked for apart from the date. The PLAC on level 3 and the one of the second
  // BIRT do not count, and the christening has none, so the baptism supplies it.
  reader.AppendBirthPlace(1, 1, place);
  EXPECT_EQ(place, "CHURCH, TOWN, COUNTY, LAND");  // the birth gave none
  EXPECT_EQ(ann.parents, 0u);                      // the first FAMC is dangling

  const WalkFacts carl = reader.ReadFacts(2);
  EXPECT_EQ(carl.sex, Sex::kUnknown);
  EXPECT_EQ(carl.birth_year, 1860);                // the first christening with a year
  EXPECT_EQ(reader.BirthDateText(2), "bap 1860");  // no birth date: it says whence
  // AppendBirthPlace adds to the string, so Ann's place has to go first.
  place.clear();
  reader.AppendBirthPlace(2, 1, place);
  // The christening gives the place although its date, a month without a year, was passed over for
  // the baptism's.
  EXPECT_EQ(place, "CHAPEL");
  EXPECT_EQ(carl.parents, 0u);

  const FamilyId family = reader.FamilyAt(carl.first_family);
  // The first HUSB line wins, so this is Carl and not Ann. The WIFE pointer names no record and
  // gives 0.
  EXPECT_EQ(reader.Husband(family), 2u);
  EXPECT_EQ(reader.Wife(family), 0u);
  std::vector<PersonId> children;
  // The loop ends on position 0, not on child 0. A CHIL line that points to no one keeps its place
  // in the list, as @I7@ does between the two real children.
  for (ListPosition c = reader.FirstChild(family); c != 0; c = reader.NextChild(c)) {
    children.push_back(reader.ChildAt(c));
  }
  EXPECT_EQ(children, (std::vector<PersonId>{1, 0, 2}));
}

// Each pointer finds the record of exactly its xref, whatever the xrefs'
// letters, leading zeros, case or spread of numbers.
TEST(GedcomReader, FindsEveryLineEndWhereverItFallsInTheFile) {
  // A note of each length moves the line ends that follow it across every
  // place of the 64-byte blocks the file is scanned in, a CR LF split
  // between two blocks among them; the file ends with or without a line end.
  const Lines expected = {"C400 1900 1900 Cole", "D500 1905 1905 Dean"};
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    // 131 lengths move the text after the note through more than two whole blocks, so every later
    // line end meets each of the 64 offsets at least twice.
    for (std::size_t pad = 0; pad <= 130; ++pad) {
      // Without the last line end, the 1905 of Bob's birth runs up to the final byte and must
      // still be read in full.
      for (const bool final_end : {true, false}) {
        const std::string file = "0 HEAD" + end + "1 NOTE " + std::string(pad, 'x') + end +
                                 "0 @I1@ INDI" + end + "1 NAME Ann /Cole/" + end + "1 BIRT" + end +
                                 "2 DATE 1900" + end + "0 @I2@ INDI" + end + "1 NAME Bob /Dean/" +
                                 end + "1 BIRT" + end + "2 DATE 1905" + (final_end ? end : "");
        EXPECT_EQ(CompleteLines(Read(file)), expected) << "pad " << pad
                                                       << (end == "\n"   ? " LF"
                                                           : end == "\r" ? " CR"
                                                                         : " CR LF")
                                                       << (final_end ? "" : ", no final line end");
      }
    }
  }
}

TEST(GedcomReader, ARecordNotReadEndsAtTheNextRecordHoweverItsLevelIsWritten) {
  // The complete run reads no families, and no reader reads notes; the
  // record after one starts on a level 0 written with blanks before it or
  // as "00". A DATE under an event other than the birth gives no year.
  const std::string file =
      "0 HEAD\n"
      "0 @F1@ FAM\n"
      "1 HUSB @I1@\n"
      "2 DATE 1700\n"
      "  0 @I1@ INDI\n"
      "1 NAME Ann /COLE/\n"
      "1 DEAT\n"
      "2 DATE 1950\n"
      "1 BIRT\n"
      "3 DATE 1800\n"
      "2 DATE 1900\n"
      "0 @N1@ NOTE\n"
      "1 NAME Not /READ/\n"
      "00 @I2@ INDI\n"
      "\t1 NAME Bob /DEAN/\n"
      "1 FAMS @F1@\n";
  // The records are split the same way whatever is kept, so people and names must agree in all
  // three modes.
  for (const GedcomTexts texts :
       {GedcomTexts::kIndividuals, GedcomTexts::kFamilies, GedcomTexts::kDisplay}) {
    const std::optional<GedcomReader> reader = GedcomReader::FromContents(file, texts);
    ASSERT_TRUE(reader.has_value());
    ASSERT_EQ(reader->IndividualCount(), 2u);
    const WalkFacts ann = reader->ReadFacts(1);
    EXPECT_EQ(reader->SurnameText(ann.surname_key), "COLE");
    // 1950 belongs to the death, and 1800 stands on level 3 with no level 2 above it, so neither
    // is the birth year.
    EXPECT_EQ(ann.birth_year, 1900);
    EXPECT_EQ(reader->SurnameText(reader->ReadFacts(2).surname_key), "DEAN");
    // With kIndividuals the families are not read, so there is no link to ask for. In the other
    // modes Bob's FAMS leads to F1, whose HUSB names Ann's record further down the file.
    if (texts != GedcomTexts::kIndividuals) {
      EXPECT_EQ(reader->Husband(reader->FamilyAt(reader->ReadFacts(2).first_family)), 1u);
    }
  }
}

// Many of these xrefs differ in one respect only: I1, I01, i1 and P1 share a number, and I5: and
// I5? differ in their last sign. Each gets a family of its own that points back to it as husband
// and as child, so a pointer that found a neighbour would show as a wrong id.
TEST(GedcomReader, PointersFindTheRecordOfTheirWholeXref) {
  const std::vector<std::string> xrefs = {
      "I1",         "I01",       "i1",  "P1",          "I999999999", "A1B",   "I2",       "Q1",
      "R1",         "S1",        "T1",  "U1",          "U268435455", "V1",    "W1",       "X1",
      "Y1",         "I0",        "12",  "I1000000000", "I4096",      "I4097", "I3",       "I100000",
      "I268435456", "I12345678", "I5:", "I5?",         "I5.",        "I5 5",  "J87654321"};
  std::string file = "0 HEAD\n";
  for (const std::string& xref : xrefs) {
    file += "0 @" + xref + "@ INDI\n1 NAME A /" + xref + "/\n1 FAMS @F" + xref + "@\n";
  }
  // Repeats the first xref after all the others. It must neither add a person nor take over the
  // name or the pointers of the first I1.
  file += "0 @I1@ INDI\n1 NAME A /DUPLICATE/\n";
  for (const std::string& xref : xrefs) {
    file += "0 @F" + xref + "@ FAM\n1 HUSB @" + xref + "@\n1 CHIL @" + xref + "@\n";
  }
  const GedcomReader reader = Read(file);
  ASSERT_EQ(reader.IndividualCount(), xrefs.size());
  for (std::size_t i = 0; i < xrefs.size(); ++i) {
    const PersonId id = static_cast<PersonId>(i + 1);
    const FamilyId family = reader.FamilyAt(reader.ReadFacts(id).first_family);
    // Stops here on 0, because the checks below need a real family.
    ASSERT_NE(family, 0u) << xrefs[i];
    EXPECT_EQ(reader.Husband(family), id) << xrefs[i];
    EXPECT_EQ(reader.ChildAt(reader.FirstChild(family)), id) << xrefs[i];
    // The surname is the xref itself. The longest has 11 bytes, so the cut at 17 does not touch
    // it.
    EXPECT_EQ(reader.SurnameText(reader.ReadFacts(id).surname_key), xrefs[i]);
  }
}

// The links read the same whether the reader finds each as it is asked for
// (every xref numbered) or all at once (an xref of letters alone, in a record
// or in a pointer, anywhere in the file).
TEST(GedcomReader, LinksReadTheSameHoweverThePointersAreFound) {
  const std::string file =
      "0 HEAD\n"
      "0 @I1@ INDI\n"
      "1 SEX M\n"
      "1 FAMC @I2@\n"  // an individual, not a family
      "1 FAMC @F1@\n"
      "1 FAMS @F1@\n"
      "1 FAMS @F3@\n"        // no such family, inside the numbers known
      "1 FAMS @F9999999@\n"  // no such family, past them
      "1 FAMS @X1@\n"        // letters no record has
      "0 @I2@ INDI\n"
      "1 SEX M\n"
      "1 FAMC @F1@\n"
      "1 FAMS @F2@\n"
      "0 @I2@ INDI\n"  // the same xref again
      "1 FAMS @F1@\n"
      "0 @I3@ INDI\n"
      "1 SEX F\n"
      "1 FAMC  @F1@ \n"
      "0 @F1@ FAM\n"
      "1 HUSB @I1@\n"
      "1 WIFE @F2@\n"
      "1 CHIL @I2@\n"
      "1 CHIL @I9@\n"
      "1 CHIL @I3@\n"
      "1 CHIL @F1@\n"
      "0 @F1@ FAM\n"
      "1 CHIL @I1@\n"
      "0 @F2@ FAM\n"
      "1 HUSB @I2@\n"
      "1 WIFE @I99999999@\n"
      "1 CHIL @Y1@\n";
  struct Person {
    FamilyId parents;
    std::vector<FamilyId> families;
  };
  // Person 1 has no parents, because the first FAMC points at an individual and the second is not
  // tried. Of the four FAMS lines only F1 exists, and the other three stay in the list as 0.
  // Person 2 keeps only F2, since the repeated I2 record is ignored. Person 3 finds F1 in spite of
  // the extra blanks.
  const std::vector<Person> people = {{0, {1, 0, 0, 0}}, {1, {2}}, {1, {}}};
  // Each list is husband, wife, then the children. In the first family the wife is 0 because @F2@
  // is a family, and @I9@ and @F1@ leave a 0 where they stand among the children. The second @F1@
  // record adds no child.
  const std::vector<std::vector<PersonId>> families = {{1, 0, 2, 0, 3, 0}, {2, 0, 0}};
  // Each addition changes how the pointers have to be found, through an xref of letters alone or a
  // very large number, and must leave the expected links above as they are. The families it adds
  // come after the two that are checked.
  for (const std::string extra : {"", "0 @FX@ FAM\n", "0 @F4@ FAM\n1 HUSB @NAMELESS@\n",
                                  "0 @F4@ FAM\n1 HUSB @I1000000000@\n"}) {
    const GedcomReader reader = Read(file + extra);
    ASSERT_EQ(reader.IndividualCount(), people.size()) << extra;
    for (PersonId id = 1; id <= people.size(); ++id) {
      const WalkFacts facts = reader.ReadFacts(id);
      EXPECT_EQ(facts.parents, people[id - 1].parents) << extra << id;
      std::vector<FamilyId> own;
      for (ListPosition f = facts.first_family; f != 0; f = reader.NextFamily(f, facts.sex)) {
        own.push_back(reader.FamilyAt(f));
      }
      EXPECT_EQ(own, people[id - 1].families) << extra << id;
    }
    for (FamilyId family = 1; family <= families.size(); ++family) {
      std::vector<PersonId> links = {reader.Husband(family), reader.Wife(family)};
      for (ListPosition c = reader.FirstChild(family); c != 0; c = reader.NextChild(c)) {
        links.push_back(reader.ChildAt(c));
      }
      EXPECT_EQ(links, families[family - 1]) << extra << family;
    }
  }
}

// Everything a reader tells of each individual and the families it links,
// as text.
std::string Everything(const GedcomReader& reader) {
  std::string out;
  // Writes the family, husband and wife, then the children in order. It is also called with 0 for
  // a person without parents, so the reader's answers for family 0 become part of the text.
  const auto family = [&](FamilyId f) {
    out += " [" + std::to_string(f) + " " + std::to_string(reader.Husband(f)) + " " +
           std::to_string(reader.Wife(f));
    for (ListPosition c = reader.FirstChild(f); c != 0; c = reader.NextChild(c)) {
      out += " " + std::to_string(reader.ChildAt(c));
    }
    out += "]";
  };
  // PersonLimit is one past the last id, and ids begin at 1.
  for (PersonId id = 1; id < reader.PersonLimit(); ++id) {
    const WalkFacts facts = reader.ReadFacts(id);
    std::string place;
    reader.AppendBirthPlace(id, 1, place);
    const std::uint32_t number = reader.PersonNumber(id);
    // The number is looked up again right away, so the text also records whether number and id
    // lead back to each other.
    out += std::to_string(id) + " #" + std::to_string(number) + "=" +
           std::to_string(reader.FindPerson(number)) + " " +
           std::string(reader.SurnameText(facts.surname_key)) + " " +
           std::to_string(facts.birth_year) + " " + std::to_string(static_cast<int>(facts.sex)) +
           " " + place + " " + std::to_string(reader.BirthPlaceRef(id)) + " " +
           reader.GivenNames(id) + " " + reader.BirthDateText(id) + " parents";
    family(facts.parents);
    out += " own";
    for (ListPosition f = facts.first_family; f != 0; f = reader.NextFamily(f, facts.sex)) {
      family(reader.FamilyAt(f));
    }
    out += "\n";
  }
  return out;
}

// A large file is read in parts at once; the parts join into what one pass
// reads, whatever falls into which part: xrefs by number or by text, one
// given to two records in different parts, more runs of letters than codes
// keep, CR LF line ends.
TEST(GedcomReader, AFileReadInPartsReadsAsInOnePass) {
  // The seed is fixed, so every run tests the same 3000 individuals.
  const std::string exported = testing::ExportGedcom(
      testing::MakeSyntheticDataSet({.seed = 3, .individuals = 3000}).Reader());
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. The replacements used here contain what they
    // replace, as \r\n contains \n, and starting again from the front would never end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::size_t trailer = exported.rfind("0 TRLR");
  ASSERT_NE(trailer, std::string::npos);
  // The first record runs from the first "0 @" to the second. The copy is put just before the
  // trailer, so that with several parts the two fall far from each other.
  const std::size_t second = exported.find("0 @", exported.find("0 @") + 1);
  const std::string first_record =
      exported.substr(exported.find("0 @"), second - exported.find("0 @"));
  // Individuals and families of eleven runs of letters, numbered n.
  const auto runs = [](int n) {
    std::string text;
    // With n = 1, letter A gives the individual RA1 and the family RAF1, which point at each
    // other. The file gets n = 1 at its very front and n = 2 at its end, so the same letters turn
    // up in the first and the last part with different numbers.
    for (char letter = 'A'; letter <= 'K'; ++letter) {
      const std::string i = std::string("R") + letter + std::to_string(n);
      const std::string f = std::string("R") + letter + "F" + std::to_string(n);
      text += "0 @" + i + "@ INDI\n1 NAME X /RUN" + letter + "/\n1 SEX M\n1 FAMS @" + f + "@\n0 @" +
              f + "@ FAM\n1 HUSB @" + i + "@\n";
    }
    return text;
  };
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"numbered xrefs", exported},
      {"xrefs by text", replaced(exported, "@I", "@I_")},
      {"one xref given twice, far apart",
       exported.substr(0, trailer) + first_record + exported.substr(trailer)},
      {"runs of letters in every part", runs(1) + exported.substr(0, trailer) + runs(2)},
      {"CR LF", replaced(exported, "\n", "\r\n")},
  };
  for (const auto& c : cases) {
    for (const GedcomTexts texts :
         {GedcomTexts::kIndividuals, GedcomTexts::kFamilies, GedcomTexts::kDisplay}) {
      // One part is the plain single pass, and its text is the measure for the runs with 2, 3 and
      // 7 parts.
      SetGedcomReadParts(1);
      const std::string whole = Everything(*GedcomReader::FromContents(c.bytes, texts));
      for (const std::size_t parts : {2, 3, 7}) {
        SCOPED_TRACE(c.name + ", " + std::to_string(parts) + " parts, texts " +
                     std::to_string(static_cast<int>(texts)));
        SetGedcomReadParts(parts);
        std::optional<GedcomReader> reader = GedcomReader::FromContents(c.bytes, texts);
        ASSERT_TRUE(reader.has_value());
        EXPECT_EQ(Everything(*reader), whole);
      }
    }
  }
  // The number of parts outlives this test, so it is set back for those that follow.
  SetGedcomReadParts(0);
}

TEST(GedcomReader, ShowsAPersonInTheSelectionFields) {
  const GedcomReader reader = Read(
      "0 HEAD\n"
      "0 @I10@ INDI\n1 NAME John Henry Paul Peter /SMITH/\n1 SEX M\n"
      "1 BIRT\n2 DATE ABT 12 JANUARY 1850 (he said)\n"
      "2 PLAC St. Mary, Leeds, Yorkshire, England, UK\n"
      "1 FAMC @F1@\n1 FAMS @F2@\n1 FAMS @F3@\n1 FAMS @F4@\n1 FAMS @F5@\n"
      "0 @I20@ INDI\n1 NAME William /SMITH/\n1 SEX M\n1 FAMS @F1@\n"
      "0 @I30@ INDI\n1 NAME Ellen /BROWN/\n1 SEX F\n1 FAMS @F2@\n1 FAMS @F5@\n"
      "0 @I40@ INDI\n1 NAME Pat /GREEN/\n1 SEX U\n1 FAMS @F4@\n"
      "0 @F1@ FAM\n1 HUSB @I20@\n1 CHIL @I10@\n"
      "0 @F2@ FAM\n1 HUSB @I10@\n1 WIFE @I30@\n"
      "0 @F3@ FAM\n1 HUSB @I10@\n"
      "0 @F4@ FAM\n1 HUSB @I10@\n1 WIFE @I40@\n"
      "0 @F5@ FAM\n1 HUSB @I10@\n1 WIFE @I30@\n");
  // 10 is the number from the xref, while the person's id is 1.
  const PersonFields f = LookUpPerson(&reader, "10");
  EXPECT_EQ(f.record_text, "10");
  EXPECT_EQ(f.surname, "SMITH");
  EXPECT_EQ(f.first_name, "John");
  EXPECT_EQ(f.middle1_name, "Henry");
  // The second middle name takes all that is left, here two names.
  EXPECT_EQ(f.middle2_name, "Paul Peter");
  // The label holds 16 characters, which ends the text after the first digit of the year.
  EXPECT_EQ(f.birth_date, "ABT 12 JANUARY 1");  // cut to the label
  EXPECT_EQ(f.birth_place, "St. Mary, Leeds, Yorkshire, England, UK");
  EXPECT_EQ(f.father, "William SMITH-20");
  EXPECT_EQ(f.mother, "");
  // The three places belong to the first three families in the order of the FAMS lines. F3 has no
  // wife but keeps the second place, so Pat of F4 comes third, and F5 no longer fits.
  EXPECT_EQ(f.spouses, (std::array<std::string, 3>{"Ellen BROWN-30", "", "Pat GREEN-40"}));

  // A woman's spouses are the husbands; unknown sex reads as a woman's.
  EXPECT_EQ(LookUpPerson(&reader, "30").spouses,
            (std::array<std::string, 3>{"John Henry Paul Peter SMITH-10",
                                        "John Henry Paul Peter SMITH-10", ""}));
  EXPECT_EQ(LookUpPerson(&reader, "40").spouses[0], "John Henry Paul Peter SMITH-10");
  // Numbers with no individual, and numbers past 65535, which PAF cannot hold.
  for (const char* text : {"1", "0", "", "abc", "99999999999"}) {
    const PersonFields none = LookUpPerson(&reader, text);
    // The text comes back as it was given, even when it is no number or too large for one.
    EXPECT_EQ(none.record_text, text);
    EXPECT_EQ(none.surname, "") << text;
    EXPECT_EQ(none.father, "") << text;
  }
}

// 4000000000 is also past 2147483647, so a signed 32-bit number on the way would spoil it. The
// mother's text shows that 70000 is not cut to 16 bits either.
TEST(GedcomReader, NumbersPast65535AreKept) {
  const GedcomReader reader = Read(
      "0 HEAD\n0 @I70000@ INDI\n1 NAME Big /NUMBER/\n0 @I4000000000@ INDI\n"
      "1 NAME Bigger /NUMBER/\n1 FAMC @F1@\n0 @F1@ FAM\n1 WIFE @I70000@\n");
  const PersonFields f = LookUpPerson(&reader, "4000000000");
  EXPECT_EQ(f.record_text, "4000000000");
  EXPECT_EQ(f.first_name, "Bigger");
  EXPECT_EQ(f.mother, "Big NUMBER-70000");
}

TEST(GedcomReader, BadInputReadsWithoutHarm) {
  std::string huge_line = "0 @I1@ INDI\n1 NAME A /" + std::string(10 << 20, 'X') + "/\n";
  std::string deep = "0 HEAD\n0 @I1@ INDI\n1 NAME Deep /NEST/\n";
  // Every line is one level deeper than the one before, down to 100.
  for (int level = 1; level <= 100; ++level) deep += std::to_string(level) + " NOTE x\n";
  const struct {
    std::string name;
    std::string bytes;
    std::uint32_t individuals;
  } cases[] = {
      {"a 10 MB line", huge_line, 1},
      {"100 levels", deep, 1},
      {"NUL bytes", std::string("0 @I1@ INDI\n1 NAME A\0B /C\0D/\n\0\0\0", 30), 1},
      {"cut short", "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /CUT/\n0 @I2@ IN", 1},
      {"loops",
       "0 @I1@ INDI\n1 NAME A /LOOP/\n1 SEX M\n1 FAMC @F1@\n1 FAMS @F1@\n1 FAMS @F1@\n"
       "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I1@\n1 CHIL @I1@\n1 CHIL @I1@\n",
       1},
  };
  // The walks and the name below ask for person 1, so the count is required first. In the case cut
  // short, the last line ends in "IN", which is no INDI tag, and only Ann counts.
  for (const auto& c : cases) {
    const GedcomReader reader = Read(c.bytes);
    ASSERT_EQ(reader.IndividualCount(), c.individuals) << c.name;
    SurnameTable table;
    PersonQueue up, down;
    WalkComplete(reader, table, {});
    WalkAncestors(reader, 1, table, up, {});
    WalkDescendants(reader, 1, table, down, {});
    // In the loop case the man is his own parent, spouse and child. A walk that did not notice
    // whom it had met would queue him again and again; here the two queues together may hold two
    // entries at most.
    EXPECT_LE(up.Length() + down.Length(), 2u) << c.name;
    // A surname is kept to 17 bytes, even when the line holds 10 MB of it.
    EXPECT_LE(reader.SurnameText(reader.ReadFacts(1).surname_key).size(), 17u) << c.name;
  }
}

// Open must turn down a file without any individual, even a proper GEDCOM file that holds a
// family. The text of the error names the path first and the reason after it.
TEST(GedcomReader, ReportsFilesThatGiveNoIndividualNamingTheFile) {
  TempDir dir;
  const struct {
    std::string name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"EMPTY.GED", "", "the file is empty"},
      {"NOINDI.GED", "0 HEAD\n1 CHAR UTF-8\n0 @F1@ FAM\n0 TRLR\n",
       "not a GEDCOM file with individual records"},
      {"BINARY.GED",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0\xFF\xFE\x00\x01",
                   14),
       "not a GEDCOM file with individual records"},
      {"TAFEL.GED", "N John Smith\r\nB260 1800 1860 BAKER\\LEEDS/YORK\r\nW 01/01/1994\r\n",
       "not a GEDCOM file with individual records"},
  };
  for (const auto& c : cases) {
    dir.Write(c.name, c.bytes);
    const Result<GedcomReader> reader = GedcomReader::Open(dir / c.name);
    ASSERT_FALSE(reader.ok()) << c.name;
    EXPECT_EQ(reader.error().Describe(), "cannot read " + (dir / c.name) + ": " + c.message);
  }
  // A file that cannot be opened gives the system's own message in the same form.
  const Result<GedcomReader> missing = GedcomReader::Open(dir / "MISSING.GED");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Describe(),
            "cannot read " + (dir / "MISSING.GED") + ": No such file or directory");
}

TEST(GedcomReader, AFileCutShortWhileItIsReadIsAnErrorNotASignal) {
  TempDir dir;
  std::string bytes = "0 HEAD\n1 CHAR UTF-8\n";
  for (int i = 1; i <= 3000; ++i) {
    bytes += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Ann /CUT/\n1 BIRT\n2 DATE 1850\n";
  }
  const std::string path = dir / "CUT.GED";
  const struct {
    GedcomTexts texts;
    bool may_map;
    bool fails;
  } cases[] = {
      {GedcomTexts::kIndividuals, true, true},
      {GedcomTexts::kFamilies, true, true},
      {GedcomTexts::kIndividuals, false, false},  // a copy of its own
      {GedcomTexts::kDisplay, true, false},
  };
  // The file is written anew for every case, because the one before left it at 100 bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.texts) * 2 + c.may_map);
    dir.Write("CUT.GED", bytes);
    // The hook runs while the reader is at work and cuts the file under it. Touching a mapped page
    // past the new end would raise SIGBUS and end the whole test program, so the reader has to
    // turn that into an error. Where the table expects success, all 3000 people must be there.
    SetGedcomReadPause([&] { ASSERT_EQ(truncate(path.c_str(), 100), 0); });
    const Result<GedcomReader> reader = GedcomReader::Open(path, c.texts, c.may_map);
    // Taken out before the checks, because an assertion leaves the test and the hook refers to a
    // local path.
    SetGedcomReadPause({});
    if (c.fails) {
      ASSERT_FALSE(reader.ok());
      EXPECT_EQ(reader.error().Describe(), path + " changed while it was read");
    } else {
      ASSERT_TRUE(reader.ok());
      EXPECT_EQ(reader->IndividualCount(), 3000u);
    }
  }
}

// A value of any length costs no more than what the lines show of it: a
// PLAC of 64 MB of commas and a NAME of 16 MB of accented letters read
// within the file, the address space the reader's arrays reserve (room for
// a record every 16 bytes, which costs no memory until written) and 64 MB.
// Splitting every comma took 23 bytes a byte.
TEST(GedcomReader, HugeValuesKeepOnlyWhatTheLinesShow) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under a memory limit";
#endif
  TempDir dir;
  std::string bytes = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /";
  // 8 << 20 letters of two bytes each make the 16 MB.
  for (int i = 0; i < (8 << 20); ++i) bytes += "\xC3\x84";  // Ä
  bytes += "/\n1 BIRT\n2 DATE 1850\n2 PLAC " + std::string(64 << 20, ',') +
           " Leeds , York,England\n0 TRLR\n";
  dir.Write("HUGE.GED", bytes);
  const std::size_t file_size = bytes.size();
  // Gives the memory back before the fork. Otherwise the text would count among the pages the
  // child has mapped already and raise its limit.
  bytes = std::string();
  // The memory limit can be tried only in a child, since it would hold for all later tests in this
  // process.
  pid_t pid = fork();
  if (pid == 0) {
    // What the process has mapped already, and room for the file and 64 MB.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t limit =
        pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 5 * file_size + (64 << 20);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
    // Read in one piece: a thread reserves tens of megabytes of address
    // space for its stack and heap that it never uses.
    SetGedcomReadParts(1);
    Result<GedcomReader> reader =
        GedcomReader::Open(dir / "HUGE.GED", GedcomTexts::kIndividuals, /*may_map=*/true);
    // Each step has its own exit code, so the status tells which one failed. _exit leaves without
    // the clean-up of the test program, which belongs to the parent.
    if (!reader.ok()) _exit(2);
    std::string place;
    reader->AppendBirthPlace(1, 1, place);
    // The millions of empty parts before Leeds are dropped and the blanks around the names
    // trimmed, so three parts remain.
    if (place != "Leeds, York, England") _exit(3);
    if (reader->SurnameText(reader->ReadFacts(1).surname_key) != std::string(17, '\x8E')) _exit(4);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal, for instance after an allocation failed under the limit, counts as
  // a failure too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Three lines count in the sample: I1, P2 in spite of the blanks before it, and I3. The NOTE only
// mentions such a line in its text, and "0 INDI" has no xref. A GEDCOM file without individuals
// gives 0, while a file that is no GEDCOM gives no count at all.
TEST(CountGedcomIndividuals, CountsIndividualLinesInEveryEncoding) {
  TempDir dir;
  const std::string utf8 =
      "0 HEAD\r\n0 @I1@ INDI\r\n1 NOTE 0 @X@ INDI\r\n  0 @P2@ INDI\r\n"
      "0 @F1@ FAM\r\n0 INDI\r\n0 @I3@ INDI\r\n";
  const struct {
    std::string name;
    std::string bytes;
    std::optional<std::uint32_t> count;
  } cases[] = {
      {"a.ged", utf8, 3},
      {"b.ged", "\xEF\xBB\xBF" + utf8, 3},
      {"c.ged", "\xFF\xFE" + Utf16(utf8, false), 3},
      {"d.ged", Utf16(utf8, true), 3},
      {"e.ged", "0 HEAD\n" + std::string(200000, '\n') + "0 @I1@ INDI", 1},
      {"f.ged", "0 HEAD\n", 0},
      {"g.ged", "N John Smith\r\nB260 1800 1860 BAKER\r\n", std::nullopt},
      {"h.ged", "", std::nullopt},
  };
  for (const auto& c : cases) {
    dir.Write(c.name, c.bytes);
    EXPECT_EQ(CountGedcomIndividuals(dir / c.name), c.count) << c.name;
  }
  EXPECT_EQ(CountGedcomIndividuals(dir / "none.ged"), std::nullopt);
  // A file no reader takes is not counted.
  dir.Write("huge.ged", "0 HEAD\n0 @I1@ INDI\n");
  // Stretches the file to one byte past the limit. Its start would still count as one individual,
  // so only the size can be the reason for giving no count.
  std::filesystem::resize_file(dir / "huge.ged", kReadLimit + 1);
  EXPECT_EQ(CountGedcomIndividuals(dir / "huge.ged"), std::nullopt);
}

// A birth date taken from a christening or a baptism shows as such; a
// birth's own date, even beside a christening, does not.
TEST(GedcomReader, ADateFromAChristeningOrBaptismSaysSo) {
  std::optional<GedcomReader> reader = GedcomReader::FromContents(
      "0 HEAD\n"
      "0 @I1@ INDI\n1 NAME A /ONE/\n1 CHR\n2 DATE 15 APR 1811\n"
      "0 @I2@ INDI\n1 NAME B /TWO/\n1 BIRT\n2 PLAC X\n1 BAPM\n2 DATE ABT 1820\n"
      "0 @I3@ INDI\n1 NAME C /THREE/\n1 BIRT\n2 DATE 1830\n1 CHR\n2 DATE 1831\n"
      "0 @I4@ INDI\n1 NAME D /FOUR/\n1 CHR\n2 DATE (none)\n"
      "0 TRLR\n");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->BirthDateText(1), "chr 15 APR 1811");
  // The birth has a place but no date, so the date comes from the baptism and is marked with
  // "bap".
  EXPECT_EQ(reader->BirthDateText(2), "bap ABT 1820");
  EXPECT_EQ(reader->BirthDateText(3), "1830");
  EXPECT_EQ(reader->BirthDateText(4), "");
  // The mark belongs to the text only; the year is read from the date behind it.
  EXPECT_EQ(reader->ReadFacts(1).birth_year, 1811);
}

}  // namespace
}  // namespace kinfold
