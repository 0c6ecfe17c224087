#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "forms/backend.h"

namespace kinfold {

// The real terminal, through ncursesw. Raw mode, so that Ctrl+C, Ctrl+S,
// Ctrl+Q and Ctrl+Z arrive as keys; the bytes read go through a KeyDecoder,
// which turns them into keys, clicks, double-clicks and the wheel. Colours
// as the terminal can show them (see LookOf): the sixteen, the nearest of
// eight, or attributes alone with NO_COLOR set or on a terminal without
// colours. Only changed cells are sent. The screen is the terminal's size (a
// screen not yet resized to it shows at its top left with the desktop
// around it); a terminal smaller than 80x25 shows one line asking for more
// room and takes no input until it is resized. The
// terminal is restored when the backend goes away, at exit, and on every
// signal that ends the program. When the input ends or fails for good (its
// terminal has gone), WaitEvent answers nothing from then on.
class TerminalBackend : public Backend {
 public:
  // Why the program cannot run here, as one line, or nothing when it can: it
  // needs a terminal on standard input or output, and a TERM that names a
  // known type able to move the cursor. Ask before making the backend, which
  // would otherwise end the program with the library's own message.
  static std::optional<std::string> Unusable();

  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Present(const Screen& screen) override;
  std::optional<Event> WaitEvent(bool nested) override;
  std::optional<Event> PollEvent() override;
  int rows() const override;
  int cols() const override;

  // Whether the input has ended (end of file, or a read error that stays).
  bool input_ended() const;

 private:
  struct State;
  // The next event; without `wait`, nothing when none is there yet.
  std::optional<Event> NextEvent(bool wait);
  std::unique_ptr<State> state_;
};

}  // namespace kinfold
