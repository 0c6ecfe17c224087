/*
 * Runs the built tafel program on small files in a temporary directory and checks what its check
 * and timeline commands print, write and return. The rules themselves matter less here than how
 * findings reach the user: as sentences with advice, as TSV rows of line and rule, and as an exit
 * code. Findings go to standard output, while unreadable files and wrong usage are reported on
 * standard error. Exit code 0 means nothing was found, 1 means findings or a file that could not
 * be read, and 2 means wrong usage.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::RunProcess;
using testing::TempDir;

// Sound in every rule: Z says 2 and two data lines follow, each code fits its surname, and the N
// and W lines are there.
const char kSound[] =
    "N Ann Example\r\nZ 2 Kinfold\r\nM460 1790 1880 MILLER\\Kent/Ohio\r\n"
    "S530 1780.1900:SMITH\r\nW 05 Mar 1994\r\n";
const char kFaulty[] =
    "A 1 Road\nZ 9\nM460 1880 1790 MILLER\nS531 1780 1900 SMITH\nS531 1780 1900 SMITH\n"
    "junk\nC 2400\n";

// A wrong Soundex code is named with the code the surname has, on the line
// of the finding however the lines before it end.
TEST(TafelCheckCli, ASoundexFindingNamesTheRightCode) {
  TempDir dir;
  dir.Write("codes.tt",
            "N Ann\r\nZ 3 x\r\nB000 1800 1850 BAKER\r\n\rM000 1800 1850 Miller\nS000 1800 1850 "
            "SMITH\\Kent\r\nW 05 Mar 1994\r\n");
  auto r = RunProcess({TAFEL_BIN, "check", "codes.tt"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  const std::string advice =
      ": soundex: the code in columns 1-4 is not the Soundex of the surname; correct the code to ";
  EXPECT_EQ(r.out, "codes.tt:3" + advice + "B260\ncodes.tt:5" + advice + "M460\ncodes.tt:6" +
                       advice + "S530\n3 findings in 1 file\n");
}

TEST(TafelCheckCli, TsvListsLineAndRuleOfEachFinding) {
  TempDir dir;
  dir.Write("sound.tt", kSound);
  dir.Write("faulty.tt", kFaulty);
  dir.Write("empty.tt", "");
  struct Case {
    std::string file;
    int exit_code;
    std::string out;
  } cases[] = {
      {"sound.tt", 0, ""},
      {"FAULTY.TT", 1,
       "0\tdate\n0\tname\n2\tcount\n3\torder\n4\tsoundex\n5\tduplicate\n5\tsoundex\n"
       "6\tunknown\n7\tlate-header\n"},
      {"empty.tt", 1, "0\tcount\n0\tdate\n0\tname\n"},
  };
  for (const Case& c : cases) {
    auto r = RunProcess({TAFEL_BIN, "check", c.file, "--tsv"}, dir.path());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.file << r.err;
    EXPECT_EQ(r.out, c.out) << c.file;
    EXPECT_EQ(r.err, "") << c.file;
  }
}

// The file is read in pieces of 256 KiB: here a CR LF is cut between the
// first two, and a line at the end repeats one from the first piece.
TEST(TafelCheckCli, ChecksAFileLargerThanOnePieceRead) {
  constexpr std::size_t kPiece = std::size_t{1} << 18;
  // The length of this line matters: with its line end it has 35 bytes, and each line added below
  // has 30. After 8737 of those the text has 262145 bytes, one more than a piece, so the CR is the
  // last byte of the first piece and the LF the first of the second.
  std::string text = "N Ann Example, whose line is long\r\n";
  std::size_t lines = 1;
  bool cut = false;
  for (int i = 0; text.size() < 3 * kPiece; ++i, ++lines) {
    // Six letters of its own for each surname: lines of one length.
    std::string letters(6, 'A');
    // Writes i in base 26 with A as zero, the last letter changing fastest: 1 gives AAAAAB and 27
    // gives AAAABB. The code stays S655 for all of them, since R, N and M already fill its three
    // digits.
    for (int k = 5, v = i; k >= 0; --k, v /= 26) letters[k] = static_cast<char>('A' + v % 26);
    text += "S655 1820 1950 SURNAME" + letters + "\r\n";
    cut = cut || (text.size() == kPiece + 1 && text.substr(kPiece - 1, 2) == "\r\n");
  }
  // Fails if an edit to the lines above moves the line end off the piece boundary, as the test
  // would then no longer cover it.
  ASSERT_TRUE(cut);
  text += "S655 1820 1950 SURNAMEAAAAAB\r\nZ 1\r\nW 05 Mar 1994\r\n";
  TempDir dir;
  dir.Write("large.tt", text);
  auto r = RunProcess({TAFEL_BIN, "check", "large.tt", "--tsv"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out, std::to_string(lines + 1) + "\tduplicate\n" + std::to_string(lines + 2) +
                       "\tcount\n" + std::to_string(lines + 2) + "\tlate-header\n");
}

TEST(TafelCheckCli, TellsAPersonWhatToMendInEachFile) {
  TempDir dir;
  dir.Write("a.tt", kSound);
  dir.Write("b.tt", "N Ann\r\nZ 1\r\nS530 1780 1900 SMITH\r\nA late\r\n");
  auto r = RunProcess({TAFEL_BIN, "check", "a.tt", "b.tt"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  // The sound a.tt gets no line of its own but is still counted among the 2 files.
  EXPECT_EQ(r.out,
            "b.tt:0: date: the W line should give the date the file was written, such as "
            "\"W 05 Mar 1994\"\n"
            "b.tt:4: late-header: header lines belong before the first surname line; move this "
            "line up\n"
            "2 findings in 2 files\n");

  auto sound = RunProcess({TAFEL_BIN, "check", "a.tt"}, dir.path());
  EXPECT_EQ(sound.exit_code, 0);
  EXPECT_EQ(sound.out, "no findings in 1 file\n");
}

TEST(TafelCheckCli, AFileNameShowsItsControlBytesEscaped) {
  TempDir dir;
  // ESC [2J clears the screen of a terminal, so printing the name raw would wipe the output; the
  // expected text has a backslash, an x and two digits instead.
  dir.Write("a\x1b[2J.tt", "N Ann\r\nZ 0\r\n");
  auto r = RunProcess({TAFEL_BIN, "check", "a\x1b[2J.tt"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out,
            "a\\x1b[2J.tt:0: date: the W line should give the date the file was written, such "
            "as \"W 05 Mar 1994\"\n"
            "1 finding in 1 file\n");
}

TEST(TafelCheckCli, AFileThatCannotBeReadIsOneLineOnStandardError) {
  TempDir dir;
  dir.Write("a.tt", kSound);
  std::filesystem::create_directory(dir / "folder.tt");
  // The unreadable files come first, to show that the check goes on to a.tt. Only files that were
  // read are counted, yet the exit code is 1.
  auto r = RunProcess({TAFEL_BIN, "check", "missing.tt", "folder.tt", "a.tt"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "tafel: cannot read missing.tt: No such file or directory\n"
            "tafel: cannot read folder.tt: Is a directory\n");
  EXPECT_EQ(r.out, "no findings in 1 file\n");

  // Larger than a reader takes in; sparse, so the test writes nothing.
  dir.Write("huge.tt", "");
  // One byte over 1 GiB, 1073741825 bytes in all.
  std::filesystem::resize_file(dir / "huge.tt", (std::uintmax_t{1} << 30) + 1);
  auto huge = RunProcess({TAFEL_BIN, "check", "huge.tt"}, dir.path());
  EXPECT_EQ(huge.exit_code, 1);
  EXPECT_EQ(huge.err, "tafel: cannot read huge.tt: File too large\n");
}

TEST(TafelCheckCli, RefusesWrongUse) {
  struct Case {
    std::vector<std::string> args;
    std::string err_start;
  } cases[] = {
      {{"check"}, "tafel: check needs a Tiny Tafel file\nusage:"},
      {{"check", "a.tt", "b.tt", "--tsv"}, "tafel: --tsv checks one file at a time\nusage:"},
      {{"check", "-x", "a.tt"}, "tafel: unexpected argument '-x'\nusage:"},
      {{"timeline"}, "tafel: timeline needs a Tiny Tafel file\nusage:"},
      {{"timeline", "a.tt", "-o"}, "tafel: -o needs a file name\nusage:"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {TAFEL_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // No directory or files are set up, because the arguments must be refused before a file
    // matters.
    auto r = RunProcess(argv);
    EXPECT_EQ(r.exit_code, 2) << c.args[0];
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
  }
}

TEST(TafelTimelineCli, WritesThePictureOfATafel) {
  TempDir dir;
  dir.Write("a.tt", kSound);
  auto r = RunProcess({TAFEL_BIN, "timeline", "A.TT", "-o", "out.svg"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string svg = dir.Read("out.svg");
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ")) << svg;
  EXPECT_NE(svg.find("<title>Ann Example</title>"), std::string::npos);
  // These are the years of the MILLER line in kSound.
  EXPECT_NE(svg.find("data-first=\"1790\" data-last=\"1880\""), std::string::npos);

  auto missing = RunProcess({TAFEL_BIN, "timeline", "none.tt", "-o", "out2.svg"}, dir.path());
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "tafel: cannot read none.tt: No such file or directory\n");
  // A failed read must not leave an empty or partial picture behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out2.svg"));
}

}  // namespace
}  // namespace kinfold
