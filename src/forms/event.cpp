/*
 * Builds Key values from a typed byte, a letter or a key code, filling in code, character and
 * shift state.
 */
#include "forms/event.h"

#include <cctype>

namespace kinfold {

Key Key::Char(unsigned char c) {
  Key k;
  k.ch = c;
  if (c == '\r' || c == '\n') {
    k.ch = 13;
    k.code = keys::kReturn;
  } else if (c == 8 || c == 9 || c == 27 || c == 127) {
    k.code = c;
  } else if (std::isalpha(c)) {
    k.code = std::toupper(c);
    if (std::isupper(c)) k.shift = kShiftMask;
  } else if (std::isdigit(c) || c == ' ') {
    k.code = c;
  } else if (c >= 1 && c <= 26) {
    // Byte 3 becomes 'A' + 2, the code of C, with Ctrl; bytes 8, 9, 10 and 13 were taken above as
    // keys of their own.
    k.code = 'A' + c - 1;
    k.shift = kCtrlMask;
  } else {
    k.code = 0x100 | c;
  }
  return k;
}

Key Key::Ctrl(char letter) {
  int upper = std::toupper(static_cast<unsigned char>(letter));
  return Key{upper, upper - 'A' + 1, kCtrlMask};
}

Key Key::Alt(char letter) {
  int upper = std::toupper(static_cast<unsigned char>(letter));
  return Key{upper, 0, kAltMask};
}

Key Key::Named(int code, int shift) {
  Key k{code, 0, shift};
  switch (code) {
    case keys::kReturn:
    case keys::kEscape:
    case keys::kBack:
    case keys::kDelete:
      // With a shift state the key types nothing, so ch stays 0.
      if (shift == 0) k.ch = code;
      break;
    case keys::kSpace:
      k.ch = ' ';
      break;
    default:
      break;
  }
  return k;
}

}  // namespace kinfold
