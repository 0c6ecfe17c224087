// The kinfold program on a real terminal, through tmux: a Tiny Tafel typed
// in by hand with the keyboard and the mouse, then saved.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_driver.h"

namespace kinfold::testing {
namespace {

std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class EditingInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<TmuxSession>(
        std::vector<std::string>{KINFOLD_BIN},
        TmuxSession::Options{.working_dir = dir_.path(),
                             .env = {{"SOURCE_DATE_EPOCH", "762868800"}}});
    ASSERT_TRUE(session_->ok());
    ASSERT_TRUE(session_->WaitFor("Default Data Set:")) << session_->Capture();
  }
  TmuxSession& s() { return *session_; }
  // Waits for `text` and fails the test with the screen when it never shows.
  void Expect(std::string_view text) {
    ASSERT_TRUE(s().WaitFor(text)) << text << "\n" << s().Capture();
  }
  void ExpectGone(std::string_view text) {
    ASSERT_TRUE(s().WaitGone(text)) << text << "\n" << s().Capture();
  }
  void DoubleClick(int row, int col) {
    s().Click(row, col);
    s().Click(row, col);
  }

  TempDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(EditingInTmux, TypedLinesAndHeaderSlotsAreSavedExactly) {
  // Two surname lines with the keyboard alone: Insert on the surname list,
  // then Enter through every field and on E&xit.
  s().SendKeys({"Tab", "IC"});
  Expect("Soundex: _000");
  s().SendText("Smith");
  Expect("Soundex: S530");
  s().SendKeys({"Enter"});
  s().SendText("1820Kent");  // the year moves on to the place by itself
  s().SendKeys({"Enter", "Right", "Enter"});
  s().SendText("1950");
  s().SendKeys({"Enter", "Enter", "Enter"});
  Expect("S530 1820.1950 Smith\\Kent");
  ExpectGone("Surname Entry");

  s().SendKeys({"IC"});
  Expect("Surname Entry");
  s().SendText("Lee");
  for (int i = 0; i < 8; ++i) s().SendKeys({"Enter"});
  Expect("L000           Lee");
  ExpectGone("Surname Entry");

  // The Smith line, second in sorted order, edited with the mouse: a
  // double-click on it, a click in the latest place, a click on E&xit.
  DoubleClick(14, 5);
  Expect("Surname Entry");
  Expect("Kent");
  s().Click(14, 20);
  s().SendText("York");
  Expect("Birth Place: York");
  s().Click(5, 70);
  Expect("S530 1820.1950 Smith\\Kent/York");
  ExpectGone("Surname Entry");

  // The name and address dialogs, from the header list.
  s().Click(3, 5);
  s().SendKeys({"Enter"});
  Expect("Submitters Name");
  s().SendText("Jane Doe");
  s().SendKeys({"Enter"});
  Expect("N Jane Doe");
  ExpectGone("Submitters Name");
  s().Click(4, 5);
  s().SendKeys({"Enter"});
  Expect("Submitters Address");
  s().SendText("1 Main St");
  s().SendKeys({"Enter"});
  s().SendText("Springfield");
  s().SendKeys({"M-x"});
  Expect("A Springfield");
  ExpectGone("Submitters Address");

  s().SendKeys({"C-s"});
  Expect("SAVE FILE");
  s().SendText("MY.TT");
  s().SendKeys({"Enter"});
  Expect("Kinfold - MY.TT");

  EXPECT_EQ(FileLines(dir_.Read("MY.TT")),
            (std::vector<std::string>{"N Jane Doe", "A 1 Main St", "A Springfield",
                                      "Z 2 Kinfold Generator and Editor", "L000           Lee",
                                      "S530 1820.1950 Smith\\Kent/York", "W 05 Mar 1994"}));
}

// A surname dialog left open stays on its line while the Timeline selects
// another one in the main window; its E&xit stores into its own line, and
// the line the Timeline chose is left as it was.
TEST(DialogInTmux, ExitStoresIntoTheLineTheDialogWasOpenedOn) {
  TempDir dir;
  dir.Write("FOUR.TT",
            "N Ann Example\r\nZ 4\r\nA352 1800 1850 ADAMS\r\nB260 1810 1860 BAKER\r\n"
            "C636 1820 1870 CARTER\r\nD120 1830 1880 DAVIS\r\n");
  TmuxSession s({KINFOLD_BIN, "FOUR.TT"},
                {.working_dir = dir.path(), .env = {{"SOURCE_DATE_EPOCH", "762868800"}}});
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Kinfold - FOUR.TT")) << s.Capture();
  s.SendKeys({"Tab", "Down", "Enter"});
  ASSERT_TRUE(s.WaitFor("Soundex: A352")) << s.Capture();
  s.SendText("Adamson");
  ASSERT_TRUE(s.WaitFor("Adamson")) << s.Capture();
  s.SendKeys({"F6", "F8"});
  ASSERT_TRUE(s.WaitFor("Timeline - ")) << s.Capture();
  EXPECT_EQ(s.Capture().find("Surname Entry"), std::string::npos) << s.Capture();
  s.SendKeys({"Down", "Enter"});
  ASSERT_TRUE(s.WaitGone("Timeline - ")) << s.Capture();
  s.SendKeys({"F6", "M-x"});
  ASSERT_TRUE(s.WaitGone("Surname Entry")) << s.Capture();
  ASSERT_TRUE(s.WaitFor("A352 1800 1850 Adamson")) << s.Capture();
  const std::string screen = s.Capture();
  for (const char* line : {"B260 1810 1860 BAKER", "C636 1820 1870 CARTER"}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  EXPECT_EQ(screen.find("ADAMS"), std::string::npos) << screen;
}

}  // namespace
}  // namespace kinfold::testing
