#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinfold::testing {

// A program running in a detached tmux session of its own (its own tmux
// server, so tests may run side by side), at exactly 80x25 unless asked
// otherwise. The server is killed and its socket removed when the object goes
// away, and also when the test process dies on a signal.
//
//   TmuxSession s({"/path/kinfold", "MYTAFEL.TT"}, {.working_dir = dir});
//   ASSERT_TRUE(s.WaitFor("Kinfold"));
//   s.SendKeys({"C-o"});           // tmux key names: C-x, M-f, F4, Up, IC, DC,
//   s.SendText("hello");           // Escape, Enter, Tab, BTab, ...
//   s.Click(5, 10);
//   std::string screen = s.Capture();
class TmuxSession {
 public:
  struct Options {
    std::string working_dir;
    int width = 80;
    int height = 25;
    // Extra environment for the program; LANG=C.UTF-8 and
    // TERM=tmux-256color are always set.
    std::vector<std::pair<std::string, std::string>> env;
  };

  TmuxSession(const std::vector<std::string>& argv, const Options& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Whether the session came up.
  bool ok() const { return ok_; }
  // The server's socket, in a directory of its own under the temporary folder.
  const std::string& socket_path() const { return socket_; }

  void SendKeys(const std::vector<std::string>& keys);
  // Literal text, each character typed.
  void SendText(std::string_view text);
  // Raw bytes to the program, as the terminal would send them.
  void SendBytes(std::string_view bytes);
  // A left click at a screen cell (row and column from 0), as the terminal
  // reports it in X10 mouse encoding: press, then release.
  void Click(int row, int col);
  void Resize(int width, int height);

  // The pane's text, one line per row.
  std::string Capture() const;
  std::vector<std::string> CaptureLines() const;
  // The pane's text with the escape sequences of its colours and
  // attributes.
  std::string CaptureWithAttributes() const;
  // Waits until the pane shows `text`; false after `timeout`.
  bool WaitFor(std::string_view text,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Waits until the pane no longer shows `text`.
  bool WaitGone(std::string_view text,
                std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Waits until the pane has not changed for `quiet`.
  bool WaitStable(std::chrono::milliseconds quiet = std::chrono::milliseconds(200),
                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Whether the program has ended (the pane stays to be read).
  bool Exited() const;
  // A tmux format expanded for the pane, such as "#{alternate_on}".
  std::string PaneFormat(std::string_view format) const;

 private:
  std::string Tmux(const std::vector<std::string>& args) const;
  std::string dir_;
  std::string socket_;
  std::string target_;
  int slot_ = -1;
  bool ok_ = false;
};

}  // namespace kinfold::testing
