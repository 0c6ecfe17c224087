// The bytes terminals send and the keys and clicks they give.
#include "forms/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinfold {
namespace {

using namespace std::chrono_literals;
using TimePoint = KeyDecoder::TimePoint;

// Codes with a fixed name come first, then the function keys, and what is left is shown as the
// character in its low byte. That last step is what prints the letter or digit of a chord: the A
// of "Ctrl+A", the 1 of "Alt+1", the [ of "Alt+[".
std::string Name(int code) {
  switch (code) {
    case keys::kBack:
      return "Back";
    case keys::kTab:
      return "Tab";
    case keys::kReturn:
      return "Enter";
    case keys::kEscape:
      return "Esc";
    case keys::kPageUp:
      return "PgUp";
    case keys::kPageDown:
      return "PgDn";
    case keys::kEnd:
      return "End";
    case keys::kHome:
      return "Home";
    case keys::kLeft:
      return "Left";
    case keys::kUp:
      return "Up";
    case keys::kRight:
      return "Right";
    case keys::kDown:
      return "Down";
    case keys::kInsert:
      return "Insert";
    case keys::kDelete:
      return "Delete";
    default:
      break;
  }
  // Relies on the function key codes being consecutive: F(10) lies nine above kF1, so it gives
  // "F10".
  if (code >= keys::F(1) && code <= keys::F(12)) return "F" + std::to_string(code - keys::kF1 + 1);
  return std::string(1, static_cast<char>(code & 0xFF));
}

// "Ctrl+Shift+Home", "'a'" for a typed character, "Click 4,9".
std::string Describe(const Event& e) {
  if (e.kind == EventKind::kMouse) {
    // Indexed by the action's numeric value, so the order here must match the order of the
    // enumerators.
    const char* what[] = {"Click", "DoubleClick", "WheelUp", "WheelDown"};
    return std::string(what[static_cast<int>(e.mouse.action)]) + " " + std::to_string(e.mouse.row) +
           "," + std::to_string(e.mouse.col);
  }
  const Key& k = e.key;
  // Only a printable character without Ctrl or Alt counts as typed. Shift is not looked at, since
  // the character already carries it: Z shows as "'Z'", not "Shift+Z". Code page 437 bytes above
  // 0x7F pass too.
  if (k.ch >= 0x20 && k.ch != 0x7F && !k.IsAlt() && !k.IsCtrl()) {
    return "'" + std::string(1, static_cast<char>(k.ch)) + "'";
  }
  std::string out;
  // Prefixes come out in this fixed order whatever the sequence, so expected strings must read
  // "Ctrl+Shift+Delete", not "Shift+Ctrl+Delete".
  if (k.IsCtrl()) out += "Ctrl+";
  if (k.IsAlt()) out += "Alt+";
  if (k.IsShift()) out += "Shift+";
  return out + Name(k.code);
}

std::vector<std::string> Describe(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events) out.push_back(Describe(e));
  return out;
}

// Feeds the bytes at once, then lets the pause pass, as a terminal sends a
// key's whole sequence in one write.
std::vector<std::string> Decode(std::string_view bytes) {
  // A new decoder each time, so no half-read sequence or earlier click can affect the next case.
  KeyDecoder d;
  TimePoint t{1s};
  std::vector<Event> events = d.Feed(bytes, t);
  // Settles what Feed had to leave open: a lone ESC becomes Esc here, and an unfinished sequence
  // is dropped. These events come after those from Feed, so they are appended.
  std::vector<Event> rest = d.Flush(t + KeyDecoder::kEscapeWait);
  events.insert(events.end(), rest.begin(), rest.end());
  return Describe(events);
}

// The terminal is only a label for failure messages. The bytes are mostly built from plain
// literals, which end at the first NUL, so a sequence containing one would need an explicit
// length.
struct Case {
  const char* terminal;
  std::string bytes;
  std::vector<std::string> keys;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string shown;
    // Unsigned, so that a byte such as 0xC3 compares as 195 and not as a negative number where
    // char is signed.
    for (unsigned char b : c.bytes) {
      shown += b == 0x1B               ? std::string("ESC ")
               : b < 0x20 || b >= 0x7F ? "\\x" + std::to_string(b) + " "
                                       : std::string(1, static_cast<char>(b));
    }
    // EXPECT rather than ASSERT lets the remaining cases run after one fails.
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.terminal << ": " << shown;
  }
}

// Cases with several sequences in a row also check that each ends at its own final byte and the
// next starts cleanly.
TEST(KeyDecoder, EditingKeysInEveryTerminalsForm) {
  Check({
      {"vt220, linux, screen, tmux", "\x1b[1~", {"Home"}},
      {"vt220, linux, screen, tmux", "\x1b[4~", {"End"}},
      {"rxvt", "\x1b[7~", {"Home"}},
      {"rxvt", "\x1b[8~", {"End"}},
      {"xterm", "\x1b[H", {"Home"}},
      {"xterm", "\x1b[F", {"End"}},
      {"xterm keypad mode", "\x1bOH", {"Home"}},
      {"xterm keypad mode", "\x1bOF", {"End"}},
      {"all", "\x1b[2~", {"Insert"}},
      {"all", "\x1b[3~", {"Delete"}},
      {"all", "\x1b[5~", {"PgUp"}},
      {"all", "\x1b[6~", {"PgDn"}},
      {"all", "\x1b[A\x1b[B\x1b[C\x1b[D", {"Up", "Down", "Right", "Left"}},
      {"keypad mode", "\x1bOA\x1bOB\x1bOC\x1bOD", {"Up", "Down", "Right", "Left"}},
      {"all", "\x1b[Z", {"Shift+Tab"}},
  });
}

// The numbers before ~ have gaps: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23. One fixed
// offset therefore cannot turn them into key codes.
TEST(KeyDecoder, FunctionKeysInEveryTerminalsForm) {
  Check({
      {"xterm, vt220, screen, tmux", "\x1bOP\x1bOQ\x1bOR\x1bOS", {"F1", "F2", "F3", "F4"}},
      {"rxvt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {"F1", "F2", "F3", "F4"}},
      {"linux", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {"F1", "F2", "F3", "F4", "F5"}},
      {"all", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {"F5", "F6", "F7", "F8"}},
      {"all", "\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {"F9", "F10", "F11", "F12"}},
      {"xterm Shift+F1", "\x1b[1;2P", {"Shift+F1"}},
      {"old xterm Ctrl+F1", "\x1bO5P", {"Ctrl+F1"}},
      {"rxvt Shift+F3", "\x1b[25~", {"Shift+F3"}},
      {"rxvt Shift+F10", "\x1b[34~", {"Shift+F10"}},
  });
}

// xterm sends one plus a sum of bits: Shift 1, Alt 2, Ctrl 4, meta 8. So 6 is 1 + 1 + 4,
// Ctrl+Shift, and 9 is meta alone. rxvt changes the final character instead: ^ for Ctrl, $ for
// Shift, @ for both.
TEST(KeyDecoder, ModifiersInXtermAndRxvtForms) {
  Check({
      {"xterm Shift+Home", "\x1b[1;2H", {"Shift+Home"}},
      {"xterm Ctrl+End", "\x1b[1;5F", {"Ctrl+End"}},
      {"xterm Alt+Down", "\x1b[1;3B", {"Alt+Down"}},
      {"xterm meta as Alt", "\x1b[1;9B", {"Alt+Down"}},
      {"xterm Ctrl+Shift+Delete", "\x1b[3;6~", {"Ctrl+Shift+Delete"}},
      {"xterm Ctrl+F5", "\x1b[15;5~", {"Ctrl+F5"}},
      {"rxvt Ctrl+Home", "\x1b[7^", {"Ctrl+Home"}},
      {"rxvt Shift+End", "\x1b[8$", {"Shift+End"}},
      {"rxvt Ctrl+Shift+Insert", "\x1b[2@", {"Ctrl+Shift+Insert"}},
      {"rxvt Shift+Up", "\x1b[a", {"Shift+Up"}},
      {"rxvt Ctrl+Left", "\x1bOd", {"Ctrl+Left"}},
      // rxvt's Alt as an ESC before the key is Esc and the key: Esc pressed
      // just before Down sends the same bytes.
      {"Esc, then Down", "\x1b\x1b[B", {"Esc", "Down"}},
      {"Esc, then Home", "\x1b\x1bOH", {"Esc", "Home"}},
  });
}

// The Alt literals are split because a hex escape takes every hex digit that follows: "\x1bf"
// would be a single escape, not ESC and f.
TEST(KeyDecoder, TextControlsAndAlt) {
  Check({
      {"letters", "aZ 9", {"'a'", "'Z'", "' '", "'9'"}},
      {"Enter as CR or LF", "\r\n", {"Enter", "Enter"}},
      {"Backspace as DEL or BS", "\x7f\x08", {"Back", "Back"}},
      {"Tab", "\t", {"Tab"}},
      {"Ctrl+letters", "\x01\x18", {"Ctrl+A", "Ctrl+X"}},
      {"Alt+letter",
       "\x1b"
       "f",
       {"Alt+F"}},
      {"Alt+digit",
       "\x1b"
       "1",
       {"Alt+1"}},
      {"Esc then a control", "\x1b\x18", {"Esc", "Ctrl+X"}},
      {"UTF-8 to code page 437", "\xc3\xa9\xc3\x91", {"'\x82'", "'\xa5'"}},
      {"keypad digits", "\x1bOp\x1bOy\x1bOM", {"'0'", "'9'", "Enter"}},
  });
}

// The trailing x is the probe: if a sequence ended too early, its leftover bytes would show up as
// typed characters before 'x'.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  Check({
      {"unknown number", "\x1b[99~x", {"'x'"}},
      {"unknown final", "\x1b[1;5Yx", {"'x'"}},
      {"keypad centre", "\x1b[Ex", {"'x'"}},
      {"device reply", "\x1b[?62;1cx", {"'x'"}},
      {"subparameters", "\x1b[27:5:13~x", {"'x'"}},
      {"unknown keypad key", "\x1bOXx", {"'x'"}},
      {"linux unknown", "\x1b[[Zx", {"'x'"}},
      {"mouse release", "\x1b[<0;5;6mx", {"'x'"}},
      {"mouse motion", "\x1b[<32;5;6Mx", {"'x'"}},
      {"broken off by a new sequence", "\x1b[1;\x1b[4~", {"End"}},
      {"unfinished at the pause", "\x1b[1;5", {}},
      {"overlong", "\x1b[" + std::string(200, '1') + "~x", {"'x'"}},
      {"broken UTF-8", "\xc3x\xff", {"'x'"}},
  });
}

TEST(KeyDecoder, EscAloneIsDecidedByThePause) {
  KeyDecoder d;
  TimePoint t{1s};
  EXPECT_TRUE(d.Feed("\x1b", t).empty());
  EXPECT_TRUE(d.Flush(t + 10ms).empty()) << "decided before the pause";
  EXPECT_EQ(Describe(d.Flush(t + KeyDecoder::kEscapeWait)), std::vector<std::string>{"Esc"});
  EXPECT_FALSE(d.HasPending());

  // A sequence split across reads inside the pause is one key.
  EXPECT_TRUE(d.Feed("\x1b[", t).empty());
  EXPECT_TRUE(d.Feed("1", t + 5ms).empty());
  EXPECT_EQ(Describe(d.Feed("~", t + 10ms)), std::vector<std::string>{"Home"});

  // A letter after the pause is the letter, not Alt with it.
  EXPECT_TRUE(d.Feed("\x1b", t + 1s).empty());
  // Feed must itself notice that the pause has run out, as no Flush came between: it gives the old
  // Esc first, then the new letter.
  EXPECT_EQ(Describe(d.Feed("x", t + 2s)), (std::vector<std::string>{"Esc", "'x'"}));

  // Alt+[ and Alt+O are what a pause after ESC [ and ESC O leaves.
  EXPECT_EQ(Decode("\x1b["), std::vector<std::string>{"Alt+["});
  EXPECT_EQ(Decode("\x1bO"), std::vector<std::string>{"Alt+O"});
  EXPECT_EQ(Decode("\x1b\x1b"), (std::vector<std::string>{"Esc", "Esc"}));
}

TEST(KeyDecoder, AnOverlongSequenceIsDroppedAsItArrives) {
  KeyDecoder d;
  TimePoint t{1s};
  EXPECT_TRUE(d.Feed("\x1b[", t).empty());
  // Two hundred parameter bytes in small reads. The decoder must still know it is inside a
  // sequence after giving up on it, or the later ~ would come out as typed.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(d.Feed("1;", t).empty());
  EXPECT_EQ(Describe(d.Feed("~x", t)), std::vector<std::string>{"'x'"});
  EXPECT_FALSE(d.HasPending());
}

// X10 adds 32 to each value and both forms count cells from 1, column first. Column byte 0x2a is
// 42, less 33 gives 9; row byte 0x25 is 37, giving 4. Hence "Click 4,9", row first, the same as
// SGR 10;5.
TEST(KeyDecoder, MouseReportsInBothForms) {
  Check({
      {"X10 press, release", "\x1b[M\x20\x2a\x25\x1b[M\x23\x2a\x25", {"Click 4,9"}},
      {"X10 wheel", "\x1b[M\x60\x21\x21\x1b[M\x61\x21\x21", {"WheelUp 0,0", "WheelDown 0,0"}},
      {"SGR press, release", "\x1b[<0;10;5M\x1b[<0;10;5m", {"Click 4,9"}},
      {"SGR wheel", "\x1b[<64;1;1M\x1b[<65;80;25M", {"WheelUp 0,0", "WheelDown 24,79"}},
      {"SGR Ctrl+click", "\x1b[<16;2;3M", {"Click 2,1"}},
      {"SGR right button", "\x1b[<2;2;3M", {}},
  });
}

// X10 marks a release with button code 3 (0x23), SGR with a final m. A wheel step is also reported
// with M but must not count as a held button.
TEST(KeyDecoder, KnowsWhetherTheLeftButtonIsHeld) {
  struct HeldCase {
    const char* what;
    std::string bytes;
    bool held;
  } cases[] = {
      {"X10 press", "\x1b[M\x20\x21\x21", true},
      {"X10 press, release", "\x1b[M\x20\x21\x21\x1b[M\x23\x21\x21", false},
      {"SGR press", "\x1b[<0;1;1M", true},
      {"SGR press, release", "\x1b[<0;1;1M\x1b[<0;1;1m", false},
      {"SGR wheel", "\x1b[<64;1;1M", false},
  };
  for (const HeldCase& c : cases) {
    KeyDecoder d;
    (void)d.Feed(c.bytes, TimePoint{1s});
    EXPECT_EQ(d.button_held(), c.held) << c.what;
  }
}

TEST(KeyDecoder, TwoPressesOnOneCellSoonAfterAreADoubleClick) {
  KeyDecoder d;
  TimePoint t{1s};
  // Takes cells counted from 0 and sends them as SGR does, from 1 and column first: press(4, 9)
  // sends 10;5. All presses go to the same decoder, which has to remember the previous one.
  auto press = [&](int row, int col, TimePoint at) {
    std::string bytes = "\x1b[<0;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + "M";
    return Describe(d.Feed(bytes, at));
  };
  EXPECT_EQ(press(4, 9, t), std::vector<std::string>{"Click 4,9"});
  EXPECT_EQ(press(4, 9, t + 100ms), std::vector<std::string>{"DoubleClick 4,9"});
  // The double click uses up both presses, so a third one soon after starts again as a single
  // click.
  EXPECT_EQ(press(4, 9, t + 200ms), std::vector<std::string>{"Click 4,9"}) << "a third press";
  EXPECT_EQ(press(4, 10, t + 300ms), std::vector<std::string>{"Click 4,10"}) << "another cell";
  // This comes 700 ms after the previous press on the same cell, so the double-click limit must
  // lie between 100 and 700 ms.
  EXPECT_EQ(press(4, 10, t + 1s), std::vector<std::string>{"Click 4,10"}) << "too late";
}

TEST(KeyDecoder, CharactersCodePage437LacksAreRefused) {
  KeyDecoder d;
  TimePoint t{1s};
  // Split so that the a is not read as another digit of \xac.
  EXPECT_EQ(Describe(d.Feed("\xe2\x82\xac"
                            "a",
                            t)),
            std::vector<std::string>{"'a'"});  // the euro
  // One refusal for the whole three-byte character, not one per byte. Taking the count also resets
  // it, as the next line checks.
  EXPECT_EQ(d.TakeRefused(), 1);
  EXPECT_EQ(d.TakeRefused(), 0);
  EXPECT_TRUE(d.Feed("\xe2\x98", t).empty()) << "half a character waits";
  EXPECT_EQ(d.TakeRefused(), 0);
}

}  // namespace
}  // namespace kinfold
