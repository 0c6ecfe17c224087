// The message box, the input box, the PleaseWaitBox and the throttled redraw.
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "forms/forms_fixture.h"

namespace kinfold::testing {
namespace {

class Main : public Form {
 public:
  explicit Main(Application& app) : Form(app, "Main") {
    set_maximized(true);
    set_caption("Main");
  }
};

class DialogsTest : public FormsTest {
 protected:
  // Main is shown first so that the boxes open over a window. The tests then queue their steps,
  // and app.Run() works through them and returns when the queue is used up.
  void SetUp() override { app.Load<Main>().Show(); }
  // Runs `body` inside the loop, as a handler would.
  void InLoop(std::function<void()> body) { backend.Then(std::move(body)); }
};

// MsgBox runs a loop of its own inside the queued body and takes its keys from the same queue, so
// the keys must be queued before Run. The codes add the set of buttons to 256, which makes the
// second button the default: 257 is OK and Cancel, 259 is Yes, No and Cancel, 260 is Yes and No.
// Enter on 259 therefore answers No.
TEST_F(DialogsTest, MessageBoxButtonsDefaultsAndResults) {
  struct Case {
    int code;
    std::vector<Key> keys;
    int expected;
  } cases[] = {
      {0, {Key::Named(keys::kReturn)}, kIdOk},
      {0, {Key::Named(keys::kEscape)}, kIdOk},
      {257, {Key::Named(keys::kReturn)}, kIdCancel},
      {257, {Key::Named(keys::kTab, kShiftMask), Key::Named(keys::kReturn)}, kIdOk},
      {257, {Key::Named(keys::kEscape)}, kIdCancel},
      {259, {Key::Named(keys::kReturn)}, kIdNo},
      {259, {Key::Named(keys::kEscape)}, kIdCancel},
      {259, {Key::Char('y')}, kIdYes},
      {260, {Key::Named(keys::kReturn)}, kIdNo},
      {260, {Key::Named(keys::kEscape), Key::Char('Y')}, kIdYes},  // Esc has no button
      {260, {Key::Named(keys::kTab, kShiftMask), Key::Named(keys::kSpace)}, kIdYes},
      // Left and Right move between the buttons; Enter answers the one in focus.
      {259, {Key::Named(keys::kLeft), Key::Named(keys::kReturn)}, kIdYes},
      {259, {Key::Named(keys::kRight), Key::Named(keys::kReturn)}, kIdCancel},
      {259,
       {Key::Named(keys::kRight), Key::Named(keys::kRight), Key::Named(keys::kReturn)},
       kIdYes},
      {257, {Key::Named(keys::kLeft), Key::Named(keys::kReturn)}, kIdOk},
      {0, {Key::Named(keys::kRight), Key::Named(keys::kReturn)}, kIdOk},
  };
  for (const Case& c : cases) {
    // No button answers -1, so a box that did not run cannot pass for an answer.
    int result = -1;
    InLoop([&] { result = MsgBox(app, "Line one\r\nLine two", c.code, "TITLE"); });
    for (const Key& k : c.keys) backend.Press(k);
    app.Run();
    EXPECT_EQ(result, c.expected) << "code " << c.code;
  }
}

TEST_F(DialogsTest, MessageBoxShowsItsLinesTitleAndButtons) {
  std::string screen;
  // The snapshot and the Enter are queued before MsgBox blocks. The snapshot is thus taken while
  // the box is open, and the copy in screen outlives the box.
  InLoop([&] {
    backend.Then([&] { screen = backend.Text(); });
    backend.Press(keys::kReturn);
    MsgBox(app, "Are you sure?\r\n\r\n    (Could take a while!)", 260, "COMPLETE GENERATION");
  });
  app.Run();
  EXPECT_NE(screen.find(" COMPLETE GENERATION "), std::string::npos) << screen;
  EXPECT_NE(screen.find("│  Are you sure?"), std::string::npos) << screen;
  // The box puts two spaces before each line and keeps the line's own four, which makes six after
  // the border.
  EXPECT_NE(screen.find("│      (Could take a while!)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("<Yes>    ►No◄"), std::string::npos) << screen;  // No is the default
  EXPECT_FALSE(backend.Shows("Are you sure?"));                          // gone after the answer
}

// A window with a menu, keys of its own and the two buttons.
class Lister : public Form {
 public:
  explicit Lister(Application& app) : Form(app, "Lister") {
    Move(3, 5, 12, 50);
    set_caption("Lister");
    // These pairs are the keys that captions cannot tell; the F1 box prints them beside the ones
    // it finds in the menus and buttons.
    key_help = {{"Insert", "copy the file"}, {"Delete", "delete the file"}};
    Command1.Move(1, 2, 1, 8);
    Command1.set_caption("&OK");
    Command1.set_default(true);
    Command2.Move(3, 2, 1, 10);
    Command2.set_caption("Cancel");
    Command2.set_cancel(true);
    mnuHidden.set_visible(false);
  }
  MenuItem mnuFile{*this, "mnuFile", "&File"};
  MenuItem mnuOpen{mnuFile, "mnuOpen", "&Open\tCtrl+O", Key::Ctrl('O')};
  MenuItem mnuHeader{mnuFile, "mnuHeader", "&Header"};
  MenuItem mnuHeaderSave{mnuHeader, "mnuHeaderSave", "&Save\tF10", Key::Fn(10)};
  MenuItem mnuHidden{mnuFile, "mnuHidden", "&Secret\tCtrl+Q", Key::Ctrl('Q')};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};
};

TEST_F(DialogsTest, F1ListsTheKeysOfTheWindowInFront) {
  app.Load<Lister>().Show();
  std::string screen;
  backend.Press(Key::Fn(1));
  backend.Then([&] { screen = backend.Text(); });
  backend.Press(keys::kReturn);
  app.Run();
  // The key column is 11 characters wide, so "Insert" is followed by five spaces. The other lines
  // come from captions: the part after the tab is the key, an item of a submenu is led by its
  // parent as in "Header: Save", and "&OK" on the default button gives both Alt+O and Enter.
  for (const char* line :
       {" Keys ", "Insert     copy the file", "Delete     delete the file", "Ctrl+O     Open",
        "F10        Header: Save", "Alt+O      OK", "Tab        next control", "Enter      OK",
        "Esc        Cancel", "F6         next window"}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  EXPECT_EQ(screen.find("Secret"), std::string::npos) << "a hidden item has no key";
  EXPECT_FALSE(backend.Shows(" Keys ")) << "Enter closes the box";
  EXPECT_EQ(app.active_form()->name(), "Lister");
}

// The default text starts out selected, so Enter alone returns it and typing replaces it. Esc
// returns an empty string and not the default.
TEST_F(DialogsTest, InputBoxReturnsTheTextOrNothingWhenCancelled) {
  struct Case {
    std::string typed;
    int last_key;
    std::string expected;
  } cases[] = {
      {"", keys::kReturn, "default"},
      {"My Program 2.1", keys::kReturn, "My Program 2.1"},  // typing replaces the selection
      {"abc", keys::kEscape, ""},
  };
  for (const Case& c : cases) {
    std::string answer = "unset";
    InLoop([&] {
      // Typed before the box exists: the keys wait in the queue until InputBox starts its own
      // loop.
      backend.Type(c.typed);
      backend.Press(c.last_key);
      answer = InputBox(app, "This line is used to count the\r\nnumber of Tiny Tafel Lines.",
                        "NUMBER OF DATA LINES", "default");
    });
    app.Run();
    EXPECT_EQ(answer, c.expected) << c.typed;
  }
}

TEST_F(DialogsTest, PleaseWaitBoxLayoutAndTextCutAtItsEdge) {
  InLoop([&] {
    ShowPleaseWait(app, "OPENING TAFEL",
                   "Please wait Reading /a/very/long/path/to/some/MYTAFEL.TT...", 40);
    EXPECT_EQ(backend.Row(7).substr(0, 0), "");
    // A box 40 wide centred on 80 columns starts at column 20, and row 7 is its top border.
    // RowText holds one byte per cell, so substr counts columns; the UTF-8 of Text() would not
    // allow that.
    std::string row7 = backend.screen().RowText(7).substr(20, 40);
    EXPECT_NE(row7.find(" OPENING TAFEL "), std::string::npos) << backend.Text();
    // Row 9 is the middle of the interior; the text starts at column 2 of it.
    EXPECT_EQ(backend.screen().RowText(9).substr(20, 40),
              "\xB3  Please wait Reading /a/very/long/pat\xB3");
    // The bottom border is 40 cells: two corners and 38 line cells between them. The interior is
    // 38 wide too, and two columns of margin leave 36 characters of the text, up to "/pat".
    EXPECT_EQ(backend.screen().RowText(11).substr(20, 40),
              "\xC0" + std::string(38, '\xC4') + "\xD9");
    PleaseWaitTextSink(app)("Please wait Processing Record 7...");
    HidePleaseWait(app);
  });
  app.Run();
  EXPECT_FALSE(backend.Shows("Please wait"));
}

TEST_F(DialogsTest, WorkWithThePleaseWaitBoxShowsItsFailureTitledByItsCommand) {
  struct Case {
    const char* what;
    Status answer;
    bool shown;  // a message box follows the work
  } cases[] = {
      {"success", Status(), false},
      {"failure", ErrnoError("write", "/x/A.TT", ENOSPC), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool box_during_work = false;
    bool answered = false;
    // The work runs while the box is up and its Status decides the rest: success gives true and
    // nothing more, failure gives false after a message box with the error.
    InLoop([&] {
      answered =
          WithPleaseWait(app, {"SAVING TAFEL", "Please wait Saving A.TT...", 40}, "SAVE FILE", [&] {
            box_during_work = backend.Shows("Please wait Saving A.TT...");
            return c.answer;
          });
    });
    // Keys are queued just for the case that opens a message box. They stand behind the body in
    // the queue, so the message box's own loop takes them.
    if (c.shown) {
      backend.Then([&] {
        EXPECT_TRUE(backend.Shows("SAVE FILE")) << backend.Text();
        EXPECT_TRUE(backend.Shows("/x/A.TT")) << backend.Text();
        EXPECT_FALSE(backend.Shows("Please wait"));
      });
      backend.Press(keys::kReturn);
    }
    app.Run();
    EXPECT_TRUE(box_during_work);
    EXPECT_EQ(answered, c.answer.ok());
    EXPECT_FALSE(backend.Shows("Please wait"));
  }
}

class NameDialog : public Form {
 public:
  explicit NameDialog(Application& app) : Form(app, "Ttname") {
    Move(4, 7, 15, 63);
    Text1.Move(1, 2, 3, 42);
    Text1.set_border(true);
  }
  TextBox Text1{*this, "Text1"};
};

// The wait box comes and goes between two halves of a name. If it took the focus with it or
// rebuilt the dialog, " Doe" would not land behind "Jane".
TEST_F(DialogsTest, PleaseWaitBoxLeavesAnOpenDialogAndItsTextAlone) {
  NameDialog& name = app.Load<NameDialog>();
  name.Show();
  backend.Type("Jane");
  InLoop([&] {
    ShowPleaseWait(app, "GENERATING TAFEL", "Please wait Generating TAFEL...", 44);
    HidePleaseWait(app);
  });
  backend.Type(" Doe");
  app.Run();
  ASSERT_EQ(app.Find<NameDialog>(), &name);
  EXPECT_EQ(name.Text1.text(), "Jane Doe");
  EXPECT_EQ(app.active_form(), &name);
}

// The clock stands still except for one step, so the throttle can let one redraw through. The step
// comes after text 30000 was handed over, so text 30001 is the first to see the later time and is
// the one on the screen.
TEST_F(DialogsTest, RefreshNowIsThrottledAndTheLastTextReachesTheScreen) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  app.set_clock([&] { return now; });
  int drawn_during_work = 0;
  InLoop([&] {
    ShowPleaseWait(app, "GENERATING TAFEL", "Please wait Generating TAFEL...", 44);
    // Counted after the box was opened, so that its own drawing is left out.
    int before = backend.present_count();
    const auto text = PleaseWaitTextSink(app);
    for (int i = 1; i <= 65535; ++i) {
      text("Please wait Processing Record " + std::to_string(i) + "...");
      if (i == 30000) now += std::chrono::seconds(1);  // time passes: one redraw
    }
    drawn_during_work = backend.present_count() - before;
    EXPECT_TRUE(backend.Shows("Please wait Processing Record 30001..."));
  });
  app.Run();
  EXPECT_EQ(drawn_during_work, 1);
  // Back in the loop, the screen is drawn with the last text.
  EXPECT_TRUE(backend.Shows("Please wait Processing Record 65535..."));
}

// 100 ms after the box was drawn a new text is shown at once. The next text comes at the same
// instant and is held back until the loop runs again.
TEST_F(DialogsTest, TheFirstRefreshAfterAQuietSpellDrawsAtOnce) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  app.set_clock([&] { return now; });
  InLoop([&] {
    ShowPleaseWait(app, "SAVING TAFEL", "Please wait Saving A.TT...", 40);
    now += std::chrono::milliseconds(100);
    const auto text = PleaseWaitTextSink(app);
    text("Please wait Saving B.TT...");
    EXPECT_TRUE(backend.Shows("Please wait Saving B.TT..."));
    text("Please wait Saving C.TT...");
    EXPECT_FALSE(backend.Shows("Please wait Saving C.TT..."));
    backend.Then([&] { EXPECT_TRUE(backend.Shows("Please wait Saving C.TT...")); });
  });
  // Stands in the queue ahead of the check that the body adds, so the loop has a turn between the
  // body and that check.
  backend.Then([] {});
  app.Run();
}

}  // namespace
}  // namespace kinfold::testing
