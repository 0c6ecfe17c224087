#pragma once

#include <functional>

namespace kinfold {

// Key codes, as the forms' KeyUp handlers receive them. Letters are their
// capitals and digits themselves; other printable characters get 0x100 plus
// their byte, so that "(" (40) is never taken for the Down key.
namespace keys {
constexpr int kBack = 8;
constexpr int kTab = 9;
constexpr int kReturn = 13;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kPageUp = 33;
constexpr int kPageDown = 34;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kInsert = 45;
constexpr int kDelete = 127;
constexpr int kF1 = 112;  // F1-F12 are 112-123
constexpr int F(int n) { return kF1 + n - 1; }
}  // namespace keys

// Shift state bits of KeyUp.
constexpr int kShiftMask = 1;
constexpr int kCtrlMask = 2;
constexpr int kAltMask = 4;

// One key as pressed. `ch` is its character code (a byte of code page 437),
// 0 when the key types nothing: 13 Enter, 8 Backspace, 27 Esc, 127 Delete,
// 1-26 Ctrl+letter, the byte itself for a typed character.
struct Key {
  int code = 0;
  int ch = 0;
  int shift = 0;  // kShiftMask | kCtrlMask | kAltMask

  bool operator==(const Key& other) const = default;

  static Key Char(unsigned char c);           // a typed character
  static Key Ctrl(char letter);               // Ctrl+A .. Ctrl+Z
  static Key Alt(char letter);                // Alt+letter or Alt+digit
  static Key Named(int code, int shift = 0);  // Enter, Esc, arrows, F-keys, ...
  static Key Fn(int n) { return Named(keys::F(n)); }

  bool IsAlt() const { return (shift & kAltMask) != 0; }
  bool IsCtrl() const { return (shift & kCtrlMask) != 0; }
  bool IsShift() const { return (shift & kShiftMask) != 0; }
  // The same key for a shortcut: code and shift state, not the character.
  bool SameShortcut(const Key& other) const { return code == other.code && shift == other.shift; }
};

enum class MouseAction {
  kClick,        // the left button went down
  kDoubleClick,  // the second press of a double-click (the first came as kClick)
  kWheelUp,
  kWheelDown,
};

// Screen row and column, counted from 0.
struct MouseEvent {
  int row = 0;
  int col = 0;
  MouseAction action = MouseAction::kClick;
};

enum class EventKind { kKey, kMouse, kResize, kCall };

// Everything that reaches the event loop. kCall runs `call` in the loop (the
// headless backend uses it so that a test looks at the screen between keys).
struct Event {
  EventKind kind = EventKind::kKey;
  Key key;
  MouseEvent mouse;
  int width = 0;  // kResize: the terminal's new size
  int height = 0;
  std::function<void()> call;
};

}  // namespace kinfold
