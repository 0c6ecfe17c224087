/*
 * Checks how the lines of two tafels are matched: parsing one line, comparing two, and running a
 * whole tafel against my lines from text, from a file or as a stream. Tables of small cases fix
 * the rules for pairs, with Match and Describe turning a result into one readable string.
 * MixedTafel then generates larger tafels, on which the matcher must agree with MatchLines tried
 * on every pair, and the stream with the result held whole. The last tests put limits on file size
 * and memory. A match is read through the TafelMatches it came from, which looks up its lines.
 */
#include "match/matcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <span>
#include <tuple>

#include "host/lines.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::ScopedFileSizeLimit;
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

// A line that cannot be parsed gives no match, so "none" in the table below stands both for lines
// that take no part and for lines that do not meet.
std::optional<LineMatch> Match(std::string_view mine, std::string_view theirs, int slack) {
  std::optional<MatchedLineFields> a = ParseDataLine(mine), b = ParseDataLine(theirs);
  if (!a || !b) return std::nullopt;
  return MatchLines(*a, *b, slack);
}

// The first case shows the form: 1780-1900 and 1850-1920 share 1850-1900, and of Bristol and
// Boston only the second is in both lines. The kind is "same" when the surnames agree once case,
// blanks and punctuation are dropped, and "sound" when only the codes agree.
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

// Years given as 1900 1780 come out in rising order, and the hyphen is dropped from the surname.
// Of the places, St is too short, and the digit ends ives2x after ives, which is there already
// once upper-cased, so one word is left.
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
    order.push_back(std::to_string(t.Mine(m).number) + ":" + std::to_string(m.theirs_number));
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
  // 2:1 leads with equal surnames and York shared; 5:1 has an overlap but no place, and 3:1 has no
  // years at all. The sound matches follow, 4:1 first for sharing York and Leeds. 2:2 and 5:2 both
  // overlap in 1890-1895, so my line number decides.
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
  // The submitter is given as the N line, then T, then S, whatever their order in the tafel; the
  // second S line and the A line are left out.
  EXPECT_EQ(t.Submitter(), (std::vector<std::string>{"N Ann Other", "T 555", "S One"}));
  ASSERT_EQ(t.matches.size(), 1u);
  EXPECT_EQ(t.matches[0].theirs_number, 8u);
  EXPECT_EQ(t.Theirs(t.matches[0]), "S530 1850 0000 SMITH");
}

// The numbers and texts of their matched lines.
std::vector<std::string> TheirLines(const TafelMatches& t) {
  std::vector<std::string> lines;
  for (const FoundMatch& m : t.matches) {
    lines.push_back(std::to_string(m.theirs_number) + " " + std::string(t.Theirs(m).substr(0, 20)));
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
    // The file is read in pieces while the text is passed whole; both must number the lines alike,
    // above all where a CR and its LF fall into different reads and must count as one line end.
    EXPECT_EQ(TheirLines(matcher.MatchText(c.bytes, "T.TT")), c.expected) << c.name;
    EXPECT_EQ(TheirLines(matcher.MatchText(c.bytes, "T.TT", 7)), c.expected) << c.name;
  }
}

TEST(Matcher, APlaceFarIntoALongLineStillCounts) {
  const Matcher matcher(SplitLines("S530 1800 1900 SMITH\\Boston"), 0);
  TafelMatches t =
      matcher.MatchText("S530 1800 1900 SMITH\\" + std::string(5 << 20, ' ') + "BOSTON\n", "T");
  ASSERT_EQ(t.matches.size(), 1u);
  // BOSTON lies 5 MiB into the line, far past the part that is kept, so the shared places cannot
  // be worked out from the kept text. That part is 512 bytes: 21 up to the backslash and 491
  // spaces.
  EXPECT_EQ(t.Match(t.matches[0]).shared_places, (std::vector<std::string>{"BOSTON"}));
  // Only the line's start is kept, so a file of such lines is not held whole.
  EXPECT_EQ(t.Theirs(t.matches[0]), "S530 1800 1900 SMITH\\" + std::string(512 - 21, ' '));
}

TEST(Matcher, AFileThatCannotBeReadIsAnErrorNamingIt) {
  TempDir dir;
  const Matcher matcher(SplitLines("S530 1800 1900 SMITH"), 0);
  // The first argument is the path to open, the second the name put into the error, so the
  // temporary path does not show up in the message.
  Result<TafelMatches> missing = matcher.MatchFile(dir / "NONE.TT", "lib/NONE.TT");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Describe(), "cannot read lib/NONE.TT: No such file or directory");
  Result<TafelMatches> directory = matcher.MatchFile(dir.path(), "lib");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().Describe(), "cannot read lib: Is a directory");
}

// A tafel whose lines meet each other in every way: a few codes, years that
// overlap, miss by a little or are missing, equal and other surnames, shared
// place words in any case, and lines of more place words than 64.
std::string MixedTafel(unsigned seed, int count) {
  unsigned state = seed;
  auto next = [&](unsigned n) {
    // Unsigned arithmetic wraps, so the sequence is well defined and a seed gives the same tafel
    // on each run of a build. The low bits of such a generator repeat soon, hence the shift before
    // the remainder.
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  const char* const codes[] = {"S530", "s530", "B650", "K520"};
  const char* const names[] = {"SMITH", "Smyth", "BROWN", "", "KING"};
  const char* const places[] = {"York", "HULL", "Leeds", "hull", "Bristol", "Ives", "Sea"};
  std::string text = "N Someone\r\n";
  for (int i = 0; i < count; ++i) {
    char years[16];
    const unsigned from = 1790 + next(30), to = from + next(15);
    std::snprintf(years, sizeof years, "%04u %04u", next(6) == 0 ? 0 : from, next(7) == 0 ? 0 : to);
    std::string line = std::string(codes[next(4)]) + " " + years + " " + names[next(5)];
    // About one line in four gets no separator, and on such a line the words added below belong to
    // the surname and not to the places.
    if (next(4) != 0) line += std::string("\\") + places[next(7)] + "/" + places[next(7)];
    if (next(25) == 0) {
      // The 70 words differ from each other, from WAAx to WRCx, so none is dropped as a repeat,
      // and York comes after all of them: a limit of 64 words would lose it.
      for (int w = 0; w < 70; ++w)
        line += " W" + std::string(1, char('A' + w % 26)) + char('A' + w / 26) + "x";
      line += " York";
    }
    text += line + "\r\n";
  }
  return text;
}

// The order a tafel's matches take, as a person reads it.
std::tuple<int, long, int, int, int, std::uint32_t> OrderKey(const TafelMatches& t,
                                                             const FoundMatch& m) {
  const LineMatch match = t.Match(m);
  int years = 2, length = 0;
  if (match.overlap) {
    const int span = match.overlap->to - match.overlap->from;
    years = match.gap ? 1 : 0;
    // A smaller key comes first, so an overlap's length is negated: 1850-1900 gives -50 and goes
    // before 1850-1860 with -10. A gap keeps its length, so a gap of 1 goes before one of 3.
    length = match.gap ? span : -span;
  }
  return {match.kind == MatchKind::kSame ? 0 : 1,
          -static_cast<long>(match.shared_places.size()),
          years,
          length,
          t.Mine(m).number,
          m.theirs_number};
}

// Tries each of my lines against each of theirs with MatchLines and expects the matcher to find
// the same pairs. With 80 by 400 generated data lines that is 32000 pairs for each slack.
TEST(Matcher, FindsEveryPairThatMeetsAsTheTwoLinesSayInOrder) {
  const std::string mine_text = MixedTafel(7, 80);
  const std::string theirs_text = MixedTafel(11, 400);
  const std::vector<std::string_view> mine_lines = SplitLines(mine_text);
  const std::vector<std::string_view> theirs_lines = SplitLines(theirs_text);
  for (int slack : {0, 3}) {
    const Matcher matcher(mine_lines, slack);
    const TafelMatches t = matcher.MatchText(theirs_text, "T");
    std::map<std::pair<int, int>, LineMatch> found;
    for (const FoundMatch& m : t.matches) {
      // emplace ignores a second match of the same pair; the comparison of sizes below would show
      // it, since t.matches counts both.
      found.emplace(std::pair(t.Mine(m).number, static_cast<int>(m.theirs_number)), t.Match(m));
      EXPECT_EQ(t.Theirs(m), theirs_lines[m.theirs_number - 1].substr(0, 512));
      EXPECT_EQ(t.Mine(m).text, mine_lines[static_cast<std::size_t>(t.Mine(m).number) - 1]);
    }
    std::size_t expected = 0;
    for (std::size_t i = 0; i < mine_lines.size(); ++i) {
      for (std::size_t j = 0; j < theirs_lines.size(); ++j) {
        const auto a = ParseDataLine(mine_lines[i]), b = ParseDataLine(theirs_lines[j]);
        if (!a || !b) continue;
        const std::optional<LineMatch> m = MatchLines(*a, *b, slack);
        if (!m) continue;
        ++expected;
        auto it = found.find({static_cast<int>(i) + 1, static_cast<int>(j) + 1});
        ASSERT_NE(it, found.end()) << mine_lines[i] << " | " << theirs_lines[j];
        EXPECT_EQ(Describe(it->second), Describe(m)) << mine_lines[i] << " | " << theirs_lines[j];
      }
    }
    // Every expected pair has been found by now, so equal sizes also rule out a pair too many.
    EXPECT_EQ(t.matches.size(), expected);
    EXPECT_GT(expected, 1000u);
    for (std::size_t i = 1; i < t.matches.size(); ++i) {
      // Strictly less: the keys end in both line numbers, so matches of two different pairs never
      // have equal keys.
      EXPECT_LT(OrderKey(t, t.matches[i - 1]), OrderKey(t, t.matches[i])) << i;
    }
  }
}

// "mine:theirs kind years places text" of every match, in order.
std::vector<std::string> Everything(const TafelMatches& t, std::span<const FoundMatch> part) {
  std::vector<std::string> out;
  for (const FoundMatch& m : part) {
    out.push_back(std::to_string(t.Mine(m).number) + ":" + std::to_string(m.theirs_number) + " " +
                  Describe(t.Match(m)) + " " + std::string(t.Theirs(m)));
  }
  return out;
}

TEST(Matcher, AStreamInLittleMemoryHandsOnTheSameMatchesInTheSameOrder) {
  // The generated text is a temporary that is gone once the matcher is built, so the test counts
  // on the matcher keeping my lines itself.
  const Matcher matcher(SplitLines(MixedTafel(7, 80)), 2);
  const std::string theirs = "N Ann\r\nT 555\r\n" + MixedTafel(13, 600);
  const TafelMatches whole = matcher.MatchText(theirs, "T.TT");
  const std::vector<std::string> expected = Everything(whole, whole.matches);
  // More than 5000 matches cannot fit in one part of at most 4096, so each stream below has to
  // call back more than once.
  ASSERT_GT(expected.size(), 5000u);
  // One byte writes every match as a run of its own (and merges them in
  // rounds); a few KiB makes runs of many.
  for (std::size_t memory :
       {std::size_t{1}, std::size_t{5000}, std::size_t{300000}, Matcher::kStreamMemory}) {
    std::vector<std::string> got;
    int parts = 0;
    Result<std::uint64_t> count = matcher.StreamText(
        theirs, "T.TT",
        [&](const TafelMatches& t, std::span<const FoundMatch> part, bool first) {
          EXPECT_EQ(first, parts == 0);
          EXPECT_EQ(t.path, "T.TT");
          EXPECT_EQ(t.Submitter(), (std::vector<std::string>{"N Ann", "T 555"}));
          EXPECT_LE(part.size(), 4096u);
          ++parts;
          for (std::string& line : Everything(t, part)) got.push_back(std::move(line));
        },
        memory, 5);
    ASSERT_TRUE(count) << count.error().Describe();
    EXPECT_EQ(*count, expected.size()) << memory;
    EXPECT_EQ(got, expected) << memory;
  }
  int calls = 0;
  // None of my codes is X100, so nothing matches, and the callback is not called even once with an
  // empty part.
  Result<std::uint64_t> none = matcher.StreamText(
      "N Nobody\r\nX100 1800 1900 X\r\n", "U.TT",
      [&](const TafelMatches&, std::span<const FoundMatch>, bool) { ++calls; }, 1);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0u);
  EXPECT_EQ(calls, 0);
}

TEST(Matcher, SortedRunsThatCannotBeWrittenAreAnError) {
  const Matcher matcher(SplitLines(MixedTafel(7, 80)), 2);
  const ScopedFileSizeLimit limit(4096);
  int calls = 0;
  Result<std::uint64_t> count = matcher.StreamText(
      MixedTafel(13, 600), "lib/T.TT",
      [&](const TafelMatches&, std::span<const FoundMatch>, bool) { ++calls; }, 1000);
  // Writing the sorted runs goes past 4096 bytes before any part is handed on, so the caller gets
  // the error and no partial list.
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error().Describe(), "cannot write the matches of lib/T.TT: File too large");
  EXPECT_EQ(calls, 0);
}

// A tafel of 2 MB whose every line meets each of my 20 lines: 2 million
// matches, held in a fixed few bytes each.
TEST(Matcher, ManyMatchesOfOneTafelTakeAFixedFewBytesEach) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under a memory limit";
#endif
  TempDir dir;
  std::string mine = "N Me\r\n";
  for (int i = 0; i < 20; ++i) mine += "S530 " + std::to_string(1700 + i) + " 1950 SMITH\\York\r\n";
  const std::string line = "S530 1800 1900 SMITH\n";
  {
    // The end of this block destroys the stream, which writes out what it still buffers before the
    // file is matched.
    std::ofstream out(dir / "HOSTILE.TT", std::ios::binary);
    for (std::size_t at = 0; at + line.size() <= (2 << 20); at += line.size()) out << line;
  }
  // A line is 21 bytes, so 2097152 bytes hold 99864 whole lines, and with 20 matches each that
  // makes 1997280.
  const std::size_t lines = (2 << 20) / line.size(), matches = 20 * lines;
  const Matcher matcher(SplitLines(mine), 0);
  // What the process has mapped now, in bytes.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  const std::size_t now = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // 32 bytes a match and room for the list to grow, the lines once and
  // 16 MiB to spare: copies of the lines in every match (hundreds of bytes)
  // would not fit.
  const auto match_whole = [&] {
    Result<TafelMatches> t = matcher.MatchFile(dir / "HOSTILE.TT", "HOSTILE.TT");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->matches.size(), matches);
  };
  // The limit starts from what is mapped already, since that counts as well; 80 bytes for each of
  // 1997280 matches allow about 152 MiB on top, plus the 16.
  EXPECT_EQ(testing::RunWithMemoryLimit(now + matches * 80 + (16 << 20), match_whole), 0);
}

}  // namespace
}  // namespace kinfold
