// A new user matches the tafel of the sample family with the sample library
// in the real kinfold: from the File menu to the list, the details of a
// match and the saved report, which holds what tafel match prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/tmux_driver.h"

namespace kinfold::testing {
namespace {

const std::vector<std::pair<std::string, std::string>> kFixedDate = {
    {"SOURCE_DATE_EPOCH", "762868800"}};

TEST(MatchEndToEnd, TheSampleTafelMeetsTheSampleLibraryFromTheMenu) {
  const std::string source = std::getenv("KINFOLD_SOURCE_DIR");
  const std::string library = source + "/samples/LIBRARY";
  TempDir dir;
  auto mine = RunProcess(
      {TAFEL_BIN, "generate", "complete", "--dataset", source + "/samples/FAMILY", "-o", "MINE.TT"},
      dir.path(), kFixedDate);
  ASSERT_EQ(mine.exit_code, 0) << mine.err;

  TmuxSession s({KINFOLD_BIN, "MINE.TT"}, {.working_dir = dir.path(), .env = kFixedDate});
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Kinfold - MINE.TT")) << s.Capture();
  s.SendKeys({"M-f"});
  ASSERT_TRUE(s.WaitFor("Match...")) << s.Capture();
  s.SendKeys({"m"});
  ASSERT_TRUE(s.WaitFor("Type the name of another tafel")) << s.Capture();
  s.SendText(library);
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor("9 matches in 4 of 5 tafels read")) << s.Capture();
  EXPECT_TRUE(s.WaitFor("Rosalind Aberna K400 1111 1895 KAUL/KA")) << s.Capture();

  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor("A Port Elwyn, ME 04999")) << s.Capture();
  EXPECT_TRUE(s.WaitFor("Theirs: K400 1700 1850 KAUL\\KAUBIXSCHEISSHIRE, NOOWEI/NOOWEI"))
      << s.Capture();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitGone("A Port Elwyn")) << s.Capture();

  s.SendKeys({"M-s"});
  ASSERT_TRUE(s.WaitFor("SAVE REPORT")) << s.Capture();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitGone("SAVE REPORT")) << s.Capture();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitGone("Matching Tafels")) << s.Capture();
  s.SendKeys({"C-x"});

  auto report = RunProcess({TAFEL_BIN, "match", "MINE.TT", library}, dir.path());
  ASSERT_EQ(report.exit_code, 0) << report.err;
  EXPECT_EQ(dir.Read("MATCHES.TXT"), report.out);
}

}  // namespace
}  // namespace kinfold::testing
