/*
 * Runs the built command-line programs as child processes and compares exit status, standard
 * output and standard error with expected text. Tests that need input files write them to a
 * TempDir first. The expected status is 0 for success, 1 for a file that cannot be read or
 * written, and 2 for wrong usage. The last test asks a second program for its help and version.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::RunProcess;
using testing::TempDir;

// Noon UTC of the day that the expected W lines show. Passing it to the child keeps those lines
// the same whenever the tests run.
const std::vector<std::pair<std::string, std::string>> kFixedDate = {
    {"SOURCE_DATE_EPOCH", "762868800"}};

// The apostrophe and the lower case do not disturb the code, and an empty argument still gets its
// own line, 000.
TEST(TafelCli, SoundexPrintsOneCodePerArgument) {
  auto r = RunProcess({TAFEL_BIN, "soundex", "SMITH", "o'brien", ""});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "S530\nO165\n000\n");
}

// The input is out of order on purpose. In the output the header lines come first, S530 stands
// before T522, the Z count of 9 becomes the real 2, the W date is replaced, the empty A line and
// the junk line are gone, and the bare LF has become CR LF.
TEST(TafelCli, NormalizeReadsAsOpenAndWritesAsSave) {
  TempDir dir;
  dir.Write("in.tt",
            "T522 1802 1888 TYMCZAK\nZ 9 Mine\r\nW 01 Jan 1990\r\nS530 1780 1900 SMITH\r\n"
            "A one\r\nA \r\njunk\r\n");
  const std::string expected =
      "A one\r\nZ 2 Mine\r\nS530 1780 1900 SMITH\r\nT522 1802 1888 TYMCZAK\r\nW 05 Mar 1994\r\n";

  // The file was written as in.tt, so this also checks that a name in another case finds it.
  auto to_stdout = RunProcess({TAFEL_BIN, "normalize", "IN.TT"}, dir.path(), kFixedDate);
  EXPECT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, expected);

  auto to_file =
      RunProcess({TAFEL_BIN, "normalize", "in.tt", "-o", "OUT.TT"}, dir.path(), kFixedDate);
  EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
  EXPECT_EQ(dir.Read("OUT.TT"), expected);
}

// The output is what Open keeps; the header lines it had no slot for are
// named on standard error, their control characters escaped.
TEST(TafelCli, NormalizeTellsOfHeaderLinesWithoutASlot) {
  TempDir dir;
  std::string in = "N Ann\r\nC 2400/N/8/1\r\nC 9600/N/8/1\r\n";
  // Six A lines meet five slots, so the sixth is left over. Of the two C lines the later one is
  // kept, and X has no slot at all, which makes the three lines reported below, in file order. The
  // input has no Z line, so the output gains one with the count 1.
  for (int i = 1; i <= 6; ++i) in += "A line " + std::to_string(i) + "\r\n";
  in += "X Mail \x1b[31mann\r\nS530 1780 1900 SMITH\r\n";
  dir.Write("in.tt", in);
  auto r = RunProcess({TAFEL_BIN, "normalize", "in.tt"}, dir.path(), kFixedDate);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "N Ann\r\nA line 1\r\nA line 2\r\nA line 3\r\nA line 4\r\nA line 5\r\n"
            "C 9600/N/8/1\r\nZ 1 Kinfold Generator and Editor\r\nS530 1780 1900 SMITH\r\n"
            "W 05 Mar 1994\r\n");
  EXPECT_EQ(r.err,
            "tafel: in.tt: 3 header lines had no slot and were left out:\n"
            "  C 2400/N/8/1\n  A line 6\n  X Mail \\x1b[31mann\n");

  // A file whose lines all found a place gives no word.
  dir.Write("ok.tt", "N Ann\r\nS530 1780 1900 SMITH\r\n");
  auto quiet = RunProcess({TAFEL_BIN, "normalize", "ok.tt"}, dir.path(), kFixedDate);
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
}

// Wrong usage gives status 2 and the usage text after the message, so just the start of standard
// error is compared. A missing file gives status 1. In each case standard output must stay empty.
TEST(TafelCli, ReportsFailuresAndUsageErrorsWithTheirStatus) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err_start;
  } cases[] = {
      {{"normalize", dir / "A.TT"},
       1,
       "tafel: cannot read " + (dir / "A.TT") + ": No such file or directory\n"},
      {{"normalize", "-o"}, 2, "tafel: -o needs a file name\nusage: tafel"},
      {{"normalize"}, 2, "tafel: normalize needs a Tiny Tafel file\nusage:"},
      {{"soundex"}, 2, "tafel: soundex needs at least one name\nusage:"},
      {{"frobnicate"}, 2, "tafel: unknown command 'frobnicate'\nusage:"},
      {{}, 2, "tafel: no command given\nusage:"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {TAFEL_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = RunProcess(argv);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
    EXPECT_EQ(r.out, "");
  }

  dir.Write("in.tt", "S530 1780 1900 SMITH\r\n");
  // The input is readable, but the directory "no" does not exist, so it is the writing that fails.
  auto unwritable = RunProcess({TAFEL_BIN, "normalize", dir / "in.tt", "-o", dir / "no/OUT.TT"});
  EXPECT_EQ(unwritable.exit_code, 1);
  EXPECT_EQ(unwritable.err,
            "tafel: cannot write " + (dir / "no/OUT.TT") + ": No such file or directory\n");
}

// The ESC and BEL bytes must come out as the visible text \x1b and \x07, while the printable
// characters around them stay as they are.
TEST(TafelCli, ControlBytesOfANameReachTheTerminalEscaped) {
  TempDir dir;
  auto r = RunProcess({TAFEL_BIN, "normalize", dir / "\x1b]0;owned\x07\x1b[2J.tt"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tafel: cannot read " + (dir / "\\x1b]0;owned\\x07\\x1b[2J.tt") +
                       ": No such file or directory\n");
}

// Memory that cannot be had is the one-line error, never an abort.
TEST(TafelCli, RunningOutOfMemoryWhileReadingIsAOneLineError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under a memory limit";
#endif
  TempDir dir;
  dir.Write("big.tt", "S530 1780 1900 SMITH\r\n");
  // Growing the file fills it with zero bytes up to 300 MiB. The limit below is 200000 KiB, about
  // 195 MiB, so the content cannot fit in memory.
  std::filesystem::resize_file(dir / "big.tt", 300 << 20);  // under the size limit
  // The shell sets the limit and exec hands it on to the program. TAFEL_BIN arrives as $0, so its
  // path needs no quoting inside the script.
  auto r = RunProcess(
      {"/bin/sh", "-c", "ulimit -v 200000 && exec \"$0\" normalize big.tt", TAFEL_BIN}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tafel: cannot read big.tt: Cannot allocate memory\n");
  EXPECT_EQ(r.out, "");
}

TEST(TafelCli, HelpAndVersion) {
  auto help = RunProcess({TAFEL_BIN, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: tafel soundex NAME..."));
  auto version = RunProcess({TAFEL_BIN, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.out.starts_with("tafel (Kinfold) "));
}

}  // namespace
}  // namespace kinfold

namespace kinfold {
namespace {

// Just the beginnings are compared, so a new version number does not break the test.
TEST(KinfoldCli, HelpAndVersionAnswerWithoutATerminal) {
  auto help = testing::RunProcess({KINFOLD_BIN, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: kinfold [FILE.TT]")) << help.out;
  auto version = testing::RunProcess({KINFOLD_BIN, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.out.starts_with("kinfold ")) << version.out;
}

}  // namespace
}  // namespace kinfold
