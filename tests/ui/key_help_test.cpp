// F1 lists the keys of the window in front, its Enter and Esc among them.
#include <functional>
#include <string>
#include <vector>

#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// One test walks a table of windows: each row opens a window from the main window, F1 brings up
// the box of keys, and the screen text is copied while that box is up. Enter then closes the box
// and the row's own keys close the window, and only after that is the copy searched for the lines
// that must be there and those that must not. The rows share one running program, so each has to
// leave the main window in front for the next.
const char kTafel[] = "N Ann Example\r\nZ 2\r\nA352 1800 1850 ADAMS\r\nB000 1810 1860 BAKER\r\n";

// The lambdas in the table reach the fixture through a KeyHelpTest&. Code in the class that TEST_F
// derives may not use a protected member through a reference to its base, so the members they need
// are made public here.
class KeyHelpTest : public MainWindowTest {
 public:
  using MainWindowTest::Check;
  using MainWindowTest::dir;
  using MainWindowTest::main;
  using MainWindowTest::Press;
  using MainWindowTest::Type;
};

TEST_F(KeyHelpTest, EachWindowListsItsOwnKeys) {
  dir.Write("A.TT", kTafel);
  dir.Write("THEIRS.TT", "N Theo\r\nZ 1\r\nA352 1790 1820 ADAMS\r\n");
  // A listed data set, so that the settings do not search the drive.
  dir.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=/old/,87\r\n");
  Start("A.TT");
  struct Case {
    const char* window;
    std::function<void(KeyHelpTest&)> open;
    std::vector<std::string> lines;  // in the box
    std::vector<std::string> absent;
    std::vector<int> close;  // the keys that close the window again
  };
  const std::vector<Case> cases = {
      {"Timeline",
       [](KeyHelpTest& t) { t.Press(Key::Fn(8)); },
       {"Enter      select the line in the main window", "Esc        Close"},
       {},
       {keys::kEscape}},
      {"Check",
       [](KeyHelpTest& t) { t.Press(Key::Fn(9)); },
       {"Enter      edit the line of the finding", "Esc        Close"},
       {},
       {keys::kEscape}},
      {"Match",
       [](KeyHelpTest& t) {
         t.Press(Key::Fn(7));
         t.Type("THEIRS.TT");
         t.Press(keys::kReturn);
       },
       {"Enter      how to reach them, and both lines", "Esc        Close"},
       {},
       {keys::kEscape}},
      {"data set settings",
       [](KeyHelpTest& t) { t.Press(Key::Ctrl('R')); },
       {"Esc        close without a choice", "Enter      Ok"},
       {},
       {keys::kEscape}},
      {"surname dialog",
       [](KeyHelpTest& t) {
         t.Press(keys::kTab);
         t.Press(keys::kReturn);
       },
       {"Enter      next field", "Esc        Cancel", "Alt+X      Exit"},
       {},
       {keys::kEscape}},
      {"person selection",
       [](KeyHelpTest& t) {
         t.dir.Write("tree.ged", "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /ADAMS/\n");
         t.Check([&t] { t.main->SetDefaultDataSet(t.dir.path() + "/tree.ged"); });
         t.Press(Key::Ctrl('A'));
       },
       {"Enter      from the number to Generate TAFEL", "Esc        Cancel"},
       {},
       {keys::kEscape}},
      {"a message box with the focus moved to No",
       [](KeyHelpTest& t) {
         t.Check([&t] { t.main->List2.SetFocus(); });
         t.Press(keys::kDelete);  // a change, so that Exit asks
         t.Press(Key::Ctrl('X'));
         // Moves the focus from Yes to No. The row wants Enter listed as No and not as Yes, so the
         // box has to follow the focus and not a fixed default button.
         t.Press(keys::kTab);
       },
       {"Left, Right the button beside", "Enter      No"},
       {"Enter      Yes"},
       {keys::kEscape}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    c.open(*this);
    // Declared outside the lambda because it is filled when Run plays the queued steps and is read
    // after Run returns.
    std::string screen;
    Press(Key::Fn(1));
    Check([&] {
      screen = backend.Text();
      EXPECT_TRUE(backend.Shows(" Keys ")) << screen;
    });
    Press(keys::kReturn);  // closes the box
    for (int key : c.close) Press(key);
    Run();
    for (const std::string& line : c.lines) {
      EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
    }
    for (const std::string& line : c.absent) {
      EXPECT_EQ(screen.find(line), std::string::npos) << line << "\n" << screen;
    }
    // An ASSERT, not an EXPECT: with a window left open, the keys of the next row would go to the
    // wrong place.
    ASSERT_EQ(app.active_form(), main);
  }
}

}  // namespace
}  // namespace kinfold::testing
