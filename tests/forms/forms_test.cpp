// Focus, keys, buttons, option groups, menus and the form lifecycle, as
// scenarios on the headless backend.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/dialog.h"
#include "forms/forms_fixture.h"
#include "host/cp437.h"

namespace kinfold::testing {
namespace {

// An entry dialog of the usual shape: boxes, a label, two frames of options
// and the two buttons.
class Entry : public Form {
 public:
  explicit Entry(Application& app) : Form(app, "Entry") {
    Move(2, 2, 18, 60);
    set_caption("Entry");
    Label1.Move(0, 1, 1, 8);
    Label1.set_caption("&Name:");
    Text1.Move(0, 10, 1, 20);
    Text2.Move(1, 10, 1, 20);
    Text3.Move(2, 10, 1, 20);
    Frame1.Move(3, 1, 5, 30);
    Frame1.set_caption("&Speed");
    for (int i = 0; i < 3; ++i) {
      Option1[i].Move(i, 1, 1, 10);
      // The captions are Opt&1 to Opt&3, so Alt with the digit reaches a button.
      Option1[i].set_caption(std::string("Opt&") + char('1' + i));
    }
    Option1[0].set_value(true);
    Frame2.Move(8, 1, 3, 30);
    Option2[0].Move(0, 1, 1, 10);
    Option2[1].Move(0, 12, 1, 10);
    Option2[1].set_value(true);
    Command1.Move(1, 40, 3, 10);
    Command1.set_caption("&OK");
    Command2.Move(5, 40, 3, 10);
    Command2.set_caption("Cancel");
    // Logs the focus as "+Name" and "-Name". controls() includes the option buttons inside the
    // frames, and they log the array's name without an index. A test that sets its own focus
    // handler on a control replaces this one, and the entry is then missing from the log.
    for (Control* c : controls()) {
      c->on_got_focus = [this, c] { log.push_back("+" + c->name()); };
      c->on_lost_focus = [this, c] { log.push_back("-" + c->name()); };
    }
    Command1.on_click = [this] { log.push_back("OK"); };
    Command2.on_click = [this] { log.push_back("Cancel"); };
  }

  Label Label1{*this, "Label1"};
  TextBox Text1{*this, "Text1"};
  TextBox Text2{*this, "Text2"};
  TextBox Text3{*this, "Text3"};
  Frame Frame1{*this, "Frame1"};
  ControlArray<OptionButton> Option1{Frame1, "Option1", 3};
  Frame Frame2{*this, "Frame2"};
  ControlArray<OptionButton> Option2{Frame2, "Option2", 2};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};
  std::vector<std::string> log;
};

class FocusTest : public FormsTest {
 protected:
  // Show already gives the focus to the first stop, Text1, before the loop has run.
  void SetUp() override {
    form = &app.Load<Entry>();
    form->Show();
  }
  // Presses each key and notes where the focus is after it.
  std::vector<std::string> Walk(const std::vector<Key>& presses) {
    std::vector<std::string> seen;
    for (const Key& k : presses) {
      backend.Press(k);
      // Each look at the focus is queued right behind its key, so it sees the state after that key
      // and before the next one. Run empties the queue before seen is returned, so the references
      // to it stay valid.
      backend.Then([&] { seen.push_back(FocusName()); });
    }
    app.Run();
    return seen;
  }
  Entry* form = nullptr;
};

// Text2 is disabled and Command2 invisible, so Tab goes from Text1 to Text3. A group counts as one
// stop, entered at the button that is on: index 0 in the first frame, index 1 in the second. After
// Command1 the walk wraps to Text1, and Shift+Tab goes the same way back.
TEST_F(FocusTest, TabWalksTheEnabledVisibleStopsAndEntersGroupsAtTheButtonThatIsOn) {
  form->Text2.set_enabled(false);
  form->Command2.set_visible(false);
  Key tab = Key::Named(keys::kTab), back = Key::Named(keys::kTab, kShiftMask);
  EXPECT_EQ(FocusName(), "Text1");
  EXPECT_EQ(Walk({tab, tab, tab, tab, tab, back, back}),
            (std::vector<std::string>{"Text3", "Option1(0)", "Option2(1)", "Command1", "Text1",
                                      "Command1", "Option2(1)"}));
}

// An index of -1 puts Text3 ahead of Text1, so Shift+Tab from Text1 reaches it and Tab leads back
// to Text1 and on to Text2.
TEST_F(FocusTest, TabIndexOrdersTheStops) {
  form->Text3.set_tab_index(-1);
  Key tab = Key::Named(keys::kTab);
  EXPECT_EQ(Walk({Key::Named(keys::kTab, kShiftMask), tab, tab}),
            (std::vector<std::string>{"Text3", "Text1", "Text2"}));
}

TEST_F(FocusTest, DisablingTheFocusedControlOrItsFramePassesTheFocusOn) {
  // Enter in a box disables it, Enter in an option disables its frame; each
  // enables itself again when the focus has left, so Enter walks the form.
  form->Text1.on_key_press = [this](int& key) {
    if (key == 13) {
      // Zero drops the key, so that Enter does nothing more after the control has been disabled.
      key = 0;
      form->Text1.set_enabled(false);
    }
  };
  // Runs as the focus leaves, when the next control has been chosen, so enabling the box again
  // does not bring the focus back.
  form->Text1.on_lost_focus = [this] { form->Text1.set_enabled(true); };
  form->Text2.SetFocus();
  form->Option1[0].on_key_press = [this](int& key) {
    if (key == 13) {
      key = 0;
      form->Frame1.set_enabled(false);
    }
  };
  form->Option1[0].on_lost_focus = [this] { form->Frame1.set_enabled(true); };
  form->Text1.SetFocus();
  // Forgets the focus moves of the setup, so that the log starts with the first Enter.
  form->log.clear();
  Key enter = Key::Named(keys::kReturn);
  backend.Press(enter);
  backend.Then([&] { EXPECT_EQ(FocusName(), "Text2"); });
  backend.Then([&] { form->Option1[0].SetFocus(); });
  backend.Press(enter);
  app.Run();
  EXPECT_EQ(FocusName(), "Option2(1)");
  EXPECT_TRUE(form->Text1.enabled());
  EXPECT_TRUE(form->Frame1.enabled());
  // Text1 and Option1(0) re-enable themselves on losing the focus instead of logging.
  EXPECT_EQ(form->log, (std::vector<std::string>{"+Text2", "-Text2", "+Option1", "+Option2"}));
}

// With a default button Enter clicks it and does not reach the key handler of the text box;
// without one the box gets key 13. A focused button takes Enter itself, even if another is the
// default. Esc goes to the cancel button wherever the focus is.
TEST_F(FocusTest, EnterAndEscAnswerTheDefaultAndCancelButtons) {
  struct Case {
    const char* focus;
    bool has_default;
    int key;
    const char* expected;  // what the log gets
  } cases[] = {
      {"Text1", true, keys::kReturn, "OK"},        {"Text1", false, keys::kReturn, "key 13"},
      {"Command2", true, keys::kReturn, "Cancel"},  // a focused button answers Enter
      {"Text1", true, keys::kEscape, "Cancel"},    {"Command1", true, keys::kEscape, "Cancel"},
  };
  for (const Case& c : cases) {
    // The form is shared by the cases, so each one sets the default button anew and does not
    // inherit it.
    form->Command1.set_default(c.has_default);
    form->Command2.set_cancel(true);
    form->FindControl(c.focus)->SetFocus();
    form->Text1.on_key_press = [this](int& key) {
      form->log.push_back("key " + std::to_string(key));
    };
    // Cleared after SetFocus, so that moving the focus there leaves no entries.
    form->log.clear();
    backend.Press(c.key);
    app.Run();
    std::vector<std::string> clicks;
    for (const auto& l : form->log) {
      // Drops the focus entries, which start with a sign, and keeps the clicks and keys.
      if (l[0] != '+' && l[0] != '-') clicks.push_back(l);
    }
    EXPECT_EQ(clicks, std::vector<std::string>{c.expected})
        << c.focus << " key " << c.key << " default " << c.has_default;
  }
}

// "a1c" arrives as "bc": a is changed and 1 is dropped. Home and Delete then take the b away, and
// "(" goes in front of the c. Key up reports the key pressed and not the character it became, so a
// gives 65 and the dropped 1 still gives 49. The code of "(" is 40, the same as the Down key, so
// 0x100 is added to keep the two apart.
TEST_F(FocusTest, KeyPressMayDropOrChangeAKeyAndKeyUpFollowsWithTheKeyCode) {
  std::vector<std::string> ups;
  form->Text1.on_key_press = [](int& key) {
    if (key >= '0' && key <= '9') key = 0;
    if (key == 'a') key = 'b';
  };
  form->Text1.on_key_up = [&](int code, int shift) {
    ups.push_back(std::to_string(code) + "/" + std::to_string(shift));
  };
  backend.Type("a1c");
  backend.Press(keys::kUp);
  backend.Press(keys::kDown);
  backend.Press(keys::kInsert);
  backend.Press(keys::kHome);
  backend.Press(keys::kDelete);
  backend.Press(Key::Char('('));  // not the Down key
  app.Run();
  EXPECT_EQ(form->Text1.text(), "(c");
  EXPECT_EQ(ups, (std::vector<std::string>{"65/0", "49/0", "67/0", "38/0", "40/0", "45/0", "36/0",
                                           "127/0", std::to_string(0x100 | '(') + "/0"}));
}

// Setting the empty text twice raises two changes though nothing differs. Two letters and a
// Backspace add three, which makes five.
TEST_F(FocusTest, ChangeFiresForTypingAndForEveryTextTheProgramSets) {
  int changes = 0;
  form->Text1.on_change = [&] { ++changes; };
  form->Text1.set_text("");
  form->Text1.set_text("");
  EXPECT_EQ(changes, 2);
  backend.Type("ab");
  backend.Press(keys::kBack);
  app.Run();
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(form->Text1.text(), "a");
}

// "Ann" replaces all eight selected characters. Home and Shift+Right then select the A, and the E
// takes its place.
TEST_F(FocusTest, TextBoxSelectionTypingReplacesIt) {
  form->Text1.set_text("Jane Doe");
  form->Text1.SelectAll();
  EXPECT_EQ(form->Text1.sel_start(), 0);
  EXPECT_EQ(form->Text1.sel_length(), 8);
  backend.Type("Ann");
  backend.Press(keys::kHome);
  backend.Press(Key::Named(keys::kRight, kShiftMask));
  backend.Type("E");
  app.Run();
  EXPECT_EQ(form->Text1.text(), "Enn");
}

TEST_F(FocusTest, TextLongerThanTheBoxScrollsUnderTheCaret) {
  form->Text1.SetFocus();
  std::string long_text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  backend.Type(long_text);
  app.Run();
  EXPECT_EQ(form->Text1.text(), long_text);
  Rect r = form->Text1.ScreenRect();
  std::string row = backend.screen().RowText(r.top).substr(r.left, 20);
  // The text has 36 characters and the box 20 cells. The caret stands behind the last character
  // and takes one cell, which leaves 19 characters, from index 36 - 19 = 17.
  EXPECT_EQ(row.substr(0, 19), long_text.substr(17, 19));

  // A text that fits, set after the long one, shows from its start, also one
  // as wide as the box (the caret then stays on its last cell).
  for (const std::string& text : {std::string("X.TT"), std::string(r.width, 'W')}) {
    // The text is set from inside the loop while the box is still scrolled to the end of the one
    // before.
    backend.Then([&] { form->Text1.set_text(text); });
    app.Run();
    EXPECT_EQ(backend.screen().RowText(r.top).substr(r.left, text.size()), text) << text;
  }
}

// Three Downs from the first button go to 1, 2 and round to 0, and Up goes back round to 2. Each
// arrow sets the button it reaches and raises its click, so four arrows give four clicks.
TEST_F(FocusTest, ArrowsMoveWithinAnOptionGroupOnly) {
  form->Option1[0].SetFocus();
  std::vector<std::string> clicks;
  for (int i = 0; i < 3; ++i) {
    // clicks is taken by reference to collect across the handlers, i by value because the loop
    // variable ends with the loop.
    form->Option1[i].on_click = [&clicks, i] {
      clicks.push_back("Option1(" + std::to_string(i) + ")");
    };
  }
  EXPECT_EQ(Walk({Key::Named(keys::kDown), Key::Named(keys::kDown), Key::Named(keys::kDown),
                  Key::Named(keys::kUp)}),
            (std::vector<std::string>{"Option1(1)", "Option1(2)", "Option1(0)", "Option1(2)"}));
  EXPECT_TRUE(form->Option1[2].value());
  EXPECT_FALSE(form->Option1[0].value());
  EXPECT_TRUE(form->Option2[1].value());  // the other frame's group is untouched
  EXPECT_EQ(clicks.size(), 4u);
}

// The answer is -1 when no button of the group is on or the container has none of its own.
// Choosing an index outside the group changes nothing, so 2 stays selected after both -1 and 3.
TEST_F(FocusTest, AnOptionGroupAnswersAndTakesTheIndexOfItsChosenButton) {
  EXPECT_EQ(SelectedOption(form->Frame1), 0);
  EXPECT_EQ(SelectedOption(form->Frame2), 1);
  SelectOption(form->Frame1, 2);
  EXPECT_EQ(SelectedOption(form->Frame1), 2);
  EXPECT_FALSE(form->Option1[0].value());
  EXPECT_EQ(SelectedOption(form->Frame2), 1);  // the other frame's group is untouched
  for (int outside : {-1, 3}) {
    SelectOption(form->Frame1, outside);
    EXPECT_EQ(SelectedOption(form->Frame1), 2) << outside;
  }
  form->Option1[2].set_value(false);
  EXPECT_EQ(SelectedOption(form->Frame1), -1);
  EXPECT_EQ(SelectedOption(*form), -1);  // the form itself holds no option buttons
}

TEST_F(FocusTest, AltLetterChoosesTheControlALabelPassingItOn) {
  // Starts away from Text1, so that the first Alt key has a move to make.
  form->Command2.SetFocus();
  backend.Press(Key::Alt('n'));  // the label "&Name:" hands it to Text1
  backend.Then([&] { EXPECT_EQ(FocusName(), "Text1"); });
  backend.Press(Key::Alt('3'));  // an option button is chosen and set
  backend.Then([&] { EXPECT_EQ(FocusName(), "Option1(2)"); });
  backend.Press(Key::Alt('S'));  // a frame passes to its first stop
  backend.Press(Key::Alt('o'));  // a button is clicked
  app.Run();
  EXPECT_TRUE(form->Option1[2].value());
  EXPECT_EQ(FocusName(), "Command1");
  EXPECT_EQ(form->log.back(), "OK");
}

TEST_F(FocusTest, AClickFocusesAndClicksTheControlUnderThePointer) {
  Rect r = form->Command2.ScreenRect();
  // The button is three rows high, and one row down is its middle.
  backend.Click(r.top + 1, r.left + 2);
  Rect o = form->Option1[1].ScreenRect();
  backend.Click(o.top, o.left);
  app.Run();
  EXPECT_EQ(FocusName(), "Option1(1)");
  EXPECT_TRUE(form->Option1[1].value());
  EXPECT_NE(std::find(form->log.begin(), form->log.end(), "Cancel"), form->log.end());
}

// The cut takes characters out behind the prefix and marks the place with three dots. With width
// 20 and a prefix of 10, the dots leave room for the last seven characters, "nn/X.TT". With width
// 12 just two cells follow the prefix, too few for the dots, so the text is simply cut off at the
// right. A text as long as the width stays whole.
TEST(CutLeft, ALongTextKeepsItsEndAndItsPrefix) {
  struct Case {
    const char* text;
    int width;
    size_t keep;
    const char* shown;
  } cases[] = {
      {"/home/ann/paf", 13, 0, "/home/ann/paf"},
      {"/home/ann/paf", 12, 0, "...e/ann/paf"},
      {"/home/ann/genealogy/FAMILY/X.TT", 16, 0, "...y/FAMILY/X.TT"},
      {"Kinfold - /home/ann/X.TT", 20, 10, "Kinfold - ...nn/X.TT"},
      {"Kinfold - /home/ann/X.TT", 12, 10, "Kinfold - /h"},  // no room for a mark
      {"abc", 0, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutLeft(c.text, c.width, c.keep), c.shown) << c.text << " in " << c.width;
  }
}

// A border takes one cell on each side, with the title in the top one, and a menu bar takes one
// more row. The main window thus keeps 25 - 3 = 22 rows and 78 columns, starting at row 2. The
// dialog of 18 by 72 keeps 16 by 70.
TEST(FormGeometry, ControlsArePlacedInTheInteriorBelowTitleAndMenuBars) {
  HeadlessBackend backend;
  Application app(backend);
  struct Case {
    bool maximized;
    bool menu;
    Rect outer;
    Rect interior;
  } cases[] = {
      {true, true, {0, 0, 25, 80}, {2, 1, 22, 78}},    // the main window
      {false, false, {3, 2, 18, 72}, {4, 3, 16, 70}},  // a dialog
      {false, false, {7, 20, 5, 40}, {8, 21, 3, 38}},  // the PleaseWaitBox
  };
  for (const Case& c : cases) {
    auto form = std::make_unique<Form>(app, "F");
    // Declared after the form, so it is also destroyed before the form it belongs to.
    std::unique_ptr<MenuItem> menu;
    if (c.menu) menu = std::make_unique<MenuItem>(*form, "mnuFile", "&File");
    form->set_maximized(c.maximized);
    form->Move(c.outer.top, c.outer.left, c.outer.height, c.outer.width);
    EXPECT_EQ(form->bounds(), c.outer);
    EXPECT_EQ(form->InteriorOnScreen(), c.interior);
    menu.reset();
  }
}

class Panel : public Form {
 public:
  explicit Panel(Application& app) : Form(app, "Panel") {
    // Without a border the interior starts at row 0, column 0 of the screen, so the test can use
    // the places given here as screen rows.
    set_border(BorderStyle::kNone);
    Move(0, 0, 12, 30);
    Help.Move(0, 0, 5, 16);
    Help.set_border(true);
    Help.set_caption("Optional.  The phone number of the person.");
    Right.Move(5, 0, 1, 16);
    Right.set_alignment(Alignment::kRight);
    Right.set_caption("Searching:");
    Sized.Move(6, 0, 1, 3);
    // Lets the width of 3 grow with the caption. "Default Data Set: /home/" has 24 characters,
    // which is the width the test expects.
    Sized.set_auto_size(true);
    Sized.set_caption("Default Data Set: /home/");
    Picture1.Move(7, 0, 4, 12);
    Picture1.set_border(true);
    Picture1.Print("first line");
    // The next line starts three columns in. The interior is 10 wide, so seven characters fit and
    // "cut at " is what remains of the text.
    Picture1.set_current_x(3);
    Picture1.Print("cut at the edge");
  }
  Label Help{*this, "Help"};
  Label Right{*this, "Right"};
  Label Sized{*this, "Sized"};
  PictureBox Picture1{*this, "Picture1"};
};

TEST_F(FormsTest, LabelsWrapAlignAndSizeThemselvesAndPictureBoxesPrint) {
  app.Load<Panel>().Show();
  app.Run();
  auto cells = [&](int r, int n) {
    // Cut to n cells while a cell is still one byte; in UTF-8 a line character takes several
    // bytes, and the count would be wrong.
    std::string t = backend.screen().RowText(r).substr(0, n);
    return kinfold::Cp437ToUtf8(t);
  };
  EXPECT_EQ(cells(0, 16), "┌──────────────┐");
  // Inside its border the label is 14 wide. "Optional.  The" fills a row exactly, with both spaces
  // kept, and "phone number of" would need 15, so "of" moves to the next row.
  EXPECT_EQ(cells(1, 16), "│Optional.  The│");
  EXPECT_EQ(cells(2, 16), "│phone number  │");
  EXPECT_EQ(cells(3, 16), "│of the person.│");
  // The caption has 10 characters in a label of 16, so six spaces come before it.
  EXPECT_EQ(cells(5, 16), "      Searching:");
  EXPECT_EQ(cells(6, 26), "Default Data Set: /home/  ");
  EXPECT_EQ(app.Find<Panel>()->Sized.bounds().width, 24);
  EXPECT_EQ(cells(8, 12), "│first line│");
  EXPECT_EQ(cells(9, 12), "│   cut at │");
}

// What a frame keeps of the frame before.

// A claim on rows 5-9, columns 10-29, and whether each write leaves it
// standing: only a write into it, a clear or a resize drops it.
TEST(ScreenClaims, AClaimStandsUntilSomethingIsWrittenIntoIt) {
  const Rect claimed{5, 10, 5, 20};
  const struct {
    const char* what;
    std::function<void(Screen&)> write;
    bool stands;
  } cases[] = {
      {"nothing", [](Screen&) {}, true},
      {"a cell beside it", [](Screen& s) { Canvas(s, s.rect(), 0, 0).Put(5, 9, 'x', 0, 7); }, true},
      {"a cell in it", [](Screen& s) { Canvas(s, s.rect(), 0, 0).Put(9, 29, 'x', 0, 7); }, false},
      {"a text ending before it",
       [](Screen& s) { Canvas(s, s.rect(), 0, 0).Text(6, 0, "0123456789", 0, 7); }, true},
      {"a text reaching into it",
       [](Screen& s) { Canvas(s, s.rect(), 0, 0).Text(6, 0, "01234567890", 0, 7); }, false},
      {"a fill below it",
       [](Screen& s) {
         Canvas(s, s.rect(), 0, 0).Fill(Rect{10, 0, 3, 80}, ' ', 0, 7);
       },
       true},
      {"a fill over its corner",
       [](Screen& s) {
         // The fill covers rows 0 to 5 and columns 0 to 10, so it shares the one cell at row 5,
         // column 10 with the claim.
         Canvas(s, s.rect(), 0, 0).Fill(Rect{0, 0, 6, 11}, ' ', 0, 7);
       },
       false},
      {"a box around it",
       [](Screen& s) {
         // The box spans rows 4 to 10 and columns 9 to 30. It draws its edges alone, and these run
         // just outside the claim.
         Canvas(s, s.rect(), 0, 0).Box(Rect{4, 9, 7, 22}, 0, 7);
       },
       true},
      {"a canvas clipped away from it",
       [](Screen& s) {
         // The fill asks for the whole screen, but the canvas ends at row 4. What counts is the
         // cells written, not the rectangle asked for.
         Canvas(s, Rect{0, 0, 5, 80}, 0, 0).Fill(Rect{0, 0, 25, 80}, ' ', 0, 7);
       },
       true},
      {"a clear", [](Screen& s) { s.Clear(' ', 7, 0); }, false},
      {"a resize", [](Screen& s) { s.Resize(30, 90); }, false},
  };
  for (const auto& c : cases) {
    Screen screen;
    const uint64_t id = screen.Claim(claimed);
    c.write(screen);
    // Claim hands out an id, and Reclaim with that id and the same rectangle succeeds if nothing
    // was written there in between. Asking uses the claim up, whatever the answer is.
    EXPECT_EQ(screen.Reclaim(id, claimed), c.stands) << c.what;
    // Either way it is gone now.
    EXPECT_FALSE(screen.Reclaim(id, claimed)) << c.what;
  }
  Screen screen;
  const uint64_t id = screen.Claim(claimed);
  // One column wider is another rectangle and is refused, though nothing was written.
  EXPECT_FALSE(screen.Reclaim(id, Rect{5, 10, 5, 21})) << "another rectangle";
  const uint64_t again = screen.Claim(claimed);
  // A copy holds the same cells but not the claims. The original can still redeem its own after
  // the copy was made and asked.
  Screen copy = screen;
  EXPECT_FALSE(copy.Reclaim(again, claimed)) << "a copy";
  EXPECT_TRUE(screen.Reclaim(again, claimed));
}

// Writes each cell as its character and two letters for its colours, so a change of colour alone
// makes the strings differ. The line ends keep screens of different shape apart.
std::string Cells(const Screen& screen) {
  std::string out;
  for (int r = 0; r < screen.rows(); ++r) {
    for (int c = 0; c < screen.cols(); ++c) {
      const Cell& cell = screen.at(r, c);
      out += static_cast<char>(cell.ch);
      out += static_cast<char>('a' + cell.fg);
      out += static_cast<char>('a' + cell.bg);
    }
    out += '\n';
  }
  return out;
}

// The headless backend copies only the rows written since it last took the
// same screen; every kind of write must reach it.
TEST(HeadlessScreen, EveryWriteReachesTheBackendThatCopiesOnlyChangedRows) {
  const struct {
    const char* what;
    std::function<void(Screen&)> write;
  } writes[] = {
      {"a cell", [](Screen& s) { Canvas(s, s.rect(), 0, 0).Put(3, 4, 'x', 1, 2); }},
      {"a cell's colour alone", [](Screen& s) { Canvas(s, s.rect(), 0, 0).Put(3, 4, 'x', 1, 3); }},
      {"a text", [](Screen& s) { Canvas(s, s.rect(), 0, 0).Text(7, 70, "cut at the edge", 4, 5); }},
      {"a fill of rows",
       [](Screen& s) {
         Canvas(s, s.rect(), 0, 0).Fill(Rect{10, 5, 4, 30}, '#', 6, 1);
       }},
      {"a fill of rows partly done",
       [](Screen& s) {
         // Rows 12 and 13 already hold these cells from the fill before and rows 14 and 15 do not,
         // so one call mixes rows that change with rows that do not.
         Canvas(s, s.rect(), 0, 0).Fill(Rect{12, 5, 4, 30}, '#', 6, 1);
       }},
      {"a column",
       [](Screen& s) {
         // Changes a single cell in each of the 25 rows, so all of them have to be copied.
         Canvas(s, s.rect(), 0, 0).Fill(Rect{0, 79, 25, 1}, '|', 2, 3);
       }},
      {"a box",
       [](Screen& s) {
         Canvas(s, s.rect(), 0, 0).Box(Rect{15, 40, 6, 20}, 7, 1);
       }},
      {"a clear", [](Screen& s) { s.Clear('.', 8, 1); }},
      {"a write after the clear",
       [](Screen& s) { Canvas(s, s.rect(), 0, 0).Text(24, 0, "last row", 15, 4); }},
  };
  HeadlessBackend backend;
  Screen screen;
  // The first Present hands over the whole screen; the later ones build on that copy. The writes
  // pile up on one screen, so the order of the table matters.
  backend.Present(screen);
  for (const auto& w : writes) {
    w.write(screen);
    backend.Present(screen);
    EXPECT_EQ(Cells(backend.screen()), Cells(screen)) << w.what;
  }
  // Another screen of the same size, then the first again.
  Screen other;
  Canvas(other, other.rect(), 0, 0).Text(0, 0, "other", 1, 2);
  // The backend's copy was made from the first screen. If it looked at written rows alone, the old
  // rows would stay under the one row of text written here.
  backend.Present(other);
  EXPECT_EQ(Cells(backend.screen()), Cells(other));
  // Nothing was written to this screen since its last turn, yet all of it has to be taken again
  // because another one came between.
  backend.Present(screen);
  EXPECT_EQ(Cells(backend.screen()), Cells(screen));
  // A new size means that the rows copied so far cannot be kept.
  screen.Resize(30, 90);
  Canvas(screen, screen.rect(), 0, 0).Text(29, 80, "corner", 1, 2);
  backend.Present(screen);
  EXPECT_EQ(Cells(backend.screen()), Cells(screen));
}

// A list reads its rows from its model each frame: a model changed behind
// its back shows at the next frame, though the list kept its rows.
TEST_F(FormsTest, AListShowsItsModelChangedBehindItsBackAtTheNextFrame) {
  // A model whose items the test can change directly; it has no means to tell the list about it.
  class Items : public ListModel {
   public:
    int Count() const override { return static_cast<int>(items.size()); }
    std::string Item(int index) const override { return items[static_cast<size_t>(index)]; }
    std::vector<std::string> items{"ALPHA", "BRAVO", "CHARLIE"};
  };
  Items items;
  class Lists : public Form {
   public:
    explicit Lists(Application& app) : Form(app, "Lists") {
      Move(2, 2, 10, 30);
      List1.Move(0, 0, 5, 28);
    }
    ListBox List1{*this, "List1"};
  };
  Lists& form = app.Load<Lists>();
  form.List1.set_model(&items);
  form.Show();
  app.Run();
  ASSERT_TRUE(backend.Shows("BRAVO")) << backend.Text();
  // No call to the list follows, so the new text can reach the screen only if drawing asks the
  // model again.
  items.items[1] = "BRAVISSIMO";
  app.Present();
  EXPECT_TRUE(backend.Shows("BRAVISSIMO")) << backend.Text();
  // The count falls to two, so the row that showed the last item has to be blanked and not just
  // left undrawn.
  items.items.pop_back();
  app.Present();
  EXPECT_FALSE(backend.Shows("CHARLIE")) << backend.Text();
}

// Menus.

class MenuForm : public Form {
 public:
  explicit MenuForm(Application& app) : Form(app, "Main") {
    set_maximized(true);
    set_caption("Main");
    // Runs before the submenu is shown, so the visibility set here already counts for the list of
    // items that is about to open.
    mnuHeader.on_click = [this] {
      mnuHeaderOpen.set_visible(header_exists);
      log.push_back("header opened");
    };
    // Hidden from the start, which also puts the shortcut of the item under it out of action.
    mnuEdit.set_visible(false);
    // These items log their names. mnuHeader is left out because it has a handler of its own.
    for (MenuItem* m :
         {&mnuNew, &mnuHeaderOpen, &mnuHeaderSave, &mnuComplete, &mnuExit, &mnuNotAdded}) {
      m->on_click = [this, m] { log.push_back(m->name()); };
    }
    List1.Move(1, 0, 10, 78);
  }
  MenuItem mnuFile{*this, "mnuFile", "&File"};
  MenuItem mnuNew{mnuFile, "mnuNew", "&New\tCtrl+N", Key::Ctrl('N')};
  MenuItem mnuSep1{mnuFile, "mnuSep1", "-"};
  MenuItem mnuHeader{mnuFile, "mnuHeader", "&Header"};
  MenuItem mnuHeaderOpen{mnuHeader, "mnuHeaderOpen", "&Open\tF4", Key::Fn(4)};
  MenuItem mnuHeaderSave{mnuHeader, "mnuHeaderSave", "&Save\tF10", Key::Fn(10)};
  MenuItem mnuGenerate{mnuFile, "mnuGenerate", "&Generate"};
  MenuItem mnuComplete{mnuGenerate, "mnuComplete", "&Complete File\tCtrl+C", Key::Ctrl('C')};
  MenuItem mnuExit{mnuFile, "mnuExit", "E&xit\tCtrl+X", Key::Ctrl('X')};
  MenuItem mnuEdit{*this, "mnuEdit", "&Edit"};
  MenuItem mnuNotAdded{mnuEdit, "mnuNotAdded", "&Surname's Not Added\tCtrl+E", Key::Ctrl('E')};
  ListBox List1{*this, "List1"};
  bool header_exists = false;
  std::vector<std::string> log;
};

class MenuTest : public FormsTest {
 protected:
  void SetUp() override {
    form = &app.Load<MenuForm>();
    form->Show();
  }
  MenuForm* form = nullptr;
};

// A shortcut works without opening its menu, also for an item two levels down such as F10. What
// matters is that the menus above it are visible: Ctrl+E does nothing until Edit is shown. Ctrl
// with x counts the same as with X.
TEST_F(MenuTest, ShortcutsWorkWhileTheirMenusAreVisible) {
  backend.Press(Key::Ctrl('N'));
  backend.Press(Key::Fn(10));
  backend.Press(Key::Ctrl('C'));
  backend.Press(Key::Ctrl('E'));  // under the hidden Edit menu: nothing
  backend.Then([&] { form->mnuEdit.set_visible(true); });
  backend.Press(Key::Ctrl('E'));
  backend.Press(Key::Ctrl('x'));
  app.Run();
  EXPECT_EQ(form->log, (std::vector<std::string>{"mnuNew", "mnuHeaderSave", "mnuComplete",
                                                 "mnuNotAdded", "mnuExit"}));
}

// Header is opened twice to show that its click is raised each time and before the items are
// listed. At first header_exists is false and Open is missing. Esc closes just the submenu, the
// flag is set, and the second opening lists Open, which is then first and takes the Enter.
TEST_F(MenuTest, OpeningASubmenuRaisesItsClickBeforeItsItemsShow) {
  backend.Press(Key::Alt('f'));
  backend.Then([&] {
    EXPECT_TRUE(backend.Shows("│ New    Ctrl+N │")) << backend.Text();
    EXPECT_TRUE(backend.Shows("├"));
  });
  backend.Type("h");
  backend.Then([&] {
    EXPECT_TRUE(backend.Shows("│ Save   F10 │")) << backend.Text();
    EXPECT_FALSE(backend.Shows("Open"));
  });
  backend.Press(keys::kEscape);
  backend.Then([&] { form->header_exists = true; });
  backend.Press(keys::kReturn);  // the highlight is still on Header
  backend.Then([&] { EXPECT_TRUE(backend.Shows("│ Open    F4 │")) << backend.Text(); });
  backend.Press(keys::kReturn);
  app.Run();
  EXPECT_EQ(form->log,
            (std::vector<std::string>{"header opened", "header opened", "mnuHeaderOpen"}));
  EXPECT_FALSE(app.menu_open());
}

TEST_F(MenuTest, ArrowsSkipSeparatorsAndOpenNestedMenus) {
  backend.Press(Key::Alt('F'));
  backend.Press(keys::kDown);    // past the separator to Header
  backend.Press(keys::kDown);    // Generate
  backend.Press(keys::kRight);   // its submenu
  backend.Press(keys::kReturn);  // Complete File
  // The menu opens afresh with the highlight on its first item, New, and not on Generate where it
  // was left. That is why one Up wraps to Exit.
  backend.Press(Key::Alt('F'));
  backend.Press(keys::kUp);  // wraps to Exit
  backend.Press(keys::kReturn);
  app.Run();
  EXPECT_EQ(form->log, (std::vector<std::string>{"mnuComplete", "mnuExit"}));
}

TEST_F(MenuTest, ClicksOpenMenusAndChooseItems) {
  backend.Click(1, 2);  // "File" on the menu bar
  backend.Then([&] { EXPECT_TRUE(app.menu_open()); });
  // Row 0 is the title, row 1 the menu bar and row 2 the border of the open menu, so its first
  // item is on row 3.
  backend.Click(3, 4);  // the first item, New
  backend.Click(1, 2);
  backend.Click(20, 40);  // outside: closes
  app.Run();
  EXPECT_EQ(form->log, std::vector<std::string>{"mnuNew"});
  EXPECT_FALSE(app.menu_open());
}

// Lifecycle: modal, modeless, unload, paint.

class Dialog : public Form {
 public:
  // The log belongs to the caller and must outlive the dialog, which still writes to it while it
  // is being unloaded.
  Dialog(Application& app, std::vector<std::string>& log) : Form(app, "Dialog"), log_(log) {
    Move(5, 10, 10, 40);
    set_caption("Dialog");
    set_control_box(true);
    Text1.Move(0, 1, 1, 20);
    Command1.Move(2, 1, 3, 12);
    Command1.set_caption("&Ask");
    Command1.on_click = [this] {
      // Runs a loop of its own inside this click; the answer is logged when it returns, before the
      // dialog is painted again.
      int answer = MsgBox(this->app(), "Sure?", kMbYesNo | kMbDefaultButton2, "ASK");
      log_.push_back("answer " + std::to_string(answer));
    };
    Command2.Move(2, 20, 3, 12);
    Command2.set_caption("Close");
    Command2.set_cancel(true);
    Command2.on_click = [this] {
      Unload();
      // The object stays until the handler has returned.
      log_.push_back("closed with " + Text1.text());
    };
    // Set in the constructor, which is in time because Load raises the event after the form has
    // been built.
    on_load = [this] { log_.push_back("load"); };
    on_paint = [this] { log_.push_back("paint"); };
    on_unload = [this] { log_.push_back("unload"); };
  }
  TextBox Text1{*this, "Text1"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};

 private:
  std::vector<std::string>& log_;
};

class LifecycleTest : public FormsTest {
 protected:
  void SetUp() override {
    main = &app.Load<MenuForm>();
    main->Show();
    // Replaces the logging handler of MenuForm. ShowModal does not return until the dialog has
    // closed, so this entry follows those of the dialog itself.
    main->mnuNew.on_click = [this] {
      ModalResult r = app.Load<Dialog>(log).ShowModal();
      log.push_back(r == ModalResult::kUnloaded ? "modal unloaded" : "modal other");
    };
  }
  MenuForm* main = nullptr;
  std::vector<std::string> log;
};

// The dialog is painted when it appears and again each time a message box uncovers it. Enter takes
// the default, No, which is 7, and y gives Yes, which is 6. Esc clicks Close: the unload is logged
// first, then the rest of the click handler, and last the menu handler that had waited in
// ShowModal. A second "load" would mean that the shortcut got past the dialog.
TEST_F(LifecycleTest, AMessageBoxOverAModalDialogOverTheMainForm) {
  backend.Press(Key::Ctrl('N'));
  backend.Type("x");
  backend.Press(Key::Ctrl('N'));  // the main form's shortcut does not reach past the dialog
  backend.Press(Key::Alt('a'));
  backend.Then([&] { EXPECT_TRUE(backend.Shows("Sure?")); });
  backend.Press(keys::kReturn);  // No is the default
  backend.Press(Key::Alt('a'));
  backend.Type("y");
  backend.Press(keys::kEscape);
  app.Run();
  EXPECT_EQ(log, (std::vector<std::string>{"load", "paint", "answer 7", "paint", "answer 6",
                                           "paint", "unload", "closed with x", "modal unloaded"}));
  EXPECT_EQ(app.Find<Dialog>(), nullptr);
  EXPECT_EQ(app.active_form(), main);
}

TEST_F(LifecycleTest, ModelessFormsShareTheLoopAndStayAboveTheMainWindow) {
  Dialog& d = app.Load<Dialog>(log);
  d.Show();
  backend.Type("ab");
  // Row 20 is below the dialog, which covers rows 5 to 14. The click makes the main window active
  // but does not bring it in front.
  backend.Click(20, 5);  // the main window, outside the dialog
  backend.Press(Key::Ctrl('E'));
  backend.Then([&] {
    EXPECT_EQ(app.active_form(), main);
    EXPECT_TRUE(backend.Shows(" Dialog ")) << backend.Text();  // still drawn on top
  });
  backend.Press(Key::Fn(6));  // back to the dialog
  // Goes to the text box where it was left, behind "ab", so the dialog kept both its text and its
  // focus.
  backend.Type("c");
  app.Run();
  EXPECT_EQ(d.Text1.text(), "abc");
  main->mnuEdit.set_visible(true);
}

TEST_F(LifecycleTest, ScreenSettingsAndControlsFoundByName) {
  Dialog& d = app.Load<Dialog>(log);
  d.Show();
  app.settings().active_title_color = colors::kMagenta;
  app.settings().desktop_color = colors::kBlue;
  app.settings().desktop_fill = ' ';
  // Another form's control, by the form's and the control's names.
  auto* text = dynamic_cast<TextBox*>(app.FindForm("Dialog")->FindControl("Text1"));
  ASSERT_NE(text, nullptr);
  text->set_text("set by name");
  // The main window is shrunk to 3 rows by 10 columns, since maximized it would cover the desktop
  // cells checked below.
  main->set_maximized(false);
  main->Move(0, 0, 3, 10);
  app.Run();
  const Screen& s = backend.screen();
  // Ten columns in is well inside the title bar. The dialog is the active form and shows the new
  // colour, while the title of the main window keeps the inactive one.
  EXPECT_EQ(s.at(d.bounds().top, d.bounds().left + 10).bg, colors::kMagenta);  // active
  EXPECT_EQ(s.at(0, 5).bg, colors::kDarkGrey);                                 // inactive
  EXPECT_EQ(s.at(24, 79).bg, colors::kBlue);
  EXPECT_EQ(s.at(24, 79).ch, ' ');
  EXPECT_TRUE(backend.Shows("set by name"));
}

TEST_F(LifecycleTest, AnUnloadedFormIsBuiltAfreshByTheNextLoad) {
  Dialog& first = app.Load<Dialog>(log);
  first.Show();
  backend.Type("old");
  backend.Press(keys::kEscape);
  // After this the reference first points to a form that is gone; ask Find instead.
  app.Run();
  EXPECT_EQ(app.Find<Dialog>(), nullptr);
  // The text box is empty and "load" is logged a second time, so nothing of the earlier dialog was
  // kept.
  Dialog& second = app.Load<Dialog>(log);
  EXPECT_EQ(second.Text1.text(), "");
  EXPECT_EQ(std::count(log.begin(), log.end(), "load"), 2);
}

TEST_F(LifecycleTest, TheKeyThatClosesADialogIsNotReleasedInTheFormBelow) {
  std::vector<int> ups;
  main->List1.on_key_up = [&](int code, int) { ups.push_back(code); };
  main->List1.SetFocus();
  app.Load<Dialog>(log).Show();
  backend.Press(keys::kEscape);  // the dialog's cancel button unloads it
  backend.Press(keys::kInsert);  // now in the main window
  app.Run();
  // Esc went down in the dialog, so its release must not turn up here, though the list has the
  // focus by then.
  EXPECT_EQ(ups, std::vector<int>{keys::kInsert});
}

TEST_F(LifecycleTest, ClosingByTheControlBoxUnloads) {
  Dialog& d = app.Load<Dialog>(log);
  d.Show();
  // The control box sits at the left of the title bar. Closing by it runs no click of the Close
  // button, so "unload" is the last entry and no "closed with" follows.
  backend.Click(d.bounds().top, d.bounds().left + 2);
  app.Run();
  EXPECT_EQ(app.Find<Dialog>(), nullptr);
  EXPECT_EQ(log.back(), "unload");
}

TEST_F(LifecycleTest, PaintIsRaisedWhenTheFormIsUncovered) {
  Dialog& d = app.Load<Dialog>(log);
  d.Show();
  app.Run();
  EXPECT_EQ(std::count(log.begin(), log.end(), "paint"), 1);
  // Opened from inside the loop, as a handler would do it; when the Enter closes it, the dialog
  // below counts as uncovered and is painted a second time.
  backend.Then([&] { MsgBox(app, "covering", kMbOkOnly); });
  backend.Press(keys::kReturn);
  backend.Then([&] { EXPECT_EQ(std::count(log.begin(), log.end(), "paint"), 2); });
  backend.Type("z");  // typing repaints nothing
  app.Run();
  EXPECT_EQ(std::count(log.begin(), log.end(), "paint"), 2);
}

TEST_F(LifecycleTest, AModalLoopWaitingOnAnEmptyQueueEndsAtOnce) {
  int starved = 0;
  // Takes the place of the fixture's handler, which would fail the test, because running out of
  // input is what is tested here.
  backend.set_on_starved([&] { ++starved; });
  ModalResult r = app.Load<Dialog>(log).ShowModal();
  // The loop gives up after one report and says so in its result, so a script that is too short
  // cannot hang the tests.
  EXPECT_EQ(r, ModalResult::kNoInput);
  EXPECT_EQ(starved, 1);
}

// A dialog that answers the typed text with OK; Cancel answers nothing.
class Question : public kinfold::Dialog<std::string> {
 public:
  // The base is written with its namespace because the Dialog form above hides the template of the
  // same name.
  explicit Question(Application& app) : kinfold::Dialog<std::string>(app, "Question") {
    Move(5, 10, 10, 40);
    Text1.Move(0, 1, 1, 20);
    Command1.Move(2, 1, 1, 8);
    Command1.set_caption("OK");
    Command1.set_default(true);
    // Done records the answer and ends Exec. Cancel unloads without it, which leaves Exec with
    // nothing to return.
    Command1.on_click = [this] { Done(Text1.text()); };
    Command2.Move(4, 1, 1, 8);
    Command2.set_caption("Cancel");
    Command2.set_cancel(true);
    Command2.on_click = [this] { Unload(); };
  }
  TextBox Text1{*this, "Text1"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};
};

// The optional keeps two cases apart that look alike: OK on an empty box answers an empty string,
// while Cancel or a lack of input answers no string at all.
TEST_F(LifecycleTest, ADialogAnswersWhatDoneGaveItAndNothingWhenClosedOtherwise) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::optional<std::string> answer;
  } cases[] = {
      {"OK", {Key::Char('a'), Key::Named(keys::kReturn)}, "a"},
      {"OK on an empty box", {Key::Named(keys::kReturn)}, ""},
      {"Cancel", {Key::Char('a'), Key::Named(keys::kEscape)}, std::nullopt},
      {"input that ran out", {Key::Char('a')}, std::nullopt},
  };
  // The last case runs out of input on purpose, which the fixture would report as a failure.
  backend.set_on_starved([] {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Key& key : c.keys) backend.Press(key);
    EXPECT_EQ(app.Load<Question>().Exec(), c.answer);
    // Exec leaves the dialog unloaded, so the next one starts afresh.
    EXPECT_EQ(app.Find<Question>(), nullptr);
  }
}

TEST_F(LifecycleTest, AModalFormBlocksClicksOnTheFormsBelow) {
  main->List1.AddItem("one");
  main->List1.AddItem("two");
  backend.Press(Key::Ctrl('N'));
  Rect r = main->List1.ScreenRect();
  // Aims at the second item, in a column to the right of the dialog, which ends at column 49.
  // Without the block the click would select index 1; the list must stay at -1.
  backend.Click(r.top + 1, r.left + 60);  // beside the dialog
  backend.Press(keys::kEscape);
  app.Run();
  EXPECT_EQ(main->List1.list_index(), -1);
}

// Lists.

// 100,000 items made on demand, counting what the list reads.
class CountingModel : public ListModel {
 public:
  int Count() const override { return 100000; }
  std::string Item(int index) const override {
    // Counts each text that is asked for. The member is mutable because Item is const.
    ++reads;
    char text[16];
    std::snprintf(text, sizeof text, "Item %06d", index);
    return text;
  }
  mutable int reads = 0;
};

class ListTest : public FormsTest {
 protected:
  void SetUp() override {
    form = &app.Load<MenuForm>();
    form->Show();
  }
  MenuForm* form = nullptr;
};

// The list shows ten rows, so End puts 99999 at the bottom and 99990 at the top. Reading 40 items
// is four screenfuls, far from going through the whole model. PageUp then moves nine rows to
// 99990, Up goes one further to 99989 and takes the top along. The wheel scrolls three rows to
// 99986 and leaves the selection alone.
TEST_F(ListTest, AHundredThousandItemsCostOnlyTheRowsShownPerKey) {
  CountingModel model;
  form->List1.set_model(&model);
  form->List1.SetFocus();
  app.Present();
  // Leaves out what the first drawing has read.
  model.reads = 0;
  backend.Press(keys::kEnd);
  app.Run();
  EXPECT_EQ(form->List1.list_index(), 99999);
  EXPECT_EQ(form->List1.top_index(), 99990);
  EXPECT_LE(model.reads, 40);
  Rect r = form->List1.ScreenRect();
  EXPECT_EQ(backend.screen().RowText(r.bottom() - 1).substr(r.left, 11), "Item 099999");
  backend.Press(keys::kPageUp);
  backend.Press(keys::kUp);
  backend.Wheel(r.top, r.left, true);
  app.Run();
  EXPECT_EQ(form->List1.list_index(), 99989);
  EXPECT_EQ(form->List1.top_index(), 99986);
}

// Adding puts each item in its sorted place and keeps duplicates. SetList does not sort again: B
// replaces M and stays at index 3 behind both Cs. Removing item 0 moves the selected B from 3 to
// 2, and removing B itself leaves no selection. An index outside the list reads as an empty text.
TEST_F(ListTest, SortedListsPlaceItemsAndKeepReplacedOnesWhereTheyStand) {
  ListBox& l = form->List1;
  l.set_sorted(true);
  for (const char* s : {"M", "C", "X", "A", "C"}) l.AddItem(s);
  std::vector<std::string> items;
  for (int i = 0; i < l.ListCount(); ++i) items.push_back(l.List(i));
  EXPECT_EQ(items, (std::vector<std::string>{"A", "C", "C", "M", "X"}));
  l.set_list_index(3);
  l.SetList(3, "B");
  EXPECT_EQ(l.List(3), "B");
  l.RemoveItem(0);
  EXPECT_EQ(l.list_index(), 2);  // the selection follows its item
  l.RemoveItem(2);
  EXPECT_EQ(l.list_index(), -1);
  EXPECT_EQ(l.List(-1), "");
  EXPECT_EQ(l.List(99), "");
}

TEST_F(ListTest, ClicksSelectAndADoubleClickRaisesDblClick) {
  ListBox& l = form->List1;
  for (int i = 0; i < 30; ++i) l.AddItem("line " + std::to_string(i));
  std::vector<std::string> events;
  l.on_click = [&] { events.push_back("click " + std::to_string(l.list_index())); };
  l.on_dbl_click = [&] { events.push_back("dbl " + std::to_string(l.list_index())); };
  Rect r = l.ScreenRect();
  backend.Click(r.top + 2, r.left + 3);
  // The first press of the pair is a click of its own, so the log shows "click 4" and then "dbl
  // 4".
  backend.DoubleClick(r.top + 4, r.left + 3);
  // Scrolls by one row, which makes the top index 1, and neither selects an item nor raises a
  // click.
  backend.Click(r.bottom() - 1, r.right() - 1);  // the scroll bar's down arrow
  app.Run();
  EXPECT_EQ(events, (std::vector<std::string>{"click 2", "click 4", "dbl 4"}));
  EXPECT_EQ(l.top_index(), 1);
  EXPECT_EQ(FocusName(), "List1");
}

}  // namespace
}  // namespace kinfold::testing
