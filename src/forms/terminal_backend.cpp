// The one file of the program that calls ncurses.
#include "forms/terminal_backend.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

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

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                            SIGBUS,  SIGFPE, SIGILL, SIGABRT};

// The PC's colour numbers in curses' order: blue and red, cyan and brown swap.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr auto kDoubleClickTime = std::chrono::milliseconds(400);
// How long the end of the program waits for the release of a button whose
// press it acted on.
constexpr int kReleaseWaitMs = 300;

}  // namespace

struct TerminalBackend::State {
  Screen last;
  bool full = true;
  bool small = false;
  bool sixteen = false;
  int rows = 0;
  int cols = 0;
  std::chrono::steady_clock::time_point last_click{};
  int last_click_row = -1;
  int last_click_col = -1;
  // A button press was reported and its release has not come yet.
  bool button_held = false;

  short Pair(int fg, int bg) const {
    if (sixteen) return static_cast<short>(1 + fg * 16 + bg);
    int index = (fg & 7) * 8 + (bg & 7);
    return static_cast<short>(index == 0 ? 0 : index);
  }
};

TerminalBackend::TerminalBackend() : state_(std::make_unique<State>()) {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    // The glyphs of code page 437 need UTF-8 output.
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  for (int sig : kSignals) {
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  std::atexit(RestoreTerminal);
  set_escdelay(25);
  initscr();
  g_curses_active = 1;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED |
                BUTTON4_PRESSED | BUTTON5_PRESSED,
            nullptr);
  mouseinterval(0);
  if (has_colors()) {
    start_color();
    State& s = *state_;
    s.sixteen = COLORS >= 16 && COLOR_PAIRS >= 257;
    if (s.sixteen) {
      for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 16; ++bg) {
          short f = static_cast<short>(kCursesColor[fg & 7] + (fg & 8));
          short b = static_cast<short>(kCursesColor[bg & 7] + (bg & 8));
          init_pair(static_cast<short>(1 + fg * 16 + bg), f, b);
        }
      }
    } else {
      for (int fg = 0; fg < 8; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
          int index = fg * 8 + bg;
          if (index == 0 || index >= COLOR_PAIRS) continue;
          init_pair(static_cast<short>(index), kCursesColor[fg], kCursesColor[bg]);
        }
      }
    }
  }
  getmaxyx(stdscr, state_->rows, state_->cols);
}

TerminalBackend::~TerminalBackend() {
  // A click that ended the program (the control box) leaves its release on
  // the way: once the terminal is restored it would reach the shell as text.
  // It is read here, for a short while at most.
  if (state_->button_held && g_curses_active) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReleaseWaitMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      timeout(static_cast<int>(left.count()));
      wint_t wc = 0;
      const int kind = get_wch(&wc);
      if (kind == ERR) break;
      MEVENT m;
      if (kind == KEY_CODE_YES && wc == KEY_MOUSE && getmouse(&m) == OK &&
          (m.bstate & BUTTON1_RELEASED)) {
        break;
      }
    }
  }
  RestoreTerminal();
}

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
    attr_t attr = A_NORMAL;
    if (!s.sixteen && cell.fg >= 8) attr |= A_BOLD;
    cchar_t cc;
    setcchar(&cc, wide, attr, s.Pair(cell.fg, cell.bg), nullptr);
    mvadd_wch(r, c, &cc);
  };
  if (s.full) {
    erase();
    // The desktop around the screen on a larger terminal.
    Cell desk{screen.desktop_fill, static_cast<unsigned char>(screen.desktop_fg),
              static_cast<unsigned char>(screen.desktop_bg)};
    for (int r = 0; r < s.rows; ++r) {
      for (int c = 0; c < s.cols; ++c) {
        if (r >= kScreenRows || c >= kScreenCols) put(r, c, desk);
      }
    }
  }
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell& cell = screen.at(r, c);
      if (s.full || !(cell == s.last.at(r, c))) put(r, c, cell);
    }
  }
  s.full = false;
  s.last = screen;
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
  for (;;) {
    timeout(wait ? -1 : 0);
    wint_t wc = 0;
    int kind = get_wch(&wc);
    if (kind == ERR) {
      if (!wait) return std::nullopt;
      continue;
    }
    Event e;
    e.kind = EventKind::kKey;
    if (kind == KEY_CODE_YES) {
      if (wc == KEY_RESIZE) {
        getmaxyx(stdscr, s.rows, s.cols);
        s.full = true;
        e.kind = EventKind::kResize;
        e.width = s.cols;
        e.height = s.rows;
        // Redraw at the new size (or show the request for more room).
        Present(s.last);
        return e;
      }
      if (s.small) continue;
      if (wc == KEY_MOUSE) {
        MEVENT m;
        if (getmouse(&m) != OK) continue;
        if (m.bstate & BUTTON1_RELEASED) {
          s.button_held = false;
          continue;
        }
        if (m.bstate & BUTTON1_PRESSED) s.button_held = true;
        if (m.y >= kScreenRows || m.x >= kScreenCols) continue;
        e.kind = EventKind::kMouse;
        e.mouse.row = m.y;
        e.mouse.col = m.x;
        if (m.bstate & BUTTON4_PRESSED) {
          e.mouse.action = MouseAction::kWheelUp;
        } else if (m.bstate & BUTTON5_PRESSED) {
          e.mouse.action = MouseAction::kWheelDown;
        } else if (m.bstate & BUTTON1_DOUBLE_CLICKED) {
          e.mouse.action = MouseAction::kDoubleClick;
        } else if (m.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) {
          auto now = std::chrono::steady_clock::now();
          bool twice = now - s.last_click < kDoubleClickTime && m.y == s.last_click_row &&
                       m.x == s.last_click_col;
          e.mouse.action = twice ? MouseAction::kDoubleClick : MouseAction::kClick;
          s.last_click = twice ? std::chrono::steady_clock::time_point{} : now;
          s.last_click_row = m.y;
          s.last_click_col = m.x;
        } else {
          continue;
        }
        return e;
      }
      switch (wc) {
        case KEY_UP:
          e.key = Key::Named(keys::kUp);
          break;
        case KEY_DOWN:
          e.key = Key::Named(keys::kDown);
          break;
        case KEY_LEFT:
          e.key = Key::Named(keys::kLeft);
          break;
        case KEY_RIGHT:
          e.key = Key::Named(keys::kRight);
          break;
        case KEY_SLEFT:
          e.key = Key::Named(keys::kLeft, kShiftMask);
          break;
        case KEY_SRIGHT:
          e.key = Key::Named(keys::kRight, kShiftMask);
          break;
        case KEY_HOME:
          e.key = Key::Named(keys::kHome);
          break;
        case KEY_END:
          e.key = Key::Named(keys::kEnd);
          break;
        case KEY_SHOME:
          e.key = Key::Named(keys::kHome, kShiftMask);
          break;
        case KEY_SEND:
          e.key = Key::Named(keys::kEnd, kShiftMask);
          break;
        case KEY_PPAGE:
          e.key = Key::Named(keys::kPageUp);
          break;
        case KEY_NPAGE:
          e.key = Key::Named(keys::kPageDown);
          break;
        case KEY_IC:
          e.key = Key::Named(keys::kInsert);
          break;
        case KEY_DC:
          e.key = Key::Named(keys::kDelete);
          break;
        case KEY_BACKSPACE:
          e.key = Key::Named(keys::kBack);
          break;
        case KEY_ENTER:
          e.key = Key::Named(keys::kReturn);
          break;
        case KEY_BTAB:
          e.key = Key::Named(keys::kTab, kShiftMask);
          break;
        default:
          if (wc >= static_cast<wint_t>(KEY_F(1)) && wc <= static_cast<wint_t>(KEY_F(12))) {
            e.key = Key::Fn(static_cast<int>(wc - KEY_F(0)));
          } else if (wc >= static_cast<wint_t>(KEY_F(13)) && wc <= static_cast<wint_t>(KEY_F(24))) {
            e.key = Key::Named(keys::F(static_cast<int>(wc - KEY_F(12))), kShiftMask);
          } else {
            continue;
          }
      }
      return e;
    }
    if (s.small) continue;
    if (wc == 27) {
      // Esc alone, or Alt with the key that follows at once.
      timeout(25);
      wint_t next = 0;
      int k = get_wch(&next);
      timeout(-1);
      if (k == OK && next > ' ' && next < 127) {
        e.key = Key::Alt(static_cast<char>(next));
        return e;
      }
      if (k != ERR) unget_wch(next);
      e.key = Key::Named(keys::kEscape);
      return e;
    }
    if (wc == 127 || wc == 8) {
      e.key = Key::Named(keys::kBack);
      return e;
    }
    if (wc == '\r' || wc == '\n') {
      e.key = Key::Named(keys::kReturn);
      return e;
    }
    if (wc == '\t') {
      e.key = Key::Named(keys::kTab);
      return e;
    }
    if (wc >= 1 && wc <= 26) {
      e.key = Key::Ctrl(static_cast<char>('A' + wc - 1));
      return e;
    }
    if (wc < 32) continue;
    auto byte = UnicodeToCp437(static_cast<char32_t>(wc));
    if (!byte) {
      beep();  // code page 437 has no such character
      continue;
    }
    e.key = Key::Char(*byte);
    return e;
  }
}

}  // namespace kinfold
