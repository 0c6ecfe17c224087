// The windows on a terminal larger than 80x25: the main window, the match,
// check and timeline windows grow with it, dialogs keep their size in the
// middle, and a resize keeps the document, the focus and what was typed.
#include "dialogs/ttsurnam.h"
#include "support/golden.h"
#include "ui/ttcheck.h"
#include "ui/tttimeline.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// A whole line of 79 characters: its places end in "END".
const char kLongLine[] =
    "W300 1750 1850 WHITE\\SOMERSETSHIRE, TAUNTON, BISHOP HULL/DEVONSHIRE, EXETER END";

std::string Tafel() {
  return std::string("N Ann Example\r\nA 12 Example Street\r\nZ 5 Kinfold\r\n") +
         "B650 1850*     BROWN\r\nM460 1790 1880 MILLER\\Kent/Ohio\r\n"
         "J521 1700 1750.JONES\r\nS530 1780.1900:SMITH\r\n" +
         kLongLine + "\r\nW 05 Mar 1994\r\n";
}

std::string GoldenName(const char* what, int cols, int rows) {
  return "ui/golden/" + std::string(what) + "_" + std::to_string(cols) + "x" +
         std::to_string(rows) + ".txt";
}

TEST_F(MainWindowTest, WindowsAndDialogsAtLargerSizesMatchTheirGoldenScreens) {
  ASSERT_EQ(std::string(kLongLine).size(), 79u);
  dir.Write("A.TT", Tafel());
  Start("A.TT");
  const struct { int cols, rows; } sizes[] = {{120, 40}, {200, 60}};
  for (const auto& size : sizes) {
    backend.Resize(size.cols, size.rows);
    Press(keys::kTab);  // into the surname lines
    Check([&] {
      EXPECT_EQ(app.screen().rows(), size.rows);
      EXPECT_EQ(app.screen().cols(), size.cols);
      ExpectGoldenScreen(backend.Text(), GoldenName("main_window", size.cols, size.rows));
    });
    Press(keys::kDown);
    Press(keys::kReturn);  // the surname dialog on BROWN
    Check([&] {
      ASSERT_NE(app.Find<Ttsurnam>(), nullptr);
      ExpectGoldenScreen(backend.Text(), GoldenName("surname_dialog", size.cols, size.rows));
    });
    Press(keys::kEscape);
    Press(Key::Fn(8));
    Check([&] {
      ASSERT_NE(app.Find<Tttimeline>(), nullptr);
      ExpectGoldenScreen(backend.Text(), GoldenName("timeline", size.cols, size.rows));
    });
    Press(keys::kEscape);
    Press(Key::Fn(9));
    Check([&] {
      ASSERT_NE(app.Find<Ttcheck>(), nullptr);
      ExpectGoldenScreen(backend.Text(), GoldenName("check", size.cols, size.rows));
    });
    Press(keys::kEscape);
    Press(keys::kTab);  // back to the header lines for the next size
  }
  Run();
}

// Whether the main window's row that shows the long line holds it whole.
bool ShowsTheWholeLongLine(const HeadlessBackend& backend) {
  return backend.Shows(std::string(kLongLine) + " ");
}

TEST_F(MainWindowTest, AWholeLineShowsBesideTheScrollBarFrom82Columns) {
  dir.Write("A.TT", Tafel());
  Start("A.TT");
  const struct {
    int cols;
    bool whole;
  } cases[] = {{80, false}, {81, false}, {82, true}, {100, true}};
  for (const auto& c : cases) {
    backend.Resize(c.cols, 25);
    Check([&] {
      EXPECT_EQ(ShowsTheWholeLongLine(backend), c.whole) << c.cols << " columns\n"
                                                         << backend.Text();
    });
  }
  Run();
}

TEST_F(MainWindowTest, AResizeKeepsAnOpenDialogItsFocusAndWhatWasTyped) {
  dir.Write("A.TT", Tafel());
  Start("A.TT");
  Press(keys::kTab);
  Press(keys::kDown);
  Press(keys::kReturn);
  Press(keys::kEnd);
  Type("ER");  // BROWN becomes BROWNER, not yet stored
  std::string before;
  Check([&] { before = backend.Text(); });
  backend.Resize(120, 40);
  Check([&] {
    Ttsurnam* d = app.Find<Ttsurnam>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(app.active_form(), d);
    // Kept its size, in the middle of the larger screen.
    EXPECT_EQ(d->bounds(), (Rect{2 + 7, 1 + 20, 21, 78}));
    EXPECT_TRUE(backend.Shows("BROWNER")) << backend.Text();
  });
  backend.Resize(80, 25);
  Check([&] { EXPECT_EQ(backend.Text(), before); });
  // The focus stayed in the surname: typing goes on there.
  Type("S");
  Press(Key::Alt('X'));
  Run();
  ASSERT_GE(doc().LineCount(), 1u);
  EXPECT_NE(doc().Line(0).find("BROWNERS"), std::string::npos) << doc().Line(0);
}

TEST_F(MainWindowTest, ClicksAndMenusWorkWhereTheyAreDrawnOnALargerScreen) {
  dir.Write("A.TT", Tafel());
  Start("A.TT");
  backend.Resize(200, 60);
  // The surname lines start at screen row 13; JONES is the third.
  backend.DoubleClick(15, 10);
  Check([&] {
    Ttsurnam* d = app.Find<Ttsurnam>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(backend.Shows("JONES")) << backend.Text();
  });
  Press(keys::kEscape);
  // The File menu drops down from its place on the menu bar.
  backend.Click(1, 3);
  Check([&] {
    EXPECT_TRUE(app.menu_open());
    EXPECT_TRUE(backend.Shows("Ctrl+O")) << backend.Text();
  });
  Press(keys::kEscape);
  // A terminal smaller than 80x25 leaves the screen at 80x25.
  backend.Resize(70, 20);
  Check([&] {
    EXPECT_EQ(app.screen().rows(), 25);
    EXPECT_EQ(app.screen().cols(), 80);
  });
  Run();
}

}  // namespace
}  // namespace kinfold::testing
