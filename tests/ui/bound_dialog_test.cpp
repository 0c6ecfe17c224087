// An open surname dialog stays bound to the line it was opened on: whatever
// moves the main window's selection meanwhile, its E&xit stores into that
// line; commands that would leave it editing what is gone close it first,
// asking about what was typed in it.
#include <functional>
#include <string>
#include <vector>

#include "dialogs/entry_dialog.h"
#include "dialogs/ttsurnam.h"
#include "ui/file_process.h"
#include "ui/ttcheck.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// CARTER's code is wrong, so that Check has a finding on it.
const char kFour[] =
    "N Ann Example\r\nZ 4\r\n"
    "A352 1800 1850 ADAMS\r\nB260 1810 1860 BAKER\r\nC600 1820 1870 CARTER\r\n"
    "D120 1830 1880 DAVIS\r\n";
const char kAdams[] = "A352 1800 1850 ADAMS";
const char kAdamson[] = "A352 1800 1850 Adamson";
const char kBaker[] = "B260 1810 1860 BAKER";
const char kCarter[] = "C600 1820 1870 CARTER";
const char kDavis[] = "D120 1830 1880 DAVIS";
// The screen row of the main window's "Press the <INSERT> key" label.
constexpr int kLabel1Row = 23;

class BoundDialogTest : public MainWindowTest {
 public:
  // The steps of the tables below use these.
  using MainWindowTest::app;
  using MainWindowTest::backend;
  using MainWindowTest::Check;
  using MainWindowTest::doc;
  using MainWindowTest::main;
  using MainWindowTest::Press;
  using MainWindowTest::Type;

 protected:
  void SetUp() override {
    dir.Write("FOUR.TT", kFour);
    dir.Write("OTHER.TT", "N Zed\r\nZ 1\r\nZ000 1700 1750 ZED\r\n");
    dir.Write("THEIRS.TT", "N Theo\r\nZ 1\r\nA352 1790 1820 ADAMS\r\n");
    Start("FOUR.TT");
  }

 public:
  // Tab Down Enter: the surname dialog on ADAMS, whose surname is then typed
  // over (the loaded text is selected).
  void EditAdams() {
    Press(keys::kTab);
    Press(keys::kDown);
    Press(keys::kReturn);
    Check([&] {
      ASSERT_NE(app.Find<Ttsurnam>(), nullptr);
      EXPECT_EQ(app.Find<Ttsurnam>()->Text1.text(), "ADAMS");
    });
    Type("Adamson");
  }
  void ExpectAsked(const std::string& question) {
    Check([this, question] {
      EXPECT_TRUE(backend.Shows("KEEP CHANGES")) << backend.Text();
      EXPECT_TRUE(backend.Shows(question)) << backend.Text();
    });
  }
  std::vector<std::string> Lines() { return doc().Lines().ToVector(); }
};

struct Move {
  const char* name;
  // The keys, from the surname dialog of ADAMS with "Adamson" typed, that
  // move the selection and go back to the dialog, or that close it.
  std::function<void(BoundDialogTest&)> keys;
  std::vector<std::string> lines;  // after the dialog's E&xit
};

TEST_F(BoundDialogTest, ExitStoresIntoItsOwnLineWhateverMovedTheSelection) {
  const std::vector<Move> moves = {
      {"Timeline chooses BAKER",
       [](BoundDialogTest& t) {
         t.Press(Key::Fn(6));
         t.Press(Key::Fn(8));
         t.Press(keys::kDown);
         t.Press(keys::kReturn);
         t.Check([&t] { EXPECT_EQ(t.main->List2.list_index(), 1); });
         t.Press(Key::Fn(6));
       },
       {kAdamson, kBaker, kCarter, kDavis}},
      {"Check edits CARTER: the open dialog is kept, CARTER's opens",
       [](BoundDialogTest& t) {
         t.Press(Key::Fn(6));
         t.Press(Key::Fn(9));
         t.Check([&t] {
           Ttcheck* check = t.app.Find<Ttcheck>();
           ASSERT_NE(check, nullptr);
           for (int i = 0; i < check->List1.ListCount(); ++i) {
             if (check->List1.List(i).find("soundex") != std::string::npos) {
               check->List1.set_list_index(i);
             }
           }
         });
         t.Press(keys::kReturn);
         t.ExpectAsked("Keep the changes to ADAMS?");
         t.Press(Key::Char('Y'));
         t.Check([&t] {
           ASSERT_NE(t.app.Find<Ttsurnam>(), nullptr);
           EXPECT_EQ(t.app.Find<Ttsurnam>()->Text1.text(), "CARTER");
           EXPECT_EQ(t.doc().Line(0), kAdamson);
         });
       },
       {kAdamson, kBaker, "C636 1820 1870 CARTER", kDavis}},
      {"Match",
       [](BoundDialogTest& t) {
         t.Press(Key::Fn(6));
         t.Press(Key::Fn(7));
         t.Type("THEIRS.TT");
         t.Press(keys::kReturn);
         t.Check([&t] { EXPECT_TRUE(t.backend.Shows("Matching Tafels")) << t.backend.Text(); });
         t.Press(keys::kEscape);
         t.Press(Key::Fn(6));
       },
       {kAdamson, kBaker, kCarter, kDavis}},
      {"a click on the label for a new line",
       [](BoundDialogTest& t) {
         t.Press(Key::Fn(6));
         t.backend.Click(kLabel1Row, 3);
         t.Check([&t] { EXPECT_EQ(t.main->List2.list_index(), -1); });
       },
       {kAdamson, kBaker, kCarter, kDavis}},
      {"Delete of another line",
       [](BoundDialogTest& t) {
         t.Press(Key::Fn(6));
         t.Press(keys::kDown);
         t.Press(keys::kDelete);
         t.Check([&t] { EXPECT_EQ(t.main->List2.list_index(), 1); });
         t.Press(Key::Fn(6));
       },
       {kAdamson, kCarter, kDavis}},
      {"Delete of its own line: E&xit adds it anew",
       [](BoundDialogTest& t) {
         t.Press(Key::Fn(6));
         t.Press(keys::kDelete);
         t.Check([&t] { EXPECT_EQ(t.doc().Line(0), kBaker); });
         t.Press(Key::Fn(6));
       },
       {kAdamson, kBaker, kCarter, kDavis}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    main->List1.SetFocus();
    main->List2.set_list_index(-1);
    EditAdams();
    m.keys(*this);
    Press(Key::Alt('X'));
    Run();
    EXPECT_EQ(app.Find<Ttsurnam>(), nullptr);
    EXPECT_EQ(Lines(), m.lines);
    // The next move starts from FOUR.TT as it was.
    ClearTafel(doc());
    doc().AddLines({kAdams, kBaker, kCarter, kDavis});
    main->LinesChanged();
  }
}

TEST_F(BoundDialogTest, ANewLineIsAddedWhereverTheSelectionMoved) {
  Press(keys::kTab);
  Press(keys::kInsert);
  Type("Lee");
  Press(Key::Fn(6));
  Press(Key::Fn(8));
  Press(keys::kDown);
  Press(keys::kDown);
  Press(keys::kReturn);
  Check([&] { EXPECT_EQ(main->List2.list_index(), 2); });
  Press(Key::Fn(6));
  Press(Key::Alt('X'));
  Run();
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{kAdams, kBaker, kCarter, kDavis, "L000           Lee"}));
}

// Open and New would leave the dialog editing a line of a document that is
// gone: it closes first, and its typing is kept only in the old document.
TEST_F(BoundDialogTest, OpenAndNewCloseTheDialogFirst) {
  struct Case {
    const char* name;
    std::function<void(BoundDialogTest&)> keys;
    std::vector<std::string> lines;
    bool dialog_open;
  };
  const std::vector<Case> cases = {
      {"Open, kept, not saved",
       [](BoundDialogTest& t) {
         t.Press(Key::Ctrl('O'));
         t.ExpectAsked("Keep the changes to ADAMS?");
         t.Press(Key::Char('Y'));
         t.Check([&t] {
           EXPECT_EQ(t.doc().Line(0), kAdamson);
           EXPECT_TRUE(t.backend.Shows("Save changes to FOUR.TT?")) << t.backend.Text();
         });
         t.Press(Key::Char('N'));
         t.Check([&t] { ASSERT_NE(t.app.Find<FileProcess>(), nullptr); });
         t.Type("OTHER.TT");
         t.Press(keys::kReturn);
       },
       {"Z000 1700 1750 ZED"},
       false},
      {"Open, dropped",
       [](BoundDialogTest& t) {
         t.Press(Key::Ctrl('O'));
         t.Press(Key::Char('N'));
         t.Type("OTHER.TT");
         t.Press(keys::kReturn);
       },
       {"Z000 1700 1750 ZED"},
       false},
      {"Open, cancelled at the question",
       [](BoundDialogTest& t) {
         t.Press(Key::Ctrl('O'));
         t.Press(keys::kEscape);
         t.Check([&t] { EXPECT_EQ(t.app.Find<FileProcess>(), nullptr); });
       },
       {kAdams, kBaker, kCarter, kDavis},
       true},
      {"New, dropped",
       [](BoundDialogTest& t) {
         t.Press(Key::Ctrl('N'));
         t.ExpectAsked("Keep the changes to ADAMS?");
         t.Press(Key::Char('N'));
         t.Check([&t] { EXPECT_TRUE(t.backend.Shows("NEW TAFEL")) << t.backend.Text(); });
         t.Press(Key::Char('Y'));
       },
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditAdams();
    Press(Key::Fn(6));
    c.keys(*this);
    Run();
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(app.Find<Ttsurnam>() != nullptr, c.dialog_open);
    if (Ttsurnam* open = app.Find<Ttsurnam>()) open->Unload();
    ClearTafel(doc());
    doc().AddLines({kAdams, kBaker, kCarter, kDavis});
    doc().set_modified(false);
    main->LinesChanged();
    main->List1.SetFocus();
    main->List2.set_list_index(-1);
    Run();
  }
}

TEST_F(BoundDialogTest, ExitAndTheControlBoxAskAboutTypingBeforeSaving) {
  EditAdams();
  Press(Key::Fn(6));
  Press(Key::Ctrl('X'));
  ExpectAsked("Keep the changes to ADAMS?");
  Press(keys::kEscape);
  Check([&] {
    EXPECT_FALSE(app.quitting());
    ASSERT_NE(app.Find<Ttsurnam>(), nullptr);
    EXPECT_EQ(app.Find<Ttsurnam>()->Text1.text(), "Adamson");
  });
  backend.Click(0, 2);  // the main window's control box
  ExpectAsked("Keep the changes to ADAMS?");
  Press(Key::Char('Y'));
  Check([&] { EXPECT_TRUE(backend.Shows("Save changes to FOUR.TT?")) << backend.Text(); });
  Press(Key::Char('Y'));
  Run();
  EXPECT_TRUE(app.quitting());
  EXPECT_NE(dir.Read("FOUR.TT").find(kAdamson), std::string::npos) << dir.Read("FOUR.TT");
}

TEST_F(BoundDialogTest, ADialogWithoutTypingClosesWithoutAQuestion) {
  Press(keys::kTab);
  Press(keys::kDown);
  Press(keys::kReturn);
  Press(Key::Fn(6));
  Press(Key::Ctrl('X'));
  Run();
  EXPECT_TRUE(app.quitting());
}

// A window that a menu opens comes to the front over the dialogs beside the
// main window and takes the keys; closed, it leaves them as they were.
TEST_F(BoundDialogTest, AWindowFromTheMenusComesToTheFront) {
  struct Case {
    const char* name;
    std::function<void(BoundDialogTest&)> open;  // the dialog, from the main window
    const char* dialog;
  };
  const std::vector<Case> cases = {
      {"surname dialog", [](BoundDialogTest& t) { t.EditAdams(); }, "Surname Entry"},
      {"address dialog",
       [](BoundDialogTest& t) {
         t.Check([&t] {
           t.main->List1.SetFocus();
           t.main->List1.set_list_index(1);
         });
         t.Press(keys::kReturn);
       },
       "Submitters Address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(*this);
    Press(Key::Fn(6));
    Press(Key::Fn(8));
    Check([&] {
      EXPECT_FALSE(backend.Shows(c.dialog)) << backend.Text();
      EXPECT_TRUE(backend.Shows("ADAMS")) << backend.Text();
      EXPECT_TRUE(backend.Shows("DAVIS")) << backend.Text();
      ASSERT_NE(app.active_form(), nullptr);
      EXPECT_EQ(app.active_form()->name(), "Tttimeline");
    });
    Press(keys::kEscape);
    Check([&] { EXPECT_TRUE(backend.Shows(c.dialog)) << backend.Text(); });
    Run();
    for (EntryDialog* open : app.FindAll<EntryDialog>()) open->Unload();
    Run();
  }
}

// The row a list marks when the focus comes to it with nothing selected is
// the row Enter and Delete act on.
TEST_F(BoundDialogTest, TheMarkedRowIsTheSelectedRow) {
  Press(keys::kTab);
  Check([&] {
    EXPECT_TRUE(main->List2.HasFocus());
    EXPECT_EQ(main->List2.list_index(), -1);
  });
  Press(keys::kReturn);
  Check([&] {
    ASSERT_NE(app.Find<Ttsurnam>(), nullptr);
    EXPECT_EQ(app.Find<Ttsurnam>()->Text1.text(), "ADAMS");
  });
  Press(keys::kEscape);
  Check([&] { main->List2.set_list_index(-1); });
  Press(keys::kDelete);
  Run();
  EXPECT_EQ(Lines(), (std::vector<std::string>{kBaker, kCarter, kDavis}));
}

}  // namespace
}  // namespace kinfold::testing
