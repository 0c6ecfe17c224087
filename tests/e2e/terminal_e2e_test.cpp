// The real kinfold and its terminal: every signal that ends it puts the
// terminal back, it ends when its input ends or its terminal goes away, and
// it refuses at once to start where it cannot run.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/tmux_driver.h"

namespace kinfold::testing {
namespace {

constexpr char kInputEnded[] = "kinfold: the terminal's input has ended\n";

// A shell that runs `command` (kinfold started as "$K", its process id in the
// file "pid") and writes, once it has ended, the exit status and the
// terminal's echo and canonical modes to the file "ended".
std::vector<std::string> Shell(const std::string& command) {
  return {"sh", "-c",
          "ulimit -c 0; K='" + std::string(KINFOLD_BIN) + "'; " + command +
              "; s=$?; m=$(stty -a | tr ' ' '\\n' | grep -x -e echo -e icanon | tr '\\n' ' ');"
              " echo \"ended $s $m\" > ended.tmp && mv ended.tmp ended;"
              // The pane stays until the test has read its modes and ends it.
              " sleep 60"};
}

constexpr char kRunKinfold[] = "sh -c 'echo $$ > pid; exec \"$0\"' \"$K\"";

// Waits up to 15 s: a sanitized build on a loaded machine can take seconds to
// start and end.
std::string WaitAndRead(const TempDir& dir, const std::string& name) {
  for (int i = 0; i < 750 && !std::filesystem::exists(dir / name); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return dir.Read(name);
}

int Pid(const TempDir& dir) {
  int pid = 0;
  std::ifstream(dir / "pid") >> pid;
  return pid;
}

// The alternate screen and the three mouse reporting modes, "0 000" when all
// are off.
std::string ScreenModes(const TmuxSession& s) {
  return s.PaneFormat(
      "#{alternate_on} #{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}");
}

std::string SignalName(int sig) {
  if (sig == SIGRTMIN) return "RTMIN";
  if (sig == SIGRTMAX) return "RTMAX";
  return sigabbrev_np(sig);
}

class KinfoldTerminalOnSignal : public ::testing::TestWithParam<int> {};

TEST_P(KinfoldTerminalOnSignal, IsPutBackWhenTheSignalEndsTheProgram) {
  const int sig = GetParam();
  TempDir dir;
  TmuxSession s(Shell(kRunKinfold), {.working_dir = dir.path(), .env = {}});
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Default Data Set:")) << s.Capture();
  // Raw, in the alternate screen, reporting the mouse.
  const std::string running = ScreenModes(s);
  EXPECT_TRUE(running.starts_with("1 ") && running != "1 000") << running;
  ASSERT_GT(Pid(dir), 0);
  kill(Pid(dir), sig);
  EXPECT_EQ(WaitAndRead(dir, "ended"), "ended " + std::to_string(128 + sig) + " icanon echo \n")
      << s.Capture();
  EXPECT_EQ(ScreenModes(s), "0 000");
}

INSTANTIATE_TEST_SUITE_P(Signals, KinfoldTerminalOnSignal,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                           SIGXFSZ, SIGIO, SIGPWR, SIGSYS, SIGTRAP, SIGTERM, SIGHUP,
                                           SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGRTMIN, SIGRTMAX),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return SignalName(param.param);
                         });

// SIGPIPE does not end the program, so that a printer that goes away is only
// a message.
TEST(KinfoldSigpipe, IsIgnoredAndTheProgramGoesOn) {
  TempDir dir;
  TmuxSession s(Shell(kRunKinfold), {.working_dir = dir.path(), .env = {}});
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Default Data Set:")) << s.Capture();
  ASSERT_GT(Pid(dir), 0);
  kill(Pid(dir), SIGPIPE);
  s.SendKeys({"M-f"});
  ASSERT_TRUE(s.WaitFor("Ctrl+X")) << s.Capture();
  s.SendKeys({"Escape", "C-x"});
  EXPECT_EQ(WaitAndRead(dir, "ended"), "ended 0 icanon echo \n") << s.Capture();
}

// Input that ends is a hang-up: the terminal is put back and the program
// says why it ends.
TEST(KinfoldInput, WhenItEndsTheProgramEndsWithOneLine) {
  for (const char* command : {"\"$K\" </dev/null 2>err", "true | \"$K\" 2>err"}) {
    TempDir dir;
    TmuxSession s(Shell(command), {.working_dir = dir.path(), .env = {}});
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(WaitAndRead(dir, "ended"), "ended 1 icanon echo \n") << command << s.Capture();
    EXPECT_EQ(dir.Read("err"), kInputEnded) << command;
    EXPECT_EQ(ScreenModes(s), "0 000") << command;
  }
}

// The shell ignores SIGHUP, so the program learns that its terminal has gone
// only from reading it.
TEST(KinfoldInput, WhenTheTerminalGoesAwayTheProgramEnds) {
  TempDir dir;
  {
    TmuxSession s(
        {"sh", "-c", "trap '' HUP; '" + std::string(KINFOLD_BIN) + "' 2>err; echo $? > status"},
        {.working_dir = dir.path(), .env = {}});
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.WaitFor("Default Data Set:")) << s.Capture();
  }  // the tmux server goes, and the terminal with it
  EXPECT_EQ(WaitAndRead(dir, "status"), "1\n");
  EXPECT_EQ(dir.Read("err"), kInputEnded);
}

TEST(KinfoldStart, WithoutATerminalSaysSoAtOnce) {
  TempDir dir;
  ProcessResult r = RunProcess({KINFOLD_BIN}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "kinfold: needs a terminal, and neither standard input nor standard output is one\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(KinfoldStart, WithoutAUsableTerminalTypeSaysSoInItsOwnWords) {
  struct Case {
    std::vector<std::string> env;  // the command that sets TERM
    std::string err;
  } cases[] = {
      {{"env", "-u", "TERM"}, "kinfold: TERM is not set: it names the type of the terminal\n"},
      {{"env", "TERM=no-such-terminal"},
       "kinfold: the terminal type that TERM names is not known\n"},
      {{"env", "TERM=dumb"}, "kinfold: the terminal type that TERM names cannot move the cursor\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> argv = c.env;
    for (const std::string& part : Shell("\"$K\" 2>err")) argv.push_back(part);
    TmuxSession s(argv, {.working_dir = dir.path(), .env = {}});
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(WaitAndRead(dir, "ended"), "ended 1 icanon echo \n") << c.env.back() << s.Capture();
    EXPECT_EQ(dir.Read("err"), c.err) << c.env.back();
  }
}

}  // namespace
}  // namespace kinfold::testing
