#include "check/tafel_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/tafel_document.h"

namespace kinfold {
namespace {

// The findings as "LINE rule" texts, joined by ", ".
std::string Describe(const std::vector<CheckFinding>& findings, std::size_t only_line = 0,
                     bool all = true) {
  std::string out;
  for (const CheckFinding& f : findings) {
    if (!all && f.line != only_line) continue;
    if (!out.empty()) out += ", ";
    out += std::to_string(f.line) + " " + std::string(RuleName(f.rule));
  }
  return out;
}

// The findings of one line, as the third line of a file that is otherwise
// sound.
std::string LineFindings(const std::string& line) {
  const std::string text = "N Ann Example\r\nZ 1\r\n" + line + "\r\nW 05 Mar 1994\r\n";
  return Describe(CheckTafelText(text), 3, false);
}

// The findings of a line come in the order of the rules, which must be the
// order of their names.
TEST(RuleName, RulesStandInTheOrderOfTheirNames) {
  for (int r = static_cast<int>(CheckRule::kCode); r < static_cast<int>(CheckRule::kYear); ++r) {
    EXPECT_LT(RuleName(static_cast<CheckRule>(r)), RuleName(static_cast<CheckRule>(r + 1))) << r;
  }
}

TEST(CheckTafelText, FindsWhatIsWrongWithOneLine) {
  const std::string at79 = "A000 1780 1900 " + std::string(64, 'A');
  struct Case {
    std::string line;
    std::string expected;
  } cases[] = {
      {"S530 1780 1900 SMITH", ""},
      {"S530 1780 1900 SMITH\\Kent/Ohio", ""},
      {"s530 1780 1900 sMiTh", ""},  // the code is upper-cased, the surname coded in any case
      {"S530 1780 1900   SMITH  /Ohio", ""},
      {"S531 1780 1900 SMITH", "3 soundex"},
      {"5530 1780 1900 SMITH", "3 code"},
      {"S53X 1780 1900 SMITH", "3 code"},
      {"S5301780 1900 SMITH", "3 unknown"},
      // Years: four digits or four blanks; "0000" never out of order.
      {"S530      1900 SMITH", ""},
      {"S530 1780      SMITH", ""},
      {"S530 0000 0000 SMITH", ""},
      {"S530 1900 0000 SMITH", ""},
      {"S530 178  1900 SMITH", "3 year"},
      {"S530 1780 19x0 SMITH", "3 year"},
      {"S530 1900 1780 SMITH", "3 order"},
      {"S530 1900 1900 SMITH", ""},
      // Marks of each kind in both columns.
      {"S530 1780*1900*SMITH", ""},
      {"S530 1780:1900:SMITH", ""},
      {"S530 1780.1900.SMITH", ""},
      {"S530 1780-1900 SMITH", "3 mark"},
      {"S530 1780 1900-SMITH", "3 mark"},
      // The surname: column 16 up to the first "\" or "/", blanks trimmed.
      {"S530 1780 1900      ", "3 surname"},
      {"S530 1780 1900 \\Kent/Ohio", "3 surname"},
      {"S530 1780 1900  /Ohio", "3 surname"},
      {"S530 1780 1900 ", "3 surname"},
      {"S530 1780 1900", "3 mark, 3 surname"},
      {"S530 1780", "3 mark, 3 surname, 3 year"},
      // Length: a saved file keeps 79 characters.
      {at79, ""},
      {at79 + "A", "3 length"},
      {"N " + std::string(78, 'x'), "3 length, 3 slot"},
      // Control bytes, wherever they stand.
      {"S530 1780 1900 SMI\tTH", "3 control"},
      {"S530 1780 1900 SMITH\x7f", "3 control"},
      {"S530 1780 1900 M\x81LLER", "3 soundex"},  // bytes above 127 are text
      // Neither a header line nor a data line.
      {"SMITH 1780", "3 unknown"},
      {"x", "3 unknown"},
      {"N", "3 unknown"},
      {"W", "3 unknown"},
      {"X 1780 1900", "3 unknown"},
      // Lines empty or only blanks are skipped.
      {"", ""},
      {"          ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LineFindings(c.line), c.expected) << c.line;
}

TEST(CheckTafelText, ReadsTheDateLine) {
  struct Case {
    std::string line;
    bool valid;
  } cases[] = {
      {"W 05 Mar 1994", true},       {"W 5 Mar 1994", true},
      {"W 31 DECEMBER 2026", true},  {"W 1 sep 0000", true},
      {"W 09 september 1999", true}, {"W 00 Mar 1994", false},
      {"W 0 Mar 1994", false},       {"W 32 Mar 1994", false},
      {"W 123 Mar 1994", false},     {"W 05 Mar 94", false},
      {"W 05  Mar 1994", false},     {"W 05 Mar 1994 ", false},
      {"W 05 Sept 1994", false},     {"W 05 Ma 1994", false},
      {"W Mar 05 1994", false},      {"W ", false},
      {"W 05-Mar-1994", false},
  };
  for (const Case& c : cases) {
    const std::string text = "N Ann\r\nZ 0\r\n" + c.line + "\r\n";
    EXPECT_EQ(Describe(CheckTafelText(text)), c.valid ? "" : "3 date") << c.line;
  }
}

TEST(CheckTafelText, FindsWhatIsWrongWithTheFile) {
  struct Case {
    std::string what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"sound", "N Ann\r\nZ 1 Kinfold\r\nS530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n", ""},
      {"empty", "", "0 count, 0 date, 0 name"},
      {"no N", "Z 1\r\nS530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n", "0 name"},
      {"no W", "N Ann\r\nZ 1\r\nS530 1780 1900 SMITH\r\n", "0 date"},
      {"no Z", "N Ann\r\nS530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n", "0 count"},
      {"Z one more", "N Ann\r\nZ 2\r\nS530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n", "2 count"},
      {"Z one less", "N Ann\r\nZ 0 x\r\nS530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n", "2 count"},
      {"Z leading zeros", "N Ann\r\nZ 001\r\nS530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n", ""},
      {"Z no number", "N Ann\r\nZ Kinfold\r\nS530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n", "2 count"},
      {"Z number run on", "N Ann\r\nZ 1x\r\nS530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n", "2 count"},
      {"Z counted at the first", "N Ann\r\nZ 1\r\nZ 7\r\nS530 1780 1900 SMITH\r\nW 1 May 1994",
       "3 slot"},
      {"two C lines", "N Ann\r\nC 2400\r\nC 9600\r\nZ 0\r\nW 05 Mar 1994\r\n", "3 slot"},
      {"two W lines", "N Ann\r\nZ 0\r\nW 05 Mar 1994\r\nW 06 Mar 1994\r\n", "4 slot"},
      {"six A lines", "N Ann\r\nA 1\r\nA 2\r\nA 3\r\nA 4\r\nA 5\r\nA 6\r\nZ 0\r\nW 1 Mar 1994\r\n",
       "7 slot"},
      {"four R lines", "N Ann\r\nR 1\r\nR 2\r\nR 3\r\nR 4\r\nZ 0\r\nW 1 Mar 1994\r\n", "5 slot"},
      {"an A line after the data",
       "N Ann\r\nZ 1\r\nS530 1780 1900 SMITH\r\nA 1 Road\r\nW 05 Mar 1994\r\n", "4 late-header"},
      {"the Z line after the data", "N Ann\r\nS530 1780 1900 SMITH\r\nZ 1\r\nW 05 Mar 1994\r\n",
       "3 late-header"},
      {"a duplicate, its rules in name order",
       "N Ann\r\nZ 3\r\nS531 1780 1900 SMITH\r\nM460 1790 1880 MILLER\r\n"
       "S531 1780 1900 SMITH\r\nW 05 Mar 1994\r\n",
       "3 soundex, 5 duplicate, 5 soundex"},
      {"an unknown line is no data line",
       "N Ann\r\nZ 1\r\nS530 1780 1900 SMITH\r\njunk\r\nW 05 Mar 1994\r\n", "4 unknown"},
      {"the wrong count among the duplicates",
       "N Ann\r\nS530 1780 1900 SMITH\r\nS530 1780 1900 SMITH\r\nZ 5\r\n"
       "S530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n",
       "3 duplicate, 4 count, 4 late-header, 5 duplicate"},
      // Lines of one lineage: the later one is the finding; a copy byte for
      // byte is a duplicate; other places are another lineage.
      {"overlapping years",
       "N Ann\r\nZ 2\r\nB260 1800 1850 BAKER\\Kent\r\nb260 1700 1820 Baker\\Kent\r\nW 1 May 1994",
       "4 overlap"},
      {"nested and disjoint years, letters only",
       "N Ann\r\nZ 3\r\nM235 1800 1850 Mc Donald\r\nM235 1810 1820 MCDONALD\r\n"
       "M235 1900 1950 McDonald\r\nW 1 May 1994",
       "4 overlap, 5 overlap"},
      {"another place or a copy",
       "N Ann\r\nZ 3\r\nB260 1800 1850 BAKER\\Kent\r\nB260 1700 1820 BAKER\\York\r\n"
       "B260 1800 1850 BAKER\\Kent\r\nW 1 May 1994",
       "5 duplicate"},
      // Lines end at CR LF, CR or LF; empty lines keep their numbers.
      {"line ends", "N Ann\rZ 1\n\r\nS530 1780 1900 SMITH\r\r\nA 1 Road\nW 1 May 1994",
       "6 late-header"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(CheckTafelText(c.text)), c.expected) << c.what;
}

// The overlap finding names the earlier line and the line both become.
TEST(CheckTafelText, AnOverlapNamesTheLineItMergesInto) {
  const std::string text =
      "N Ann\r\nZ 2\r\nB260 1800*1850:BAKER\\Kent\r\nb260 1700 1820 Baker\\Kent\r\nW 1 May 1994";
  TafelChecker checker(text.size());
  (void)checker.Finish(text);
  ASSERT_EQ(checker.overlaps().size(), 1u);
  EXPECT_EQ(OverlapAdvice(checker.overlaps()[0]),
            "the line says what line 3 says (the same code, surname and places) with other "
            "years; merge the two into B260 1700*1850:BAKER\\Kent");
}

// A large tafel sorts its lines another way to find the duplicates.
TEST(CheckTafelText, FindsTheDuplicatesOfALargeTafel) {
  std::string text = "N Ann\r\nZ 10002\r\nW 05 Mar 1994\r\n";
  // Surnames of letters only, each of its own: SURNAMEA, SURNAMEB, ...
  auto surname = [](int i) {
    std::string s = "SURNAME";
    do {
      s += static_cast<char>('A' + i % 26);
      i /= 26;
    } while (i > 0);
    return s;
  };
  for (int i = 0; i < 10000; ++i) text += "S655 1820 1950 " + surname(i) + "\r\n";
  // Line 10004 repeats line 4; line 10005 differs from line 5 by a blank, so
  // it is no copy but says the same as line 5.
  text += "S655 1820 1950 " + surname(0) + "\r\nS655 1820 1950 " + surname(1) + " \r\n";
  EXPECT_EQ(Describe(CheckTafelText(text)), "10004 duplicate, 10005 overlap");
}

// The file is checked as it is read: a piece may end anywhere, within a
// line or between the CR and the LF of one line's end, and the bytes read so
// far may stand somewhere else each time.
TEST(TafelChecker, FindsTheSameHoweverTheBytesComeIn) {
  const std::string text =
      "N Ann\r\nZ 4\rS531 1780 1900 SMITH\\Kent/Ohio\r\n\r\nS530 1780 19\t0 SMITH\n"
      "\r\rS531 1780 1900 SMITH\\Kent/Ohio\r\nA 1 Road\rW 05 Mar 1994\r";
  const std::string expected =
      "2 count, 3 soundex, 5 control, 5 year, 8 duplicate, 8 soundex, 9 late-header";
  ASSERT_EQ(Describe(CheckTafelText(text)), expected);
  auto describe = [](const std::vector<kinfold::LineFindings>& lines) {
    std::vector<CheckFinding> findings;
    for (const kinfold::LineFindings& f : lines) {
      for (int r = 0; r < 32; ++r) {
        if (f.rules >> r & 1) findings.push_back({f.line, static_cast<CheckRule>(r)});
      }
    }
    return Describe(findings);
  };
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    TafelChecker checker;
    checker.Check(std::string(text.substr(0, cut)));
    EXPECT_EQ(describe(checker.Finish(std::string(text))), expected) << "cut at " << cut;
  }
  TafelChecker byte_by_byte;
  for (std::size_t size = 1; size <= text.size(); ++size) {
    byte_by_byte.Check(std::string(text.substr(0, size)));
  }
  EXPECT_EQ(describe(byte_by_byte.Finish(text)), expected);
}

TEST(CheckTafelText, SurvivesAnyBytes) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) % 256));
  std::string long_line(10'000'000, 'x');
  for (const std::string& text : {binary, long_line, std::string("\0\0\0\0 \0", 6)}) {
    const std::vector<CheckFinding> findings = CheckTafelText(text);
    for (std::size_t i = 1; i < findings.size(); ++i) {
      const CheckFinding& a = findings[i - 1];
      const CheckFinding& b = findings[i];
      EXPECT_TRUE(a.line < b.line || (a.line == b.line && a.rule < b.rule));
    }
  }
  EXPECT_EQ(Describe(CheckTafelText(long_line)), "0 count, 0 date, 0 name, 1 length, 1 unknown");
}

TEST(CheckTafelDocument, ChecksTheDocumentAsSaved) {
  TafelDocument doc;
  doc.SetHeader(0, "N Ann Example");
  doc.SetHeader(1, "A 1 Road");
  doc.SetHeader(13, "C 2400");
  doc.AddLines({"B000 1850*     BROWN", "S530 1780 1900 SMITH", "S530 1900 1780 SMITH"});
  UpdateCountLine(doc);
  const std::vector<DocumentFinding> findings = CheckTafelDocument(doc, {1994, 3, 5});
  // Saved: N, A, C, Z, then the three data lines from line 5, then the date.
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0].finding, (CheckFinding{5, CheckRule::kSoundex}));
  EXPECT_EQ(findings[0].text, "B000 1850*     BROWN");
  EXPECT_EQ(findings[0].data_line, 0u);
  EXPECT_EQ(findings[1].finding, (CheckFinding{7, CheckRule::kOrder}));
  EXPECT_EQ(findings[1].data_line, 2u);
  // The two SMITH lines are one lineage: the later names the earlier.
  EXPECT_EQ(findings[2].finding, (CheckFinding{7, CheckRule::kOverlap}));
  EXPECT_EQ(findings[2].first_data_line, 1u);
  EXPECT_EQ(findings[2].merged, "S530 1780 1900 SMITH");

  doc.SetHeader(0, "N");  // no name line is saved
  const std::vector<DocumentFinding> nameless = CheckTafelDocument(doc, {1994, 3, 5});
  ASSERT_FALSE(nameless.empty());
  EXPECT_EQ(nameless[0].finding, (CheckFinding{0, CheckRule::kName}));
  EXPECT_EQ(nameless[0].text, "");
  EXPECT_FALSE(nameless[0].data_line.has_value());
  EXPECT_EQ(nameless[1].data_line, 0u);  // the data lines moved up by one
}

}  // namespace
}  // namespace kinfold
