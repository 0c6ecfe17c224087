// Check Tafel and the Timeline window of the kinfold program on a real
// terminal, through tmux, at 80x25 and on a larger terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_driver.h"

namespace kinfold::testing {
namespace {

TEST(CheckAndTimelineInTmux, FindAFaultyLineAndSeeTheYears) {
  for (int width : {80, 110}) {
    TempDir dir;
    dir.Write("ANN.TT",
              "N Ann Example\r\nZ 3\r\nB000 1850*     BROWN\r\n"
              "M460 1790 1880 MILLER\\Kent/Ohio\r\nS530 1780.1900:SMITH\r\nW 05 Mar 1994\r\n");
    TmuxSession s(
        {KINFOLD_BIN, "ANN.TT"},
        TmuxSession::Options{.working_dir = dir.path(), .width = width, .height = 32, .env = {}});
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.WaitFor("Kinfold - ANN.TT")) << s.Capture();

    s.SendKeys({"F8"});
    ASSERT_TRUE(s.WaitFor("Timeline - Ann Example")) << s.Capture();
    ASSERT_TRUE(s.WaitFor("1780")) << s.Capture();
    ASSERT_TRUE(s.WaitFor("1900")) << s.Capture();
    ASSERT_TRUE(s.WaitFor("│MILLER ")) << s.Capture();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitGone("Timeline - Ann Example")) << s.Capture();

    // BROWN's code is wrong: Enter on its finding opens its surname dialog.
    s.SendKeys({"F9"});
    ASSERT_TRUE(s.WaitFor("Check Tafel")) << s.Capture();
    ASSERT_TRUE(s.WaitFor("3  soundex")) << s.Capture();
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitFor("Soundex: B650")) << s.Capture();
    ASSERT_TRUE(s.WaitFor("BROWN")) << s.Capture();
  }
}

}  // namespace
}  // namespace kinfold::testing
