/*
 * Runs the match command as a child process on tafels in a temporary directory and compares its
 * output and errors with expected text. The TafelMatchCli tests share the small library their
 * fixture writes. Expected rows name matches by line number within those files, so a line inserted
 * there shifts the numbers in several tests. The TafelMatchMemory tests write larger inputs of
 * their own and check that many matches come out complete and in order, one of them under a memory
 * limit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::RunProcess;
using testing::TempDir;

// A small library with my own tafel in it: subdirectories, names in mixed
// case and a file that is no tafel.
class TafelMatchCli : public ::testing::Test {
 protected:
  TafelMatchCli() {
    std::filesystem::create_directories(dir / "lib/Sub/deep");
    dir.Write("lib/MINE.TT",
              "N Me\r\n"
              "Z 3 mine\r\n"
              "S530 1780 1900 SMITH\\York/Boston\r\n"
              "B650 0000 0000 BROWN\r\n"
              "K520 1700 1750 KING\\Hull\r\n");
    dir.Write("lib/b.tt",
              "N Bea Bee\r\nT 555 0100\r\nS Bee BBS\r\nA Somewhere\r\n"
              "K520 1751 1800 KINGE\\Hull\r\n"
              "S530 1850 1950 SMYTH\\Boston/York\r\n"
              "S530 1700 1800 SMITH\r\n");
    dir.Write("lib/A.TT", "N Al\nB650 1800 1800 Brown\nB650 1800 1800 BRAUN\n");
    dir.Write("lib/Sub/c.Tt", "K520 1600 1760 KING\\Hull\r");
    dir.Write("lib/Sub/deep/D.tT", "N Dee\r\nB650 1801 1900 BROWNE\r\n");
    dir.Write("lib/Sub/notes.txt", "S530 1780 1900 SMITH\r\n");
    dir.Write("lib/nothing.TT", "N Nobody\r\nX999 1800 1900 XERXES\r\n");
  }

  TempDir dir;
};

TEST_F(TafelMatchCli, TsvHasOneLinePerMatchInTheOrderOfPathsAndMatches) {
  const std::string expected =
      "lib/A.TT\t4\t2\tsame\t\t\t\n"
      "lib/Sub/c.Tt\t5\t1\tsame\t1700\t1750\tHULL\n"
      "lib/b.tt\t3\t7\tsame\t1780\t1800\t\n"
      "lib/b.tt\t3\t6\tsound\t1850\t1900\tBOSTON YORK\n";
  // My own tafel is left out; the library given with and without a
  // separator at its end gives the same lines, a name of another case the
  // path as given.
  auto r = RunProcess({TAFEL_BIN, "match", "lib/MINE.TT", "lib", "--tsv"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(RunProcess({TAFEL_BIN, "match", "--tsv", "lib/mine.tt", "lib/"}, dir.path()).out,
            expected);
  auto upper = RunProcess({TAFEL_BIN, "match", "lib/MINE.TT", "LIB", "--tsv"}, dir.path());
  EXPECT_EQ(upper.out.substr(0, 9), "LIB/A.TT\t");

  // The slack lets K520 1751 1800 meet 1700 1750.
  auto slack = RunProcess({TAFEL_BIN, "match", "lib/MINE.TT", "lib/b.tt", "--slack", "1", "--tsv"},
                          dir.path());
  // KING ends in 1750 and KINGE begins in 1751, one year apart, so a slack of 1 joins them and the
  // row shows 1750 and 1751, the lower year first. The years of the other two rows do not widen.
  EXPECT_EQ(slack.out,
            "lib/b.tt\t3\t7\tsame\t1780\t1800\t\n"
            "lib/b.tt\t3\t6\tsound\t1850\t1900\tBOSTON YORK\n"
            "lib/b.tt\t5\t5\tsound\t1750\t1751\tHULL\n");
}

// The block shows the N, T and S header lines of b.tt but not its A line. Names are cut to ten
// columns, so SMYTH\Boston/York ends at "Bost", while the shared places follow in full on their
// own line. A tafel without matches gets no block but still counts as read.
TEST_F(TafelMatchCli, TheReportShowsEachTafelItsSubmitterAndItsMatchesOnEightyColumns) {
  auto r =
      RunProcess({TAFEL_BIN, "match", "lib/MINE.TT", "lib/b.tt", "lib/nothing.TT"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "lib/b.tt\n"
            "  N Bea Bee\n"
            "  T 555 0100\n"
            "  S Bee BBS\n"
            " Mine                          Theirs                          Kind  Years\n"
            "    3 S530 1780 1900 SMITH\\York     7 S530 1700 1800 SMITH      same  1780-1800\n"
            "    3 S530 1780 1900 SMITH\\York     6 S530 1850 1950 SMYTH\\Bost sound 1850-1900\n"
            "      Places: BOSTON YORK\n"
            "\n"
            "2 tafels read, 1 with matches, 2 matches found.\n");
  // Measures each line without its line end against the 80 columns.
  std::size_t start = 0;
  while (start < r.out.size()) {
    const std::size_t end = r.out.find('\n', start);
    EXPECT_LE(end - start, 80u) << r.out.substr(start, end - start);
    start = end + 1;
  }
  auto none = RunProcess({TAFEL_BIN, "match", "lib/MINE.TT", "lib/nothing.TT"}, dir.path());
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_EQ(none.out, "1 tafel read, 0 with matches, 0 matches found.\n");
}

TEST_F(TafelMatchCli, AFileThatCannotBeReadIsNamedAndTheOthersAreStillRead) {
  // A link to nowhere is found when the directory is listed but fails on opening, so a failure
  // inside a library is tested as well as a missing argument. Status 1 does not hold back the
  // matches of the files that could be read.
  std::filesystem::create_symlink(dir / "nowhere", dir / "lib/Sub/gone.TT");
  auto r =
      RunProcess({TAFEL_BIN, "match", "lib/MINE.TT", "missing.TT", "lib/Sub", "--tsv"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "tafel: cannot read missing.TT: No such file or directory\n"
            "tafel: cannot read lib/Sub/gone.TT: No such file or directory\n");
  EXPECT_EQ(r.out, "lib/Sub/c.Tt\t5\t1\tsame\t1700\t1750\tHULL\n");

  // Without my own tafel there is nothing to compare, so a single error is expected and no output,
  // although lib itself is readable.
  auto mine = RunProcess({TAFEL_BIN, "match", "NONE.TT", "lib"}, dir.path());
  EXPECT_EQ(mine.exit_code, 1);
  EXPECT_EQ(mine.err, "tafel: cannot read NONE.TT: No such file or directory\n");
  EXPECT_EQ(mine.out, "");
}

// A hostile tafel cannot put escape sequences on the user's terminal through
// its name, its header lines or its surname lines; in --tsv a tab or a line
// end in a name cannot break the line.
TEST_F(TafelMatchCli, ControlBytesOfOtherTafelsAreShownEscaped) {
  std::filesystem::create_directory(dir / "odd");
  // The escape bytes are part of the surname here, so the line has the same code as my KING but a
  // different name and is reported as "sound". The plain KING in the next file is "same".
  dir.Write("odd/e\x1b]0;x\x07.TT", "N Eve \x1b[2J\r\nK520 1700 1750 KING\x1b[31m\\Hull\r\n");
  dir.Write("odd/t\tab\n.TT", "K520 1700 1750 KING\r\n");
  auto r = RunProcess({TAFEL_BIN, "match", "lib/MINE.TT", "odd"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The name is escaped first and cut afterwards: KING takes four columns, \x1b four more, and
  // "[3" the last two of the ten.
  EXPECT_EQ(r.out,
            "odd/e\\x1b]0;x\\x07.TT\n"
            "  N Eve \\x1b[2J\n"
            " Mine                          Theirs                          Kind  Years\n"
            "    5 K520 1700 1750 KING\\Hull      2 K520 1700 1750 KING\\x1b[3 sound 1700-1750\n"
            "      Places: HULL\n"
            "\n"
            "odd/t\\x09ab\\x0a.TT\n"
            " Mine                          Theirs                          Kind  Years\n"
            "    5 K520 1700 1750 KING\\Hull      1 K520 1700 1750 KING       same  1700-1750\n"
            "\n"
            "2 tafels read, 2 with matches, 2 matches found.\n");

  auto tsv = RunProcess({TAFEL_BIN, "match", "lib/MINE.TT", "odd", "--tsv"}, dir.path());
  EXPECT_EQ(tsv.out,
            "odd/e\\x1b]0;x\\x07.TT\t5\t2\tsound\t1700\t1750\tHULL\n"
            "odd/t\\x09ab\\x0a.TT\t5\t1\tsame\t1700\t1750\t\n");
}

// The value "-1" is taken as the argument of --slack and refused for its range, not reported as an
// unknown option. Each case must end with status 2 and print nothing on standard output.
TEST_F(TafelMatchCli, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string err_start;
  } cases[] = {
      {{"match"}, "tafel: match needs my Tiny Tafel and another one\nusage:"},
      {{"match", "lib/MINE.TT"}, "tafel: match needs my Tiny Tafel and another one\nusage:"},
      {{"match", "lib/MINE.TT", "lib", "--slack"}, "tafel: --slack needs a number of years\n"},
      {{"match", "lib/MINE.TT", "lib", "--slack", "-1"},
       "tafel: not a number of years 0-9999: '-1'\n"},
      {{"match", "lib/MINE.TT", "lib", "--slack", "x"},
       "tafel: not a number of years 0-9999: 'x'\n"},
      {{"match", "lib/MINE.TT", "lib", "--fast"}, "tafel: unexpected argument '--fast'\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {TAFEL_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = RunProcess(argv, dir.path());
    EXPECT_EQ(r.exit_code, 2) << c.err_start;
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// A tafel of 2 MB whose every line meets each of my 20 lines: two million
// matches, written in order within 64 MiB of memory.
TEST(TafelMatchMemory, ATafelOfManyMatchesIsWrittenInOrderInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under a memory limit";
#endif
  TempDir dir;
  std::string mine = "N Me\r\n";
  // My 20 lines start in 1700 to 1719 and end in 1950, so 1800-1900 lies inside each of them and
  // every match shows those same years.
  for (int i = 0; i < 20; ++i) mine += "S530 " + std::to_string(1700 + i) + " 1950 SMITH\\York\r\n";
  dir.Write("MINE.TT", mine);
  const std::string line = "S530 1800 1900 SMITH\n";
  // A line is 21 bytes long, so 2097152 / 21 gives 99864 lines, and 20 times that is 1997280
  // matches.
  const std::size_t lines = (2 << 20) / line.size();
  {
    // The inner block closes the stream, so the file is completely written before the program
    // reads it.
    std::ofstream out(dir / "HOSTILE.TT", std::ios::binary);
    for (std::size_t i = 0; i < lines; ++i) out << line;
  }
  auto r = RunProcess(
      {"/bin/sh", "-c", "ulimit -v 65536 && exec \"$0\" match MINE.TT HOSTILE.TT --tsv", TAFEL_BIN},
      dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Every match has the same years: my lines in order, each with all of
  // theirs in order.
  std::string expected;
  for (int mine_number = 2; mine_number <= 21; ++mine_number) {
    const std::string start = "HOSTILE.TT\t" + std::to_string(mine_number) + "\t";
    for (std::size_t i = 1; i <= lines; ++i) {
      expected += start + std::to_string(i) + "\tsame\t1800\t1900\t\n";
    }
  }
  // Compared with == inside EXPECT_TRUE, so a failure prints the two sizes and not tens of
  // megabytes of text.
  EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes, not " << expected.size();
}

// A library is matched a few tafels at a time; one with more matches than
// those may hold is read again in its turn, and every tafel still comes out
// in order, in both forms.
TEST(TafelMatchMemory, ATafelOfManyMatchesInALibraryComesInItsTurn) {
  TempDir dir;
  std::string mine = "N Me\r\n";
  for (int i = 0; i < 20; ++i) mine += "S530 " + std::to_string(1700 + i) + " 1950 SMITH\\York\r\n";
  dir.Write("MINE.TT", mine);
  std::filesystem::create_directory(dir / "lib");
  std::string many;
  for (int i = 0; i < 4000; ++i) many += "S530 1800 1900 SMITH\n";
  // These three have one match each: the year 1700 falls just within my first line, since the
  // others start in 1701 or later. Placed between the two large tafels, they would show any that
  // came out of turn.
  for (const char* name : {"lib/A.TT", "lib/C.TT", "lib/E.TT"}) {
    dir.Write(name, "N Someone\nS530 1700 1700 SMYTH\\York\n");
  }
  // Each of the 4000 lines meets my 20, which makes 80000 matches for B.TT and as many for D.TT.
  dir.Write("lib/B.TT", many);
  dir.Write("lib/D.TT", many);
  auto r = RunProcess({TAFEL_BIN, "match", "MINE.TT", "lib", "--tsv"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string expected;
  auto few = [&](const std::string& path) {
    expected += path + "\t2\t2\tsound\t1700\t1700\tYORK\n";
  };
  auto all = [&](const std::string& path) {
    for (int mine_number = 2; mine_number <= 21; ++mine_number) {
      for (int i = 1; i <= 4000; ++i) {
        expected += path + "\t" + std::to_string(mine_number) + "\t" + std::to_string(i) +
                    "\tsame\t1800\t1900\t\n";
      }
    }
  };
  few("lib/A.TT");
  all("lib/B.TT");
  few("lib/C.TT");
  all("lib/D.TT");
  few("lib/E.TT");
  EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes, not " << expected.size();

  auto report = RunProcess({TAFEL_BIN, "match", "MINE.TT", "lib"}, dir.path());
  EXPECT_EQ(report.exit_code, 0) << report.err;
  std::vector<std::string> heads;
  // Collects the path that heads each block. A hit counts just at the start of the text or after a
  // line end; testing at == 0 first keeps at - 1 from going below the start. Eight characters are
  // the length of "lib/A.TT".
  for (std::size_t at = 0; (at = report.out.find("lib/", at)) != std::string::npos; ++at) {
    if (at == 0 || report.out[at - 1] == '\n') heads.push_back(report.out.substr(at, 8));
  }
  EXPECT_EQ(heads,
            (std::vector<std::string>{"lib/A.TT", "lib/B.TT", "lib/C.TT", "lib/D.TT", "lib/E.TT"}));
  // Two large tafels with 80000 matches and three small ones with a single match make 160003.
  EXPECT_TRUE(report.out.ends_with("\n\n5 tafels read, 5 with matches, 160003 matches found.\n"));
}

}  // namespace
}  // namespace kinfold
