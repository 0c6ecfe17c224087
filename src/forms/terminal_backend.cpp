// The one file of the program that calls ncurses.
#include "forms/terminal_backend.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "forms/key_decoder.h"
#include "forms/palette.h"
#include "host/cp437.h"

namespace kinfold {
namespace {

volatile sig_atomic_t g_curses_active = 0;

void RestoreTerminal() {
  if (g_curses_active) {
    g_curses_active = 0;
    // Leaves the mouse mode and the alternate screen and puts back the
    // terminal modes saved at start.
    endwin();
  }
}

void OnFatalSignal(int sig) {
  RestoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Every signal whose default action ends the program (SIGKILL and SIGSTOP
// cannot be caught), the real-time ones besides.
constexpr int kFatalSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The signals of a fault in the program itself: ignoring them does not keep
// the system from ending it.
bool IsFault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP ||
         sig == SIGSYS || sig == SIGABRT;
}

void RestoreOnSignal(int sig) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  // A signal ignored when the program starts (SIGHUP under nohup, the
  // program's own SIGPIPE) stays ignored.
  if (old.sa_handler == SIG_IGN && !IsFault(sig)) return;
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// Whether standard input has ended or failed for good. A wait for a key that
// comes back empty is a signal's interruption when nothing can be read;
// when poll says there is something and a read gets no byte, the input is at
// its end (/dev/null, a closed pipe) or its terminal has gone (EIO).
bool InputEnded() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&p, 1, 0);
  if (ready < 0) return errno != EINTR && errno != EAGAIN;
  if (ready == 0) return false;
  if (p.revents & POLLNVAL) return true;
  unsigned char byte = 0;
  const ssize_t n = read(STDIN_FILENO, &byte, 1);
  if (n == 1) {
    // A key that came in meanwhile goes back for the next read.
    ungetch(byte);
    return false;
  }
  return n == 0 || (errno != EINTR && errno != EAGAIN);
}

// The PC's colour numbers in curses' order: blue and red, cyan and brown swap.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How long the end of the program waits for the release of a button whose
// press it acted on.
constexpr int kReleaseWaitMs = 300;

}  // namespace

struct TerminalBackend::State {
  Screen last;
  // The grid and change count of the screen `last` was taken of: the rows
  // of that grid marked no later are known to be on the terminal.
  uint64_t last_grid = 0;
  uint64_t last_count = 0;
  bool full = true;
  bool small = false;
  ColorDepth depth = ColorDepth::kNone;
  bool input_ended = false;
  int rows = 0;
  int cols = 0;
  // Keys are read as the bytes the terminal sends and decoded here, not by
  // curses, so every terminal's sequences are known whatever TERM says.
  KeyDecoder decoder;
  std::deque<Event> decoded;

  // The colour pair and the attributes of a look.
  void Curses(const Look& look, short& pair, attr_t& attr) const {
    pair = 0;
    if (depth == ColorDepth::kSixteen) pair = static_cast<short>(1 + look.fg * 16 + look.bg);
    if (depth == ColorDepth::kEight) pair = static_cast<short>(look.fg * 8 + look.bg);
    attr = A_NORMAL;
    if (look.attributes & attributes::kBold) attr |= A_BOLD;
    if (look.attributes & attributes::kReverse) attr |= A_REVERSE;
    if (look.attributes & attributes::kUnderline) attr |= A_UNDERLINE;
    if (look.attributes & attributes::kDim) attr |= A_DIM;
  }
};

TerminalBackend::TerminalBackend() : state_(std::make_unique<State>()) {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    // The glyphs of code page 437 need UTF-8 output.
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  for (int sig : kFatalSignals) RestoreOnSignal(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) RestoreOnSignal(sig);
  std::atexit(RestoreTerminal);
  initscr();
  g_curses_active = 1;
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED |
                BUTTON4_PRESSED | BUTTON5_PRESSED,
            nullptr);
  mouseinterval(0);
  State& s = *state_;
  // NO_COLOR of any value, and a terminal without colours, draw with
  // attributes alone.
  bool no_color = std::getenv("NO_COLOR") != nullptr;
  if (!no_color && has_colors()) start_color();
  s.depth = ChooseColorDepth(no_color, has_colors(), COLORS, COLOR_PAIRS);
  if (s.depth == ColorDepth::kSixteen) {
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 16; ++bg) {
        short f = static_cast<short>(kCursesColor[fg & 7] + (fg & 8));
        short b = static_cast<short>(kCursesColor[bg & 7] + (bg & 8));
        init_pair(static_cast<short>(1 + fg * 16 + bg), f, b);
      }
    }
  } else if (s.depth == ColorDepth::kEight) {
    for (int fg = 0; fg < 8; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        if (fg * 8 + bg == 0) continue;  // pair 0 is the terminal's own
        init_pair(static_cast<short>(fg * 8 + bg), kCursesColor[fg], kCursesColor[bg]);
      }
    }
  }
  getmaxyx(stdscr, state_->rows, state_->cols);
}

TerminalBackend::~TerminalBackend() {
  // A click that ended the program (the control box) leaves its release on
  // the way: once the terminal is restored it would reach the shell as text.
  // It is read here, for a short while at most.
  State& s = *state_;
  if (s.decoder.button_held() && g_curses_active) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReleaseWaitMs);
    while (s.decoder.button_held()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      timeout(static_cast<int>(left.count()));
      const int c = getch();
      if (c == ERR) break;
      if (c < 0 || c > 0xFF) continue;
      const char byte = static_cast<char>(c);
      (void)s.decoder.Feed(std::string_view(&byte, 1), std::chrono::steady_clock::now());
    }
  }
  RestoreTerminal();
}

bool TerminalBackend::input_ended() const { return state_->input_ended; }

int TerminalBackend::rows() const { return state_->rows; }

int TerminalBackend::cols() const { return state_->cols; }

void TerminalBackend::Present(const Screen& screen) {
  State& s = *state_;
  getmaxyx(stdscr, s.rows, s.cols);
  bool small = s.rows < kScreenRows || s.cols < kScreenCols;
  if (small) {
    if (!s.small) {
      erase();
      const char* msg = "Please make the terminal at least 80 columns by 25 rows.";
      mvaddnstr(0, 0, msg, s.cols);
      curs_set(0);
      refresh();
    }
    s.small = true;
    s.full = true;
    s.last = screen;
    return;
  }
  if (s.small) {
    s.small = false;
    s.full = true;
  }
  auto put = [&](int r, int c, const Cell& cell) {
    wchar_t wide[2] = {static_cast<wchar_t>(cell.ch == 0 ? U' ' : Cp437ToUnicode(cell.ch)), 0};
    short pair = 0;
    attr_t attr = A_NORMAL;
    s.Curses(LookOf(s.depth, cell.fg, cell.bg), pair, attr);
    cchar_t cc;
    setcchar(&cc, wide, attr, pair, nullptr);
    mvadd_wch(r, c, &cc);
  };
  if (s.full) {
    erase();
    // The desktop around the screen on a larger terminal.
    Cell desk{screen.desktop_fill, static_cast<unsigned char>(screen.desktop_fg),
              static_cast<unsigned char>(screen.desktop_bg)};
    for (int r = 0; r < s.rows; ++r) {
      for (int c = 0; c < s.cols; ++c) {
        if (r >= screen.rows() || c >= screen.cols()) put(r, c, desk);
      }
    }
  }
  // A screen of another size than the one last shown is drawn whole.
  const bool whole = s.full || s.last.rows() != screen.rows() || s.last.cols() != screen.cols();
  const int rows = std::min(screen.rows(), s.rows);
  const int cols = std::min(screen.cols(), s.cols);
  const bool marked = !whole && screen.grid() == s.last_grid;
  for (int r = 0; r < rows; ++r) {
    if (marked && screen.row_mark(r) <= s.last_count) continue;
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = screen.at(r, c);
      if (whole || !(cell == s.last.at(r, c))) put(r, c, cell);
    }
  }
  s.full = false;
  if (marked) {
    s.last.TakeRowsChangedSince(screen, s.last_count);
  } else {
    s.last = screen;
  }
  s.last_grid = screen.grid();
  s.last_count = screen.change_count();
  if (screen.cursor_visible) {
    curs_set(1);
    move(screen.cursor_row, screen.cursor_col);
  } else {
    curs_set(0);
  }
  refresh();
}

std::optional<Event> TerminalBackend::WaitEvent(bool) { return NextEvent(true); }

std::optional<Event> TerminalBackend::PollEvent() { return NextEvent(false); }

std::optional<Event> TerminalBackend::NextEvent(bool wait) {
  State& s = *state_;
  if (s.input_ended) return std::nullopt;
  for (;;) {
    while (!s.decoded.empty()) {
      Event e = std::move(s.decoded.front());
      s.decoded.pop_front();
      // A terminal too small takes no input until it grows.
      if (s.small) continue;
      if (e.kind == EventKind::kMouse &&
          (e.mouse.row >= s.last.rows() || e.mouse.col >= s.last.cols())) {
        continue;
      }
      return e;
    }
    // While the decoder holds the start of a sequence, wait no longer than
    // the pause that decides it.
    int wait_ms = wait ? -1 : 0;
    if (s.decoder.HasPending()) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(s.decoder.Deadline() -
                                                               std::chrono::steady_clock::now());
      wait_ms = std::max(0, static_cast<int>(left.count()));
      if (!wait) wait_ms = 0;
    }
    timeout(wait_ms);
    int c = getch();
    auto now = std::chrono::steady_clock::now();
    if (c == ERR) {
      std::vector<Event> decided = s.decoder.Flush(now);
      s.decoded.insert(s.decoded.end(), decided.begin(), decided.end());
      if (decided.empty() && !wait) return std::nullopt;
      // A wait without a deadline came back empty. When the input has ended
      // no key will ever come: every event loop returns.
      if (decided.empty() && wait_ms < 0 && InputEnded()) {
        s.input_ended = true;
        return std::nullopt;
      }
      continue;
    }
    if (c == KEY_RESIZE) {
      getmaxyx(stdscr, s.rows, s.cols);
      s.full = true;
      Event e;
      e.kind = EventKind::kResize;
      e.width = s.cols;
      e.height = s.rows;
      // Redraw at the new size (or show the request for more room).
      Present(s.last);
      return e;
    }
    if (c < 0 || c > 0xFF) continue;
    char byte = static_cast<char>(c);
    std::vector<Event> decoded = s.decoder.Feed(std::string_view(&byte, 1), now);
    s.decoded.insert(s.decoded.end(), decoded.begin(), decoded.end());
    if (s.decoder.TakeRefused() > 0) beep();  // code page 437 has no such character
  }
}

}  // namespace kinfold

// The terminal database's own interface, last: it defines every capability's
// name (cursor_visible, lines, ...) as a macro.
#include <term.h>

namespace kinfold {

std::optional<std::string> TerminalBackend::Unusable() {
  if (!isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO)) {
    return "needs a terminal, and neither standard input nor standard output is one";
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set: it names the type of the terminal";
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    return status < 0 ? "no terminal descriptions are installed"
                      : "the terminal type that TERM names is not known";
  }
  const char* cup = tigetstr("cup");
  const bool moves = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!moves) return "the terminal type that TERM names cannot move the cursor";
  return std::nullopt;
}

}  // namespace kinfold
