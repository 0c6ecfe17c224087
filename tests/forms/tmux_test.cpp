// The demo form on a real terminal, through tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux_driver.h"

namespace kinfold::testing {
namespace {

// Each test has a demo and a directory of its own. Start is no SetUp, because the tests choose the
// environment the demo runs in, so each test calls it before it uses s().
class DemoInTmux : public ::testing::Test {
 protected:
  void Start(std::vector<std::pair<std::string, std::string>> env = {}) {
    session_ = std::make_unique<TmuxSession>(
        std::vector<std::string>{KINFOLD_FORMS_DEMO, "--pid-file", dir_ / "pid"},
        TmuxSession::Options{.working_dir = dir_.path(), .env = std::move(env)});
    ASSERT_TRUE(session_->ok());
    // The title shows that the form is drawn. Keys sent before that could reach a program that
    // does not read them yet.
    ASSERT_TRUE(session_->WaitFor("Forms Demo")) << session_->Capture();
  }
  TmuxSession& s() { return *session_; }

  // Members are destroyed in reverse order, so the session ends before the directory it works in.
  TempDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(DemoInTmux, DrawsTheFormWithBoxLinesAndGlyphs) {
  Start();
  std::vector<std::string> lines = s().CaptureLines();
  ASSERT_GE(lines.size(), 25u);
  EXPECT_NE(lines[0].find("[■]"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("File  Edit"), std::string::npos) << lines[1];
  EXPECT_NE(lines[24].find("└────"), std::string::npos) << lines[24];
  EXPECT_NE(s().Capture().find("check √, «½»"), std::string::npos) << s().Capture();
}

TEST_F(DemoInTmux, TypedKeysReachTheFocusedTextBox) {
  Start();
  s().SendText("Ann#é");  // "#" is dropped by the form's KeyPress handler
  EXPECT_TRUE(s().WaitFor("Name: Anné")) << s().Capture();
  s().SendKeys({"BSpace"});
  // The blank after "Ann" matters: the screen already shows "Name: Anné", and only this text tells
  // that the é, two bytes in UTF-8, went with one BackSpace.
  EXPECT_TRUE(s().WaitFor("Name: Ann ")) << s().Capture();
}

TEST_F(DemoInTmux, HomeAndEndWorkInEveryFormAndUnknownSequencesTypeNothing) {
  Start();
  s().SendText("Ann");
  ASSERT_TRUE(s().WaitFor("Name: Ann")) << s().Capture();
  // The VT220 form (screen, tmux, the Linux console), then xterm's and
  // rxvt's, then sequences no terminal here means, which must leave no "~".
  s().SendBytes("\x1b[1~");
  // Each digit marks where the cursor stood: Home and 1 give 1Ann, End and 2 give 1Ann2, then
  // 31Ann2 and 31Ann24. The 5 follows the unknown sequences and lands at the end only if they
  // neither moved the cursor nor typed anything.
  s().SendText("1");
  s().SendBytes("\x1b[4~");
  s().SendText("2");
  s().SendBytes("\x1b[H");
  s().SendText("3");
  s().SendBytes("\x1b[8~");
  s().SendText("4");
  s().SendBytes("\x1b[99~\x1b[1;5Y\x1b[?1;2c");
  s().SendText("5");
  EXPECT_TRUE(s().WaitFor("Name: 31Ann245")) << s().Capture();
}

// The parameters of every SGR sequence (ESC [ ... m) in `text`.
std::vector<int> SgrParameters(const std::string& text) {
  std::vector<int> out;
  for (size_t at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[", at + 2)) {
    // A sequence that ends in another letter than "m", or holds another byte such as "?", is no
    // SGR sequence and is passed over.
    size_t end = text.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || text[end] != 'm') continue;
    std::string params = text.substr(at + 2, end - at - 2);
    // For "1;34" the first round takes 1 and goes on at 2, the second finds no further semicolon,
    // takes 34 up to the end and leaves p past it. Empty parameters give nothing, which also keeps
    // stoi from an empty string.
    for (size_t p = 0; p <= params.size();) {
      size_t semi = std::min(params.find(';', p), params.size());
      if (semi > p) out.push_back(std::stoi(params.substr(p, semi - p)));
      p = semi + 1;
    }
  }
  return out;
}

// 38 and 48 begin an extended colour, and the ranges from 90 and from 100 are the bright ones. 39
// and 49 are left out: they go back to the default colour, which a screen without colours may do
// too.
bool IsColour(int sgr) {
  return (sgr >= 30 && sgr <= 38) || (sgr >= 40 && sgr <= 48) || (sgr >= 90 && sgr <= 97) ||
         (sgr >= 100 && sgr <= 107);
}

TEST_F(DemoInTmux, NoColorDrawsWithAttributesAlone) {
  for (const char* value : {"1", ""}) {
    Start({{"NO_COLOR", value}});
    std::vector<int> sgr = SgrParameters(s().CaptureWithAttributes());
    EXPECT_EQ(std::count_if(sgr.begin(), sgr.end(), IsColour), 0) << "NO_COLOR=" << value;
    EXPECT_NE(std::find(sgr.begin(), sgr.end(), 7), sgr.end()) << "reverse, NO_COLOR=" << value;
    EXPECT_NE(std::find(sgr.begin(), sgr.end(), 4), sgr.end()) << "underline, NO_COLOR=" << value;
    // Start builds the new session before it drops the old one, so without this two demos would
    // share the directory and the pid file for a while.
    session_.reset();
  }
  // The counter-check: if the capture lost its colours, the zero counts above would prove nothing.
  Start();
  std::vector<int> sgr = SgrParameters(s().CaptureWithAttributes());
  EXPECT_GT(std::count_if(sgr.begin(), sgr.end(), IsColour), 0) << "colours without NO_COLOR";
}

TEST_F(DemoInTmux, AnEightColourTerminalGetsTheEightAndBoldForTheBrightOnes) {
  Start({{"TERM", "xterm"}});
  std::vector<int> sgr = SgrParameters(s().CaptureWithAttributes());
  // These are the parameters beyond the plain eight: the extended colours and the bright ranges.
  // None may occur, so the bright colours can show only through bold, parameter 1.
  auto bright = [](int p) { return p == 38 || p == 48 || p >= 90; };
  EXPECT_GT(std::count_if(sgr.begin(), sgr.end(), IsColour), 0);
  EXPECT_EQ(std::count_if(sgr.begin(), sgr.end(), bright), 0);
  EXPECT_NE(std::find(sgr.begin(), sgr.end(), 1), sgr.end()) << "bold for the bright colours";
}

TEST_F(DemoInTmux, AltLetterPressesTheButtonAndEscAnswersCancel) {
  Start();
  s().SendKeys({"M-m"});
  ASSERT_TRUE(s().WaitFor("Do you like")) << s().Capture();
  EXPECT_TRUE(s().WaitFor("the forms?"));
  s().SendKeys({"Escape"});
  EXPECT_TRUE(s().WaitFor("Answer 2")) << s().Capture();
}

TEST_F(DemoInTmux, MenusOpenWithAltAndShortcutsWork) {
  Start();
  s().SendKeys({"M-f"});
  ASSERT_TRUE(s().WaitFor("Ctrl+O")) << s().Capture();
  s().SendKeys({"m"});  // opens the submenu, which reports its opening
  EXPECT_TRUE(s().WaitFor("More opened")) << s().Capture();
  s().SendKeys({"Escape", "Escape"});
  // The menu must be gone before the shortcut is sent, so that Ctrl+O is tried on the form itself
  // and not inside an open menu.
  EXPECT_TRUE(s().WaitGone("Ctrl+O"));
  s().SendKeys({"C-o"});
  EXPECT_TRUE(s().WaitFor("Open chosen")) << s().Capture();
}

TEST_F(DemoInTmux, MouseClickSelectsAListItem) {
  Start();
  // List1 is at interior row 9, column 1: screen row 11, column 2.
  s().Click(13, 4);
  EXPECT_TRUE(s().WaitFor("Selected Item 0003")) << s().Capture();
  s().SendKeys({"Down"});
  EXPECT_TRUE(s().WaitFor("KeyUp 40 0 at Item 0004")) << s().Capture();
  // The two clicks go out with no wait between them, so that they can count as one double click.
  s().Click(15, 4);
  s().Click(15, 4);
  EXPECT_TRUE(s().WaitFor("Double-clicked Item 0005")) << s().Capture();
}

TEST_F(DemoInTmux, ASmallTerminalAsksForRoomAndTheFormComesBack) {
  Start();
  // One column and one row too few. 80 by 25 further down is exactly the least size, so the limit
  // itself must be accepted.
  s().Resize(79, 24);
  EXPECT_TRUE(s().WaitFor("at least 80 columns by 25 rows")) << s().Capture();
  s().SendText("x");  // ignored while too small
  s().Resize(80, 25);
  EXPECT_TRUE(s().WaitFor("Forms Demo")) << s().Capture();
  EXPECT_FALSE(s().Capture().find("Name: x") != std::string::npos);
}

class DemoSignals : public ::testing::TestWithParam<int> {};

TEST_P(DemoSignals, TheTerminalIsRestoredWhenTheProgramIsKilled) {
  int sig = GetParam();
  TempDir dir;
  // A shell around the program notes how it ended and the terminal's modes
  // afterwards.
  std::string script =
      std::string("'") + KINFOLD_FORMS_DEMO +
      "' --pid-file pid; echo $? > status.tmp; stty -a > stty; mv status.tmp status";
  TmuxSession s({"sh", "-c", script}, TmuxSession::Options{.working_dir = dir.path(), .env = {}});
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Forms Demo")) << s.Capture();
  int pid = 0;
  // The signal has to go to the demo and not to the shell around it, so its number comes from the
  // file the demo writes.
  std::ifstream(dir / "pid") >> pid;
  ASSERT_GT(pid, 0);
  kill(pid, sig);
  ASSERT_TRUE(s.WaitGone("Forms Demo")) << s.Capture();
  // Waits up to 250 * 20 ms = 5 seconds. The shell renames status.tmp to status as its last step,
  // so once status exists both it and stty are complete.
  for (int i = 0; i < 250 && !std::ifstream(dir / "status"); ++i) usleep(20000);
  // A shell reports a program ended by a signal as 128 plus the signal, 143 for SIGTERM. The demo
  // must therefore still end as killed after it has restored the terminal.
  EXPECT_EQ(dir.Read("status"), std::to_string(128 + sig) + "\n");
  // Every mode gets a blank on both sides, so that " echo " matches neither "-echo", which means
  // off, nor "echoe".
  std::string modes = " " + dir.Read("stty");
  for (char& c : modes) {
    if (c == '\n' || c == ';') c = ' ';
  }
  EXPECT_NE(modes.find(" icanon "), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  EXPECT_NE(modes.find(" isig "), std::string::npos) << modes;
}

INSTANTIATE_TEST_SUITE_P(Signals, DemoSignals, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGSEGV),
                         [](const ::testing::TestParamInfo<int>& param) {
                           // Names each case after its signal, TERM or HUP for example, instead of
                           // its index.
                           return std::string(sigabbrev_np(param.param));
                         });

}  // namespace
}  // namespace kinfold::testing
