/*
 * Tests the reading and writing of tafel files in both directions: text formatted from a document
 * is compared byte for byte, text loaded into a document is checked slot by slot and line by line,
 * and whole files go through a temporary directory. The written text ends with a date line, so the
 * formatting tests pass a fixed date, and the round trip pins it through the environment. A
 * document that is to be replaced is cleared before loading, and failed loads and saves must leave
 * it as it was.
 */
#include "document/tafel_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;

const CalendarDate k5Mar1994{1994, 3, 5};

TEST(FormatTafelFile, WritesSlotsLongerThanTheirCodeLinesCutTo79AndTheDate) {
  TafelDocument doc;
  // Even a new document gives two lines: slot 19 has text after its code, while the other slots
  // hold just a code and a blank and are left out.
  EXPECT_EQ(FormatTafelFile(doc, k5Mar1994),
            "Z 0 Kinfold Generator and Editor\r\nW 05 Mar 1994\r\n");

  doc.SetHeader(0, "N Submitter name");
  doc.SetHeader(1, "A 12 Example Street");
  doc.SetHeader(2, "A Sometown");
  doc.SetHeader(3, "A ");   // bare: left out
  doc.SetHeader(4, "A  ");  // one blank after the code: written
  doc.SetHeader(6, "T 555-0100");
  // The last line is 15 characters up to its name plus 70 L, 85 in all; the cut to 79 leaves 64 L.
  // The lines go in unsorted and are expected back in byte order: L, M, S.
  doc.AddLines({"S530 1780.1900:SMITH", "M460 1790 1880 MILLER\\Kent/Ohio",
                "L000 0000 0000 " + std::string(70, 'L')});
  UpdateCountLine(doc);
  EXPECT_EQ(FormatTafelFile(doc, CalendarDate{2026, 12, 22}),
            "N Submitter name\r\n"
            "A 12 Example Street\r\n"
            "A Sometown\r\n"
            "A  \r\n"
            "T 555-0100\r\n"
            "Z 3 Kinfold Generator and Editor\r\n"
            "L000 0000 0000 " +
                std::string(64, 'L') +
                "\r\n"
                "M460 1790 1880 MILLER\\Kent/Ohio\r\n"
                "S530 1780.1900:SMITH\r\n"
                "W 22 Dec 2026\r\n");
}

TEST(DateLine, GivesTwoDigitDayEnglishMonthAndFourDigitYear) {
  EXPECT_EQ(DateLine({1994, 3, 5}), "W 05 Mar 1994");
  EXPECT_EQ(DateLine({2001, 1, 31}), "W 31 Jan 2001");
  EXPECT_EQ(DateLine({2026, 12, 1}), "W 01 Dec 2026");
}

TEST(LoadTafelText, RecountsTheCountLineAndKeepsItsText) {
  struct Case {
    std::string file, count_line;
  } cases[] = {
      {"Z 99 My Program 2.1\r\nA000 a\r\nB000 b\r\n", "Z 2 My Program 2.1"},
      {"A000 a\r\nB000 b\r\nC000 c\r\n", "Z 3 Kinfold Generator and Editor"},
      {"Z 7\r\nA000 a\r\nB000 b\r\nC000 c\r\n", "Z 3 "},
      {"", "Z 0 Kinfold Generator and Editor"},
  };
  // The number in the file is not believed: Z 99 above two data lines becomes Z 2. Without a count
  // line the default text stays and takes the new number. Z 7 has no blank after its number, so no
  // text is kept and the result ends in a blank.
  for (const Case& c : cases) {
    TafelDocument doc;
    LoadTafelText(doc, c.file);
    EXPECT_EQ(doc.Header(19), c.count_line) << c.file;
  }
}

TEST(LoadTafelText, AcceptsOtherLineEndsAndAMissingLastEnd) {
  TafelDocument doc;
  // The ends are LF, CR, CR LF and none at all, in that order.
  LoadTafelText(doc, "N Ann\nA one\rA two\r\nS530 1780 1900 SMITH");
  EXPECT_EQ(doc.Header(0), "N Ann");
  EXPECT_EQ(doc.Header(1), "A one");
  EXPECT_EQ(doc.Header(2), "A two");
  EXPECT_EQ(doc.Lines(), std::vector<std::string>{"S530 1780 1900 SMITH"});
}

TEST(LoadTafelText, SurvivesBinaryInput) {
  // The fixed seed gives the same 65536 bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(1 << 16, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  TafelDocument doc;
  LoadTafelText(doc, noise);
  for (std::string_view line : doc.Lines()) {
    // This must stop the test on a short line, as the next check reads the fifth character.
    ASSERT_GE(line.size(), 5u);
    EXPECT_EQ(line[4], ' ');
  }
}

// Whatever Save writes reads back to the same document, and saving that again
// gives the same bytes.
TEST(TafelFile, SaveThenOpenGivesTheSameDocumentAndTheSameBytes) {
  TafelDocument doc;
  doc.SetHeader(0, "N Ann Example");
  doc.SetHeader(1, "A 1 Road");
  doc.SetHeader(2, "A Town");
  doc.SetHeader(7, "S CompuServe 7000,1");
  doc.SetHeader(12, "B Example BBS 555-0199");
  doc.SetHeader(13, "C 2400/A/Zmodem");
  doc.SetHeader(14, "D 3.5/MS-DOS/1440");
  doc.SetHeader(15, "F Kinfold 0.1");
  doc.SetHeader(16, "R a remark");
  doc.SetHeader(19, "Z 0 My own trailer");
  // The literals are split after \x8e because a hex escape takes in all hex digits that follow,
  // and both 0 and B are such digits.
  doc.AddLines({"S530 1780.1900:SMITH\\Kent/Ohio", "J525 0000*1850 JOHNSON",
                std::string("\x8e") + "000 1700 1800 \x8e"
                                      "BERG"});
  UpdateCountLine(doc);
  doc.AddNotAdded("  JONES");

  TempDir dir;
  // Noon UTC on 5 March 1994. Both saves below run under it, so the date line cannot make their
  // bytes differ.
  testing::ScopedEnv epoch("SOURCE_DATE_EPOCH", "762868800");
  ASSERT_TRUE(SaveTafelFile(doc, dir / "ROUND.TT").ok());
  const std::string first = dir.Read("ROUND.TT");
  EXPECT_TRUE(first.ends_with("W 05 Mar 1994\r\n"));

  TafelDocument back;
  ClearTafel(back);
  // Opened in small letters although saved in capitals: the name is matched in any case.
  ASSERT_TRUE(LoadTafelFile(back, dir / "round.tt").ok());
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) EXPECT_EQ(back.Header(i), doc.Header(i));
  EXPECT_EQ(back.Lines(), doc.Lines());

  ASSERT_TRUE(SaveTafelFile(back, dir / "ROUND.TT").ok());
  EXPECT_EQ(dir.Read("ROUND.TT"), first);
}

// The file holds codes but no slot numbers, so each line read takes the first free slot of its
// run: slot 18 comes back as 16, and slot 3 as 1.
TEST(TafelFile, RunsOfSlotsCloseUpWhenReadBack) {
  TafelDocument doc;
  doc.SetHeader(18, "R only remark");
  doc.SetHeader(3, "A third");
  TafelDocument back;
  LoadTafelText(back, FormatTafelFile(doc, k5Mar1994));
  EXPECT_EQ(back.Header(16), "R only remark");
  EXPECT_EQ(back.Header(18), "R ");
  EXPECT_EQ(back.Header(1), "A third");
  EXPECT_EQ(back.Header(3), "A ");
}

TEST(LoadTafelFile, ReplacesLinesButKeepsTheNotAddedListOnOpen) {
  TempDir dir;
  dir.Write("b.tt", "N Bob\r\nB000 1900 1950 BROWN\r\n");
  TafelDocument doc;
  doc.SetHeader(0, "N Ann");
  doc.AddLine("A000 0000 0000 ADAMS");
  doc.AddNotAdded("  JONES");
  // Clearing empties the slots and lines but not the not-added list, and loading leaves that list
  // alone too.
  ClearTafel(doc);  // as Open does
  ASSERT_TRUE(LoadTafelFile(doc, dir / "b.tt").ok());
  EXPECT_EQ(doc.Header(0), "N Bob");
  EXPECT_EQ(doc.Lines(), std::vector<std::string>{"B000 1900 1950 BROWN"});
  EXPECT_EQ(doc.NotAddedEntries(), std::vector<std::string>{"  JONES"});
}

TEST(LoadTafelFile, AnUnreadableFileIsAnErrorAndChangesNothing) {
  TempDir dir;
  TafelDocument doc;
  doc.SetHeader(0, "N Ann");
  Status status = LoadTafelFile(doc, dir / "MISSING.TT");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Describe(),
            "cannot read " + (dir / "MISSING.TT") + ": No such file or directory");
  EXPECT_EQ(doc.Header(0), "N Ann");
}

TEST(LoadTafelFile, AFileLargerThanAGibibyteIsRefusedAndChangesNothing) {
  TempDir dir;
  // Sparse: 20 GB that take no room, as a hostile file can be.
  dir.Write("huge.tt", "N Huge\r\n");
  // The cast comes before the shift because 20 times 2^30 does not fit in a 32-bit int.
  std::filesystem::resize_file(dir / "huge.tt", std::uintmax_t{20} << 30);
  TafelDocument doc;
  doc.SetHeader(0, "N Ann");
  doc.AddLine("S530 1780 1900 SMITH");
  Status status = LoadTafelFile(doc, dir / "huge.tt");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Describe(), "cannot read " + (dir / "huge.tt") + ": File too large");
  EXPECT_EQ(doc.Header(0), "N Ann");
  EXPECT_EQ(doc.Lines(), std::vector<std::string>{"S530 1780 1900 SMITH"});
}

TEST(SaveTafelFile, AFailedSaveReportsTheFileAndKeepsTheDocument) {
  TempDir dir;
  TafelDocument doc;
  doc.AddLine("S530 1780 1900 SMITH");
  // The directory does not exist, so the file cannot be created.
  Status status = SaveTafelFile(doc, dir / "nodir/A.TT");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Describe(),
            "cannot write " + (dir / "nodir/A.TT") + ": No such file or directory");
  EXPECT_EQ(doc.LineCount(), 1u);
}

}  // namespace
}  // namespace kinfold

namespace kinfold {
namespace {

TEST(FormatPrintout, PrintsTheFileLinesWithDataLinesInFullAndTwoFormFeeds) {
  TafelDocument doc;
  EXPECT_EQ(FormatPrintout(doc, k5Mar1994),
            "Z 0 Kinfold Generator and Editor\r\nW 05 Mar 1994\r\n\f\f");
  // 15 + 65 = 80 characters, one more than a saved file keeps, so a cut would show here.
  const std::string long_line = "L000 0000 0000 " + std::string(65, 'L');
  doc.SetHeader(0, "N Jane Doe");
  doc.AddLine(long_line);
  UpdateCountLine(doc);
  EXPECT_EQ(FormatPrintout(doc, k5Mar1994), "N Jane Doe\r\nZ 1 Kinfold Generator and Editor\r\n" +
                                                long_line + "\r\nW 05 Mar 1994\r\n\f\f");
}

}  // namespace
}  // namespace kinfold
