#include "forms/key_decoder.h"

#include <optional>

#include "host/cp437.h"

namespace kinfold {
namespace {

constexpr unsigned char kEsc = 0x1B;

Event KeyEvent(Key key) {
  Event e;
  e.kind = EventKind::kKey;
  e.key = key;
  return e;
}

Event MouseAt(int row, int col, MouseAction action) {
  Event e;
  e.kind = EventKind::kMouse;
  e.mouse = MouseEvent{row, col, action};
  return e;
}

// The shift bits of an xterm modifier parameter: 1 plus shift 1, alt 2,
// ctrl 4, meta 8 (which the program takes as Alt).
int ModifierBits(int param) {
  if (param < 2 || param > 16) return 0;
  int bits = param - 1;
  int shift = 0;
  if (bits & 1) shift |= kShiftMask;
  if (bits & (2 | 8)) shift |= kAltMask;
  if (bits & 4) shift |= kCtrlMask;
  return shift;
}

struct TildeKey {
  int number;
  int code;
  int shift;
};

// ESC [ n ~: the VT220's editing keys and function keys as xterm, the Linux
// console, screen, tmux and rxvt number them. rxvt sends Home and End as 7
// and 8 and the shifted F3-F10 as 25-34.
constexpr TildeKey kTildeKeys[] = {
    {1, keys::kHome, 0},          {2, keys::kInsert, 0},
    {3, keys::kDelete, 0},        {4, keys::kEnd, 0},
    {5, keys::kPageUp, 0},        {6, keys::kPageDown, 0},
    {7, keys::kHome, 0},          {8, keys::kEnd, 0},
    {11, keys::F(1), 0},          {12, keys::F(2), 0},
    {13, keys::F(3), 0},          {14, keys::F(4), 0},
    {15, keys::F(5), 0},          {17, keys::F(6), 0},
    {18, keys::F(7), 0},          {19, keys::F(8), 0},
    {20, keys::F(9), 0},          {21, keys::F(10), 0},
    {23, keys::F(11), 0},         {24, keys::F(12), 0},
    {25, keys::F(3), kShiftMask}, {26, keys::F(4), kShiftMask},
    {28, keys::F(5), kShiftMask}, {29, keys::F(6), kShiftMask},
    {31, keys::F(7), kShiftMask}, {32, keys::F(8), kShiftMask},
    {33, keys::F(9), kShiftMask}, {34, keys::F(10), kShiftMask},
};

// The key a final letter names after ESC [ or ESC O; 0 when none.
int LetterKey(unsigned char final) {
  switch (final) {
    case 'A':
      return keys::kUp;
    case 'B':
      return keys::kDown;
    case 'C':
      return keys::kRight;
    case 'D':
      return keys::kLeft;
    case 'H':
      return keys::kHome;
    case 'F':
      return keys::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return keys::F(1 + final - 'P');
    default:
      return 0;
  }
}

// rxvt's lower-case arrows: shifted after ESC [, with Ctrl after ESC O.
int LowerArrow(unsigned char final) {
  return final >= 'a' && final <= 'd' ? LetterKey(static_cast<unsigned char>(final - 'a' + 'A'))
                                      : 0;
}

// "1;5" as numbers; -1 for a field left empty. Nothing when a field holds
// anything but digits.
std::optional<std::vector<int>> Params(std::string_view body) {
  std::vector<int> out;
  int value = -1;
  for (char c : body) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = value < 0 ? 0 : value;
      if (value < 100000) value = value * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  out.push_back(value);
  return out;
}

int Param(const std::vector<int>& params, size_t i, int fallback) {
  return i < params.size() && params[i] >= 0 ? params[i] : fallback;
}

}  // namespace

std::vector<Event> KeyDecoder::Feed(std::string_view bytes, TimePoint now) {
  // Bytes after the pause do not complete what came before it.
  std::vector<Event> out = Flush(now);
  pending_.append(bytes);
  last_byte_ = now;
  Decode(false, now, out);
  return out;
}

std::vector<Event> KeyDecoder::Flush(TimePoint now) {
  std::vector<Event> out;
  if (!HasPending() || now < Deadline()) return out;
  Decode(true, now, out);
  discarding_ = false;
  return out;
}

int KeyDecoder::TakeRefused() {
  int n = refused_;
  refused_ = 0;
  return n;
}

void KeyDecoder::Decode(bool final, TimePoint now, std::vector<Event>& out) {
  while (!pending_.empty()) {
    if (discarding_) {
      unsigned char b = pending_.front();
      bool body = b >= 0x20 && b <= 0x3F && b != '$';
      bool end = (b >= 0x40 && b <= 0x7E) || b == '$';
      if (body || end) pending_.erase(0, 1);
      if (!body) discarding_ = false;
      continue;
    }
    size_t n = DecodeOne(final, now, out);
    if (n == 0) break;
    pending_.erase(0, n);
  }
}

size_t KeyDecoder::DecodeOne(bool final, TimePoint now, std::vector<Event>& out) {
  const std::string& p = pending_;
  if (static_cast<unsigned char>(p[0]) != kEsc) return DecodeText(final, out);
  if (p.size() == 1) {
    if (!final) return 0;
    out.push_back(KeyEvent(Key::Named(keys::kEscape)));
    return 1;
  }
  unsigned char next = p[1];
  if (next == '[') return DecodeCsi(final, now, out);
  if (next == 'O') return DecodeSs3(final, out);
  // An ESC before another is the Esc key, also when a sequence follows:
  // rxvt means Alt with the key by it, but Esc pressed just before a key
  // sends the same bytes, and that must stay Esc.
  if (next > ' ' && next < 127) {
    out.push_back(KeyEvent(Key::Alt(static_cast<char>(next))));
    return 2;
  }
  // Esc, then whatever follows on its own.
  out.push_back(KeyEvent(Key::Named(keys::kEscape)));
  return 1;
}

size_t KeyDecoder::DecodeCsi(bool final, TimePoint now, std::vector<Event>& out) {
  const std::string& p = pending_;
  const size_t start = 2;
  int shift = 0;
  if (start == p.size()) {
    if (!final) return 0;
    out.push_back(KeyEvent(Key::Alt('[')));
    return start;
  }
  unsigned char first = p[start];
  if (first == '[') {
    // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
    if (start + 1 == p.size()) return final ? p.size() : 0;
    unsigned char letter = p[start + 1];
    if (letter < 0x20) return start + 1;
    if (letter >= 'A' && letter <= 'E')
      out.push_back(KeyEvent(Key::Named(keys::F(1 + letter - 'A'), shift)));
    return start + 2;
  }
  if (first == 'M') {
    // A mouse report of the X10 form: the button and the position as bytes
    // from 32 and from 33.
    if (p.size() < start + 4) return final ? p.size() : 0;
    int button = static_cast<unsigned char>(p[start + 1]) - 32;
    int col = static_cast<unsigned char>(p[start + 2]) - 33;
    int row = static_cast<unsigned char>(p[start + 3]) - 33;
    if ((button & ~(4 | 8 | 16)) == 3) button_held_ = false;  // a release, of any button
    if (button >= 0 && row >= 0 && col >= 0 && !(button & 32)) {
      if (button & 64) {
        if ((button & 3) < 2) {
          out.push_back(MouseAt(
              row, col, (button & 3) == 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown));
        }
      } else if ((button & 3) == 0) {
        Click(row, col, now, out);
      }
    }
    return start + 4;
  }
  size_t length = 0;
  std::optional<size_t> end = FinalByte(start, final, length);
  if (!end) return length;
  unsigned char last = p[*end];
  std::string_view body(p.data() + start, *end - start);
  length = *end + 1;
  if (!body.empty() && body.front() == '<') {
    // A mouse report of the SGR form: ESC [ < button ; column ; row M, or m
    // for a release.
    auto fields = Params(body.substr(1));
    if (!fields || fields->size() != 3) return length;
    int button = Param(*fields, 0, 0) & ~(4 | 8 | 16);
    if (last == 'm' && button == 0) button_held_ = false;
    if (last != 'M') return length;
    int col = Param(*fields, 1, 1) - 1;
    int row = Param(*fields, 2, 1) - 1;
    if (row < 0 || col < 0) return length;
    if (button == 64 || button == 65) {
      out.push_back(
          MouseAt(row, col, button == 64 ? MouseAction::kWheelUp : MouseAction::kWheelDown));
    } else if (button == 0) {
      Click(row, col, now, out);
    }
    return length;
  }
  auto params = Params(body);
  if (!params) return length;
  shift |= ModifierBits(Param(*params, 1, 1));
  if (last == '~' || last == '^' || last == '$' || last == '@') {
    int number = Param(*params, 0, -1);
    if (last == '^' || last == '@') shift |= kCtrlMask;
    if (last == '$' || last == '@') shift |= kShiftMask;
    for (const TildeKey& k : kTildeKeys) {
      if (k.number == number) out.push_back(KeyEvent(Key::Named(k.code, shift | k.shift)));
    }
    return length;
  }
  if (int code = LetterKey(last)) {
    out.push_back(KeyEvent(Key::Named(code, shift)));
  } else if (int arrow = LowerArrow(last)) {
    out.push_back(KeyEvent(Key::Named(arrow, shift | kShiftMask)));
  } else if (last == 'Z') {
    out.push_back(KeyEvent(Key::Named(keys::kTab, shift | kShiftMask)));
  }
  return length;
}

size_t KeyDecoder::DecodeSs3(bool final, std::vector<Event>& out) {
  const std::string& p = pending_;
  const size_t start = 2;
  int shift = 0;
  if (start == p.size()) {
    if (!final) return 0;
    out.push_back(KeyEvent(Key::Alt('O')));
    return start;
  }
  // Old xterms put the modifier between the O and the letter: ESC O 5 P.
  size_t length = 0;
  std::optional<size_t> end = FinalByte(start, final, length);
  if (!end) return length;
  unsigned char last = p[*end];
  length = *end + 1;
  if (*end > start) {
    auto params = Params(std::string_view(p).substr(start, *end - start));
    if (!params || params->size() != 1) return length;
    shift |= ModifierBits(params->front());
  }
  // The keypad in application mode: ESC O j to ESC O y are * + , - . / 0-9.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (int code = LetterKey(last)) {
    out.push_back(KeyEvent(Key::Named(code, shift)));
  } else if (int arrow = LowerArrow(last)) {
    out.push_back(KeyEvent(Key::Named(arrow, shift | kCtrlMask)));
  } else if (last == 'M') {
    out.push_back(KeyEvent(Key::Named(keys::kReturn, shift)));
  } else if (last >= 'j' && last <= 'y') {
    out.push_back(KeyEvent(Key::Char(static_cast<unsigned char>(kKeypad[last - 'j']))));
  }
  return length;
}

std::optional<size_t> KeyDecoder::FinalByte(size_t start, bool final, size_t& length) {
  // Parameter and intermediate bytes, then one final byte. rxvt ends its
  // shifted keys with "$", which is an intermediate byte elsewhere.
  const std::string& p = pending_;
  size_t end = start;
  while (end < p.size() && p[end] >= 0x20 && p[end] <= 0x3F && p[end] != '$') ++end;
  if (end == p.size()) {
    length = final ? p.size() : 0;
    if (!final && end - start > kMaxSequence) {
      // Garbage: dropped as it arrives, so it is never held whole.
      discarding_ = true;
      length = p.size();
    }
    return std::nullopt;
  }
  unsigned char last = p[end];
  if ((last < 0x40 || last > 0x7E) && last != '$') {
    // Broken off by a control byte: what came is dropped, the byte counts.
    length = end;
    return std::nullopt;
  }
  if (end - start > kMaxSequence) {
    length = end + 1;
    return std::nullopt;
  }
  return end;
}

size_t KeyDecoder::DecodeText(bool final, std::vector<Event>& out) {
  const std::string& p = pending_;
  unsigned char b = p[0];
  if (b < 0x80) {
    if (b == 127 || b == 8) {
      out.push_back(KeyEvent(Key::Named(keys::kBack)));
    } else if (b == '\r' || b == '\n') {
      out.push_back(KeyEvent(Key::Named(keys::kReturn)));
    } else if (b == '\t') {
      out.push_back(KeyEvent(Key::Named(keys::kTab)));
    } else if (b >= 1 && b <= 26) {
      out.push_back(KeyEvent(Key::Ctrl(static_cast<char>('A' + b - 1))));
    } else if (b >= 0x20) {
      out.push_back(KeyEvent(Key::Char(b)));
    }
    return 1;
  }
  // UTF-8: the lead byte tells the length; a broken character is refused
  // and the byte that broke it decoded on its own.
  size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                  : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4
                                           : 0;
  if (length == 0) {
    ++refused_;
    return 1;
  }
  char32_t code_point = b & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i == p.size()) {
      if (!final) return 0;
      ++refused_;
      return i;
    }
    unsigned char c = p[i];
    if ((c & 0xC0) != 0x80) {
      ++refused_;
      return i;
    }
    code_point = (code_point << 6) | (c & 0x3F);
  }
  std::optional<unsigned char> byte = UnicodeToCp437(code_point);
  if (byte && *byte >= 0x20 && *byte != 0x7F) {
    out.push_back(KeyEvent(Key::Char(*byte)));
  } else {
    ++refused_;
  }
  return length;
}

void KeyDecoder::Click(int row, int col, TimePoint now, std::vector<Event>& out) {
  button_held_ = true;
  bool twice =
      row == last_click_row_ && col == last_click_col_ && now - last_click_ < kDoubleClickTime;
  out.push_back(MouseAt(row, col, twice ? MouseAction::kDoubleClick : MouseAction::kClick));
  // A third press starts a new pair.
  last_click_row_ = twice ? -1 : row;
  last_click_col_ = twice ? -1 : col;
  last_click_ = now;
}

}  // namespace kinfold
