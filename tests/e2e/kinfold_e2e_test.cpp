// The real kinfold in a terminal: start with a file, save it under a new
// name, the header file, and the work files and terminal after Exit.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"
#include "support/tmux_driver.h"

namespace kinfold::testing {
namespace {

const char kTafel[] =
    "N Ann Example\r\nA 12 Example Street\r\nZ 2 Kinfold Generator and Editor\r\n"
    "M460 1790 1880 MILLER\\Kent/Ohio\r\nS530 1780.1900:SMITH\r\nW 05 Mar 1994\r\n";

// kinfold run by a shell that writes its pid to "kinfold.pid" and, once it
// has ended, its exit status and the terminal's echo and canonical modes to
// the file "ended". Input that reached the shell after kinfold ended (within
// half a second) goes to the file "leftover".
std::vector<std::string> Kinfold(const std::string& args) {
  return {"sh", "-c",
          std::string("sh -c 'echo $$ > kinfold.pid; exec \"") + KINFOLD_BIN + "\" " + args +
              "'; s=$?; m=$(stty -a | tr ' ' '\\n' | grep -x -e echo -e icanon | tr '\\n' ' ');"
              " stty -icanon -echo min 0 time 5; cat > leftover; stty icanon echo;"
              " echo \"ended $s $m\" > ended.tmp && mv ended.tmp ended"};
}

// What the shell wrote after kinfold ended, waiting for it a while.
std::string Ended(const TempDir& dir) {
  for (int i = 0; i < 250 && !std::filesystem::exists(dir / "ended"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return dir.Read("ended");
}

TmuxSession::Options In(const TempDir& dir) {
  return TmuxSession::Options{.working_dir = dir.path(),
                              .env = {{"SOURCE_DATE_EPOCH", "762868800"}}};
}

TEST(KinfoldEndToEnd, OpensSavesUnderANewNameAndExitsCleanly) {
  TempDir dir;
  dir.Write("mytafel.tt", kTafel);
  dir.Write("Tafel.Idx", "work");
  dir.Write("EOL.DAT", "work");
  TmuxSession s(Kinfold("mytafel.tt"), In(dir));
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Kinfold - MYTAFEL.TT")) << s.Capture();
  ASSERT_TRUE(s.WaitFor("S530 1780.1900:SMITH")) << s.Capture();
  std::vector<std::string> rows = s.CaptureLines();
  EXPECT_NE(rows[2].find("Default Data Set: "), std::string::npos) << s.Capture();
  EXPECT_NE(rows[3].find("N Ann Example"), std::string::npos) << s.Capture();

  s.SendKeys({"C-s"});
  ASSERT_TRUE(s.WaitFor("SAVE FILE")) << s.Capture();
  s.SendText("copy.tt");
  s.SendKeys({"Enter"});
  // The name as typed, created as spelled.
  ASSERT_TRUE(s.WaitFor("Kinfold - copy.tt")) << s.Capture();
  EXPECT_EQ(dir.Read("copy.tt"), kTafel);

  s.SendKeys({"C-x"});
  // Ended by Exit, with the terminal back to echo and line editing.
  EXPECT_EQ(Ended(dir), "ended 0 icanon echo \n") << s.Capture();
  EXPECT_FALSE(std::filesystem::exists(dir / "Tafel.Idx"));
  EXPECT_FALSE(std::filesystem::exists(dir / "EOL.DAT"));
  EXPECT_TRUE(std::filesystem::exists(dir / "mytafel.tt"));
}

TEST(KinfoldEndToEnd, AFileOpenedByAPathOfAnotherCaseIsSavedBackAndTypedPathsFindTheirParts) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  dir.Write("sub/x.tt", "N Ann Example\r\nS530 1780.1900:SMITH\r\nW 05 Mar 1994\r\n");
  TmuxSession s(Kinfold("SUB/X.TT"), In(dir));
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Kinfold - SUB/X.TT")) << s.Capture();
  s.SendKeys({"C-s"});
  ASSERT_TRUE(s.WaitFor("SAVE FILE")) << s.Capture();
  ASSERT_TRUE(s.WaitFor("SUB/X.TT")) << s.Capture();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitGone("SAVE FILE")) << s.Capture();
  // The dialog goes before the file is written: the save is waited for.
  const std::string saved =
      "N Ann Example\r\nZ 1 Kinfold Generator and Editor\r\nS530 1780.1900:SMITH\r\n"
      "W 05 Mar 1994\r\n";
  for (int i = 0; i < 150 && dir.Read("sub/x.tt") != saved; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(s.Capture().find("No such file") != std::string::npos) << s.Capture();
  EXPECT_EQ(dir.Read("sub/x.tt"), saved);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename();
    EXPECT_TRUE(name == "sub" || name == "kinfold.pid") << name << " written beside sub";
  }

  s.SendKeys({"C-o"});
  ASSERT_TRUE(s.WaitFor("OPEN FILE")) << s.Capture();
  s.SendText("SUB/*.TT");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor(" x.tt")) << s.Capture();
  s.SendText("../*.TT");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitGone(" x.tt")) << s.Capture();
  EXPECT_EQ(s.Capture().find("/.."), std::string::npos) << s.Capture();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitGone("OPEN FILE")) << s.Capture();
  s.SendKeys({"C-x"});
  EXPECT_EQ(Ended(dir), "ended 0 icanon echo \n") << s.Capture();
}

TEST(KinfoldEndToEnd, SavesAndOpensTheHeaderFile) {
  TempDir dir;
  dir.Write("A.TT", kTafel);
  TmuxSession s(Kinfold("a.tt"), In(dir));
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("N Ann Example")) << s.Capture();
  s.SendKeys({"F10"});
  ASSERT_TRUE(s.WaitStable());
  std::string header = dir.Read("Tafel.Hdr");
  EXPECT_TRUE(header.starts_with("N Ann Example\r\nA 12 Example Street\r\nA \r\n")) << header;

  // A new document, then the header read back into it.
  s.SendKeys({"C-n"});
  ASSERT_TRUE(s.WaitFor("NEW TAFEL")) << s.Capture();
  s.SendKeys({"y"});
  ASSERT_TRUE(s.WaitGone("N Ann Example")) << s.Capture();
  s.SendKeys({"M-f", "h"});
  ASSERT_TRUE(s.WaitFor("F10")) << s.Capture();
  EXPECT_TRUE(s.WaitFor("F4")) << s.Capture();
  s.SendKeys({"o"});
  ASSERT_TRUE(s.WaitFor("N Ann Example")) << s.Capture();
  EXPECT_TRUE(s.WaitFor("A 12 Example Street")) << s.Capture();
  // The header read in changed the new document: Exit asks, and it is not
  // saved.
  s.SendKeys({"C-x"});
  ASSERT_TRUE(s.WaitFor("Save changes?")) << s.Capture();
  s.SendKeys({"n"});
  EXPECT_EQ(Ended(dir), "ended 0 icanon echo \n") << s.Capture();
}

// Changes the document as a user does: the first surname line, MILLER, is
// deleted.
void DeleteMiller(TmuxSession& s) {
  ASSERT_TRUE(s.WaitFor("S530 1780.1900:SMITH")) << s.Capture();
  s.SendKeys({"Tab", "Down", "DC"});
  ASSERT_TRUE(s.WaitGone("M460 1790 1880 MILLER")) << s.Capture();
}

// A click on the control box is Exit: with nothing changed the program ends
// at once, and the release of the button does not reach the shell.
TEST(KinfoldEndToEnd, TheControlBoxEndsTheProgramAndKeepsTheReleaseFromTheShell) {
  TempDir dir;
  dir.Write("mytafel.tt", kTafel);
  TmuxSession s(Kinfold("mytafel.tt"), In(dir));
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("S530 1780.1900:SMITH")) << s.Capture();
  // Press and release as a hand makes them, a moment apart.
  s.SendBytes(std::string("\x1b[M") + char(32) + char(32 + 3) + char(32 + 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  s.SendBytes(std::string("\x1b[M") + char(32 + 3) + char(32 + 3) + char(32 + 1));
  EXPECT_EQ(Ended(dir), "ended 0 icanon echo \n") << s.Capture();
  EXPECT_EQ(dir.Read("leftover"), "");
  EXPECT_EQ(dir.Read("mytafel.tt"), kTafel);
}

// Ctrl+X on a changed document asks; Esc goes back to the document, Yes
// saves it under its name and ends.
TEST(KinfoldEndToEnd, ExitAsksAboutChangesAndYesSavesThem) {
  TempDir dir;
  dir.Write("mytafel.tt", kTafel);
  TmuxSession s(Kinfold("mytafel.tt"), In(dir));
  ASSERT_TRUE(s.ok());
  DeleteMiller(s);
  if (::testing::Test::HasFatalFailure()) return;

  s.SendKeys({"C-x"});
  ASSERT_TRUE(s.WaitFor("Save changes to MYTAFEL.TT?")) << s.Capture();
  EXPECT_TRUE(s.WaitFor("SAVE CHANGES")) << s.Capture();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitGone("Save changes to MYTAFEL.TT?")) << s.Capture();
  EXPECT_FALSE(s.Exited());
  EXPECT_EQ(dir.Read("mytafel.tt"), kTafel);

  s.SendKeys({"C-x"});
  ASSERT_TRUE(s.WaitFor("Save changes to MYTAFEL.TT?")) << s.Capture();
  s.SendKeys({"Enter"});  // Yes, the default
  EXPECT_EQ(Ended(dir), "ended 0 icanon echo \n") << s.Capture();
  EXPECT_EQ(dir.Read("mytafel.tt"),
            "N Ann Example\r\nA 12 Example Street\r\nZ 1 Kinfold Generator and Editor\r\n"
            "S530 1780.1900:SMITH\r\nW 05 Mar 1994\r\n");
}

// The pane grows while a surname dialog is open: the main window fills it,
// the dialog keeps its size in the middle with what was typed, and after the
// pane shrinks back the dialog stores the line.
TEST(KinfoldEndToEnd, APaneResizedUnderAnOpenDialogKeepsItAndItsTyping) {
  TempDir dir;
  dir.Write("mytafel.tt", kTafel);
  TmuxSession s(Kinfold("mytafel.tt"), In(dir));
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("S530 1780.1900:SMITH")) << s.Capture();
  s.SendKeys({"Tab", "Down", "Enter"});  // the surname dialog on MILLER
  ASSERT_TRUE(s.WaitFor("Surname Entry")) << s.Capture();
  s.SendKeys({"End"});
  s.SendText("S");
  ASSERT_TRUE(s.WaitFor("MILLERS")) << s.Capture();

  s.Resize(120, 40);
  ASSERT_TRUE(s.WaitFor("Press the <INSERT> key")) << s.Capture();
  ASSERT_TRUE(s.WaitStable()) << s.Capture();
  std::vector<std::string> rows = s.CaptureLines();
  ASSERT_GE(rows.size(), 40u) << s.Capture();
  // The main window's bottom border on the last row, the hint above it.
  EXPECT_NE(rows[39].find("└────"), std::string::npos) << s.Capture();
  EXPECT_NE(rows[38].find("Press the <INSERT> key"), std::string::npos) << s.Capture();
  // The dialog, 21 rows high, moved down by half of the 15 rows added.
  EXPECT_NE(rows[2 + 7].find("Surname Entry"), std::string::npos) << s.Capture();
  EXPECT_NE(s.Capture().find("MILLERS"), std::string::npos) << s.Capture();

  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitStable()) << s.Capture();
  rows = s.CaptureLines();
  EXPECT_NE(rows[2].find("Surname Entry"), std::string::npos) << s.Capture();
  s.SendKeys({"M-x"});  // Exit stores the line
  ASSERT_TRUE(s.WaitFor("MILLERS\\Kent/Ohio")) << s.Capture();
  s.SendKeys({"C-x"});
  ASSERT_TRUE(s.WaitFor("Save changes to MYTAFEL.TT?")) << s.Capture();
  s.SendKeys({"n"});
  EXPECT_EQ(Ended(dir), "ended 0 icanon echo \n") << s.Capture();
  EXPECT_EQ(dir.Read("mytafel.tt"), kTafel);
}

class KinfoldSignals : public ::testing::TestWithParam<int> {};

// A signal cannot ask: the changed document is not saved, and the terminal
// comes back with echo and line editing.
TEST_P(KinfoldSignals, SaveNothingAndRestoreTheTerminal) {
  TempDir dir;
  dir.Write("mytafel.tt", kTafel);
  TmuxSession s(Kinfold("mytafel.tt"), In(dir));
  ASSERT_TRUE(s.ok());
  DeleteMiller(s);
  if (::testing::Test::HasFatalFailure()) return;
  int pid = 0;
  std::ifstream(dir / "kinfold.pid") >> pid;
  ASSERT_GT(pid, 0);
  kill(pid, GetParam());
  EXPECT_EQ(Ended(dir), "ended " + std::to_string(128 + GetParam()) + " icanon echo \n")
      << s.Capture();
  EXPECT_EQ(dir.Read("mytafel.tt"), kTafel);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ended", "kinfold.pid", "leftover", "mytafel.tt"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, KinfoldSignals, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

}  // namespace
}  // namespace kinfold::testing
