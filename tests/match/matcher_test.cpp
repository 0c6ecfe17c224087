#include "match/matcher.h"

#include <gtest/gtest.h>

#include "host/lines.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;

// "same 1850-1900 BOSTON YORK", "sound gap 1800-1803", "same -" or "none".
std::string Describe(const std::optional<LineMatch>& m) {
  if (!m) return "none";
  std::string text(MatchKindName(m->kind));
  if (m->gap) text += " gap";
  text += m->overlap ? " " + std::to_string(m->overlap->from) + "-" + std::to_string(m->overlap->to)
                     : " -";
  for (const std::string& word : m->shared_places) text += " " + word;
  return text;
}

std::optional<LineMatch> Match(std::string_view mine, std::string_view theirs, int slack) {
  std::optional<MatchedLineFields> a = ParseDataLine(mine), b = ParseDataLine(theirs);
  if (!a || !b) return std::nullopt;
  return MatchLines(*a, *b, slack);
}

TEST(MatchLines, PairsOfLines) {
  struct Case {
    std::string mine, theirs;
    int slack;
    std::string expected;
  } cases[] = {
      // Equal codes, with and without overlap; other codes never match.
      {"S530 1780 1900 SMITH\\Bristol/Boston", "S530 1850 1920 SMITH\\Boston", 0,
       "same 1850-1900 BOSTON"},
      {"S530 1780 1800 SMITH", "S530 1850 1920 SMITH", 0, "none"},
      {"S530 1780 1900 SMITH", "S531 1780 1900 SMITH", 0, "none"},
      {"S530 1780 1800 SMITH", "S530 1800 1850 SMYTH", 0, "sound 1800-1800"},
      // The slack: ranges that miss each other by no more than it.
      {"S530 1780 1800 SMITH", "S530 1801 1850 SMITH", 0, "none"},
      {"S530 1780 1800 SMITH", "S530 1801 1850 SMITH", 1, "same gap 1800-1801"},
      {"S530 1780 1800 SMITH", "S530 1803 1850 SMYTH", 2, "none"},
      {"S530 1803 1850 SMYTH", "S530 1780 1800 SMITH", 3, "sound gap 1800-1803"},
      // A missing year on one side gives the range of the other year alone;
      // years in either order.
      {"S530 1780 0000 SMITH", "S530 1700 1790 SMYTHE", 0, "sound 1780-1780"},
      {"S530 0000 1790 SMITH", "S530 1700 1789 SMYTHE", 0, "none"},
      {"S530 1900 1780 SMITH", "S530 1890 1950 SMITH", 0, "same 1890-1900"},
      // No range: only equal surnames match, and there is no overlap.
      {"S530 0000 0000 SMITH", "S530 1700 1800 Smith", 0, "same -"},
      {"S530 1700 1800 SMITH", "S530 0000 0000 SMITH", 0, "same -"},
      {"S530 0000 0000 SMITH", "S530 1700 1800 SMYTH", 0, "none"},
      {"S530 0000 0000", "S530 0000 0000 ", 0, "none"},
      {"S530 0000 0000 ---", "S530 0000 0000 ..", 0, "none"},
      // Case and punctuation in surnames and codes; bytes above 127 count.
      {"O165 0000 0000 O'Brien", "o165 0000 0000 OBRIEN", 0, "same -"},
      {"V532 0000 0000 van der Berg", "V532 0000 0000 VANDERBERG", 0, "same -"},
      {"M460 0000 0000 M\x81LLER", "M460 0000 0000 m\x81ller", 0, "same -"},
      {"M460 0000 0000 M\x81LLER", "M460 0000 0000 MULLER", 0, "none"},
      // The surname ends at the first "\" or "/".
      {"S530 0000 0000 SMITH/York", "S530 0000 0000 SMITH\\Leeds", 0, "same -"},
      // Header lines and malformed lines take no part.
      {"S 1780 1900 SMITH", "S 1780 1900 SMITH", 0, "none"},
      {"A 1780 1900 SMITH", "A 1780 1900 SMITH", 0, "none"},
      {"S5301780 1900 SMITH", "S530 1780 1900 SMITH", 0, "none"},
      {"5530 1780 1900 SMITH", "5530 1780 1900 SMITH", 0, "none"},
      {"SS30 1780 1900 SMITH", "SS30 1780 1900 SMITH", 0, "none"},
      // Malformed years are missing years.
      {"S530 17a0 1900 SMITH", "S530 1850 1890 SMITH", 0, "none"},
      {"S530 1a00 19x0 SMITH", "S530 1850 1890 SMITH", 0, "same -"},
      {"S530 1780", "S530 1780 1790 X", 0, "sound 1780-1780"},
      {"S530 +780 -900 SMITH", "S530 0780 0900 SMITH", 0, "same -"},
      // Place words: three letters or more, upper-cased, once each; the
      // surname is no place.
      {"S530 1780 1900 SMITH\\St Ives, Hull/HULL-ON-SEA", "S530 1780 1900 SMITH\\hull/ives, sea", 0,
       "same 1780-1900 HULL IVES SEA"},
      {"B235 1780 1900 BOSTON\\York", "B235 1780 1900 SMITH\\Boston/Yorkshire", 0,
       "sound 1780-1900"},
      {"Y620 1780 1900 YORK\\\x8Ale Bay/York", "Y620 1780 1900 YORK\\\x8ALE", 0,
       "same 1780-1900 \x8ALE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(Match(c.mine, c.theirs, c.slack)), c.expected)
        << c.mine << " | " << c.theirs << " | slack " << c.slack;
  }
}

TEST(ParseDataLine, FieldsOfALine) {
  std::optional<MatchedLineFields> f = ParseDataLine("s530 1900 1780 Mc-Smith\\St. Ives/ives2x");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->code, "S530");
  EXPECT_EQ(f->range, (LineYears{1780, 1900}));
  EXPECT_EQ(f->surname_key, "MCSMITH");
  EXPECT_EQ(f->place_words, (std::vector<std::string>{"IVES"}));
  EXPECT_FALSE(ParseDataLine("Z 12 Kinfold"));
  EXPECT_FALSE(ParseDataLine("S530"));
  EXPECT_FALSE(ParseDataLine(""));
}

// "mine:theirs" of each match, in order.
std::vector<std::string> Order(const TafelMatches& t) {
  std::vector<std::string> order;
  for (const FoundMatch& m : t.matches) {
    order.push_back(std::to_string(m.mine.number) + ":" + std::to_string(m.theirs.number));
  }
  return order;
}

TEST(Matcher, OrdersSameBeforeSoundThenPlacesThenOverlapThenLineNumbers) {
  const Matcher matcher(SplitLines("N Me\r\n"
                                   "S530 1800 1900 SMITH\\York\r\n"
                                   "S530 0000 0000 SMITH\r\n"
                                   "S530 1850 1860 SMYTHE\\York/Leeds\r\n"
                                   "S530 1890 1899 SMITH\r\n"),
                        0);
  EXPECT_EQ(matcher.data_line_count(), 4);
  TafelMatches t = matcher.MatchText("S530 1700 1950 SMITH\\York/Leeds\r\nS530 1890 1895 SMYTH\r\n",
                                     "THEIRS.TT");
  EXPECT_EQ(t.path, "THEIRS.TT");
  EXPECT_EQ(Order(t), (std::vector<std::string>{"2:1", "5:1", "3:1", "4:1", "2:2", "5:2"}));
}

TEST(Matcher, OrdersOverlapsBeforeGapsAndTheSmallerGapFirst) {
  const Matcher matcher(SplitLines("S530 1800 1810 X\n"), 5);
  TafelMatches t = matcher.MatchText(
      "S530 1813 1820 Y\nS530 1811 1812 Z\nS530 1810 1810 W\nS530 0000 0000 X\n", "T");
  EXPECT_EQ(Order(t), (std::vector<std::string>{"1:4", "1:3", "1:2", "1:1"}));
}

TEST(Matcher, KeepsTheContactLinesAndNamesTheSubmitter) {
  const Matcher matcher(SplitLines("S530 1800 1900 SMITH"), 0);
  TafelMatches t = matcher.MatchText(
      "Z 3 x\nS One\nN Ann Other\nA 1 Road\nW 01 Jan 1994\nT 555\nS Two\nS530 1850 0000 SMITH\n",
      "T");
  EXPECT_EQ(t.header_lines,
            (std::vector<std::string>{"S One", "N Ann Other", "A 1 Road", "T 555", "S Two"}));
  EXPECT_EQ(t.Submitter(), (std::vector<std::string>{"N Ann Other", "T 555", "S One"}));
  ASSERT_EQ(t.matches.size(), 1u);
  EXPECT_EQ(t.matches[0].theirs.number, 8);
  EXPECT_EQ(t.matches[0].theirs.text, "S530 1850 0000 SMITH");
}

// The numbers and texts of their matched lines.
std::vector<std::string> TheirLines(const TafelMatches& t) {
  std::vector<std::string> lines;
  for (const FoundMatch& m : t.matches) {
    lines.push_back(std::to_string(m.theirs.number) + " " + m.theirs.text.substr(0, 20));
  }
  return lines;
}

TEST(Matcher, ReadsEveryKindOfLineEndAndOddFileWhole) {
  const Matcher matcher(SplitLines("S530 1800 1900 SMITH\\Boston"), 0);
  const std::string line = "S530 1800 1900 SMITH\\Boston";
  // Each read of a file takes 256 KiB: these put a line end, a CR LF and a
  // data line across the edge of a read.
  const std::size_t piece = 256 * 1024;
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  struct Case {
    std::string name, bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"mixed line ends",
       "N X\r" + line + "\n\n" + line + "\r\n" + line,
       {"2 S530 1800 1900 SMITH", "4 S530 1800 1900 SMITH", "5 S530 1800 1900 SMITH"}},
      {"CR only", "A\r\r" + line + "\r", {"3 S530 1800 1900 SMITH"}},
      {"CR LF across a read",
       std::string(piece - 1, 'x') + "\r\n" + line,
       {"2 S530 1800 1900 SMITH"}},
      {"CR across a read", std::string(piece - 1, 'x') + "\r" + line, {"2 S530 1800 1900 SMITH"}},
      {"data line across a read",
       std::string(piece - 4, 'x') + "\n" + line + "\n",
       {"2 S530 1800 1900 SMITH"}},
      // Its place word is BOSTONXXX..., so the second line, sharing BOSTON,
      // comes first.
      {"a 10 MB data line",
       line + std::string(10 << 20, 'x') + "\n" + line,
       {"2 S530 1800 1900 SMITH", "1 S530 1800 1900 SMITH"}},
      {"a 10 MB other line", std::string(10 << 20, 'x') + "\n" + line, {"2 S530 1800 1900 SMITH"}},
      {"binary", binary + "\n" + line + "\n" + binary, {"34 S530 1800 1900 SMITH"}},
      {"empty", "", {}},
      {"no data lines", "N Somebody\r\nZ 0 none\r\nW 01 Jan 1994\r\n", {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.Write("T.TT", c.bytes);
    Result<TafelMatches> read = matcher.MatchFile(dir / "T.TT", "T.TT");
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(TheirLines(*read), c.expected) << c.name;
    EXPECT_EQ(TheirLines(matcher.MatchText(c.bytes, "T.TT")), c.expected) << c.name;
    EXPECT_EQ(TheirLines(matcher.MatchText(c.bytes, "T.TT", 7)), c.expected) << c.name;
  }
}

TEST(Matcher, APlaceFarIntoALongLineStillCounts) {
  const Matcher matcher(SplitLines("S530 1800 1900 SMITH\\Boston"), 0);
  TafelMatches t =
      matcher.MatchText("S530 1800 1900 SMITH\\" + std::string(5 << 20, ' ') + "BOSTON\n", "T");
  ASSERT_EQ(t.matches.size(), 1u);
  EXPECT_EQ(t.matches[0].match.shared_places, (std::vector<std::string>{"BOSTON"}));
  // Only the line's start is kept, so a file of such lines is not held whole.
  EXPECT_EQ(t.matches[0].theirs.text, "S530 1800 1900 SMITH\\" + std::string(512 - 21, ' '));
}

TEST(Matcher, AFileThatCannotBeReadIsAnErrorNamingIt) {
  TempDir dir;
  const Matcher matcher(SplitLines("S530 1800 1900 SMITH"), 0);
  Result<TafelMatches> missing = matcher.MatchFile(dir / "NONE.TT", "lib/NONE.TT");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Describe(), "cannot read lib/NONE.TT: No such file or directory");
  Result<TafelMatches> directory = matcher.MatchFile(dir.path(), "lib");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().Describe(), "cannot read lib: Is a directory");
}

}  // namespace
}  // namespace kinfold
