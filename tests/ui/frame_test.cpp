// A frame writes only what changed since the frame before: every frame the
// user sees must equal the whole screen drawn anew from the same state.
#include <cstdio>

#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// Every cell with its colours, and the cursor.
std::string Cells(const Screen& screen) {
  std::string out;
  for (int r = 0; r < screen.rows(); ++r) {
    for (int c = 0; c < screen.cols(); ++c) {
      const Cell& cell = screen.at(r, c);
      char text[16];
      // Four hex digits a cell: an A in colour 7 on 0 gives 4170. The masks keep each colour to
      // one digit, so the cells of a row stay aligned.
      std::snprintf(text, sizeof text, "%02x%x%x", cell.ch, cell.fg & 15, cell.bg & 15);
      out += text;
    }
    out += '\n';
  }
  // A hidden cursor adds nothing, so its leftover position cannot make two frames differ, while a
  // cursor visible in only one of them does.
  if (screen.cursor_visible) {
    out += "cursor " + std::to_string(screen.cursor_row) + "," + std::to_string(screen.cursor_col) +
           "\n";
  }
  return out;
}

// The row and column where the first two screens differ.
std::string FirstDifference(const Screen& a, const Screen& b) {
  for (int r = 0; r < a.rows(); ++r) {
    for (int c = 0; c < a.cols(); ++c) {
      if (!(a.at(r, c) == b.at(r, c))) {
        return "row " + std::to_string(r) + ", column " + std::to_string(c) + "\n" + a.RowUtf8(r) +
               "\n" + b.RowUtf8(r);
      }
    }
  }
  // No cell differs. As this text is wanted only after the two pictures compared unequal, the
  // cursor is what remains.
  return "the cursor";
}

// 300 surname lines, more than the list shows at any size, so that it
// scrolls and has a scroll bar.
std::string LongTafel() {
  std::string text = "N Ann Example\r\nA 12 Example Street\r\nZ 5 Kinfold\r\n";
  for (int i = 0; i < 300; ++i) {
    text += "S530 1780.1900 SM";
    // The two letters make each of the 300 names different, from SMAATH for 0 to SMLNTH for 299
    // (299 / 26 is 11, remainder 13). With equal rows, one left undrawn after scrolling would go
    // unnoticed.
    text += static_cast<char>('A' + i / 26 % 26);
    text += static_cast<char>('A' + i % 26);
    text += "TH\\Kent/Sussex\r\n";
  }
  return text + "W 05 Mar 1994\r\n";
}

// One thing the user does: a key, or a mouse wheel turn, or a resize.
struct Step {
  Key key = Key::Named(0);
  enum { kKey, kWheelDown, kWheelUp, kResize } what = kKey;
  int cols = 0, rows = 0;
};
Step K(int code, int shift = 0) { return Step{Key::Named(code, shift)}; }
Step K(const Key& key) { return Step{key}; }
Step Wheel(bool down) { return Step{Key::Named(0), down ? Step::kWheelDown : Step::kWheelUp}; }
Step Size(int cols, int rows) { return Step{Key::Named(0), Step::kResize, cols, rows}; }

TEST_F(MainWindowTest, EveryFrameEqualsTheWholeScreenDrawnAnew) {
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"moving through the surname lines and past their ends",
       {K(keys::kTab), K(keys::kDown), K(keys::kDown), K(keys::kUp), K(keys::kPageDown),
        K(keys::kPageDown), K(keys::kEnd), K(keys::kDown), K(keys::kUp), K(keys::kPageUp),
        K(keys::kHome), K(keys::kUp), K(keys::kDown)}},
      {"a dialog opened over the list and closed",
       {K(keys::kTab), K(keys::kDown), K(keys::kReturn), K(Key::Char('X')), K(keys::kEscape),
        K(keys::kDown)}},
      {"a menu dropped down over the list",
       {K(keys::kTab), K(keys::kDown), K(Key::Alt('F')), K(keys::kRight), K(keys::kDown),
        K(keys::kEscape), K(keys::kEscape), K(keys::kDown)}},
      {"the focus going between the lists",
       {K(keys::kDown), K(keys::kTab), K(keys::kDown), K(keys::kTab, kShiftMask), K(keys::kDown),
        K(keys::kTab)}},
      {"the wheel scrolling the list",
       {K(keys::kTab), Wheel(true), Wheel(true), Wheel(false), K(keys::kDown)}},
      {"lines deleted under the selection and brought back",
       {K(keys::kTab), K(keys::kDown), K(keys::kDelete), K(keys::kDelete), K(Key::Ctrl('Z')),
        K(keys::kEnd), K(keys::kDelete), K(Key::Ctrl('Z'))}},
      {"the screen resized under the list",
       {K(keys::kTab), K(keys::kDown), Size(120, 40), K(keys::kDown), Size(200, 60),
        K(keys::kPageDown), Size(80, 25), K(keys::kUp)}},
  };
  dir.Write("A.TT", LongTafel());
  // One window serves all the cases, so each starts with the focus and selection that the one
  // before it left. Reordering the cases changes what they exercise.
  Start("A.TT");
  for (const auto& size : {std::pair{80, 25}, std::pair{200, 60}}) {
    for (const auto& c : cases) {
      // The resizing case ends at 80x25 whatever it began with, so the size is set again for each
      // case.
      backend.Resize(size.first, size.second);
      int n = 0;
      for (const Step& step : c.steps) {
        ++n;
        switch (step.what) {
          case Step::kKey:
            Press(step.key);
            break;
          case Step::kWheelDown:
          case Step::kWheelUp:
            // The last argument is true for up, the reverse of the helper Wheel, which takes true
            // for down.
            backend.Wheel(20, 10, step.what == Step::kWheelUp);
            break;
          case Step::kResize:
            backend.Resize(step.cols, step.rows);
            break;
        }
        // n is copied because it has moved on to the last step by the time Run calls the checks; c
        // and size are still alive then, as Run is inside both loops.
        Check([&, n] {
          // This has to be a copy taken before the redraw, which replaces the backend's screen.
          // The redraw also gives the next step a correct frame to start from, so a fault is
          // reported at the step that caused it.
          const Screen shown = backend.screen();
          app.RedrawWhole();
          EXPECT_EQ(Cells(shown), Cells(backend.screen()))
              << c.what << " at " << size.first << "x" << size.second << ", step " << n << ": "
              << FirstDifference(shown, backend.screen());
        });
      }
      Run();
    }
  }
}

}  // namespace
}  // namespace kinfold::testing
