// Check Tafel and the Timeline window, from the main window's keys.
#include "dialogs/ttsurnam.h"
#include "support/golden.h"
#include "ui/ttcheck.h"
#include "ui/tttimeline.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

const char kTafel[] =
    "N Ann Example\r\nA 12 Example Street\r\nZ 5 Kinfold\r\n"
    "B650 1850*     BROWN\r\nM460 1790 1880 MILLER\\Kent/Ohio\r\nJ521 1700 1750.JONES\r\n"
    "S530 1780.1900:SMITH\r\nW300 1900 1820 WHITE\r\nW 05 Mar 1994\r\n";

TEST_F(MainWindowTest, CheckSaysSoWhenNothingIsFound) {
  dir.Write("A.TT", "N Ann\r\nZ 1\r\nS530 1780 1900 SMITH\r\n");
  Start("A.TT");
  Press(Key::Fn(9));
  Check([&] {
    EXPECT_EQ(app.Find<Ttcheck>(), nullptr);
    EXPECT_TRUE(backend.Shows("CHECK TAFEL")) << backend.Text();
    EXPECT_TRUE(backend.Shows("No problems were found")) << backend.Text();
  });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(app.active_form(), main);
}

TEST_F(MainWindowTest, CheckListsTheFindingsAndOpensTheSurnameDialogOfOne) {
  dir.Write("A.TT", kTafel);
  Start("A.TT");
  Press(Key::Alt('F'));
  Type("c");  // File, Check Tafel
  Check([&] {
    Ttcheck* check = app.Find<Ttcheck>();
    ASSERT_NE(check, nullptr);
    // Saved as N, A, Z, then the data lines from line 4: JONES (line 5)
    // has a wrong code, WHITE (line 8) its years out of order.
    ASSERT_EQ(check->List1.ListCount(), 2);
    EXPECT_TRUE(check->List1.List(0).starts_with("     5  soundex     the code"))
        << check->List1.List(0);
    EXPECT_TRUE(check->List1.List(1).starts_with("     8  order       the first year"));
    EXPECT_TRUE(backend.Shows("Line 5: J521 1700 1750.JONES")) << backend.Text();
    EXPECT_TRUE(check->Command1.enabled());
  });
  Press(keys::kDown);
  Check([&] { EXPECT_TRUE(backend.Shows("Line 8: W300 1900 1820 WHITE")) << backend.Text(); });
  Press(keys::kReturn);
  Check([&] {
    EXPECT_EQ(app.Find<Ttcheck>(), nullptr);
    ASSERT_NE(app.Find<Ttsurnam>(), nullptr);
    EXPECT_EQ(main->List2.list_index(), 4);
    EXPECT_EQ(main->List2.text(), "W300 1900 1820 WHITE");
  });
  Run();
  // Checking changes nothing.
  EXPECT_EQ(doc().LineCount(), 5u);
}

// A surname dialog left open on another line would store that line's fields
// over the chosen one: the chosen line gets a dialog of its own.
TEST_F(MainWindowTest, CheckOpensTheChosenLineEvenWithASurnameDialogOpen) {
  dir.Write("A.TT", kTafel);
  Start("A.TT");
  main->List2.SetFocus();
  main->List2.set_list_index(0);
  Press(keys::kReturn);  // the surname dialog of BROWN, left open
  Check([&] {
    ASSERT_NE(app.Find<Ttsurnam>(), nullptr);
    EXPECT_EQ(app.Find<Ttsurnam>()->Text1.text(), "BROWN");
  });
  Press(Key::Fn(6));  // back to the main window
  Press(Key::Fn(9));
  Press(keys::kDown);
  Press(keys::kReturn);  // WHITE's finding
  Check([&] {
    Ttsurnam* dialog = app.Find<Ttsurnam>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Text1.text(), "WHITE");
    EXPECT_EQ(main->List2.list_index(), 4);
  });
  Press(Key::Alt('X'));  // E&xit stores WHITE's own fields
  Check([&] {
    EXPECT_EQ(doc().Line(0), "B650 1850*     BROWN");
    EXPECT_TRUE(doc().Line(4).ends_with("WHITE")) << doc().Line(4);
  });
  Run();
}

TEST_F(MainWindowTest, AFindingOfTheFileOrAHeaderLineIsNoLineToEdit) {
  dir.Write("A.TT", "A 1 Road\r\nZ 1\r\nS530 1780 1900 SMITH\r\n");
  Start("A.TT");
  Press(Key::Fn(9));
  Check([&] {
    Ttcheck* check = app.Find<Ttcheck>();
    ASSERT_NE(check, nullptr);
    ASSERT_EQ(check->List1.ListCount(), 1);
    EXPECT_TRUE(check->List1.List(0).starts_with("  file  name ")) << check->List1.List(0);
    EXPECT_TRUE(backend.Shows("The file as a whole:")) << backend.Text();
    EXPECT_FALSE(check->Command1.enabled());
  });
  Press(keys::kReturn);  // nothing to edit: the list stays
  Check([&] { EXPECT_NE(app.Find<Ttcheck>(), nullptr); });
  Press(keys::kEscape);
  Check([&] {
    EXPECT_EQ(app.Find<Ttcheck>(), nullptr);
    EXPECT_EQ(app.Find<Ttsurnam>(), nullptr);
  });
  Run();
}

// The unknown line was dropped by Open: the document as saved has none.
// Two lines of one lineage: Enter on the finding offers to merge them; Yes
// makes them one line, which Ctrl+Z takes back; No edits the line instead.
TEST_F(MainWindowTest, CheckOffersToMergeTwoLinesOfOneLineage) {
  dir.Write("A.TT",
            "N Ann\r\nZ 2 x\r\nB260 1800*1850 BAKER\\Kent\r\nB260 1700 1820 Baker\\Kent\r\n"
            "W 05 Mar 1994\r\n");
  Start("A.TT");
  Press(Key::Fn(9));
  Check([&] {
    Ttcheck* check = app.Find<Ttcheck>();
    ASSERT_NE(check, nullptr);
    ASSERT_EQ(check->List1.ListCount(), 1);
    EXPECT_TRUE(check->List1.List(0).find("overlap") != std::string::npos) << check->List1.List(0);
    EXPECT_TRUE(backend.Shows("merge the two into")) << backend.Text();
  });
  Press(keys::kReturn);
  Check([&] { EXPECT_TRUE(backend.Shows("Merge the two lines into")) << backend.Text(); });
  Press(Key::Char('Y'));
  Check([&] {
    EXPECT_EQ(app.Find<Ttcheck>(), nullptr);
    // The earlier line (Baker, first in order) keeps its marks and place.
    EXPECT_EQ(doc().Lines(), std::vector<std::string>{"B260 1700 1850 Baker\\Kent"});
    EXPECT_EQ(doc().Header(19), "Z 1 x");
  });
  Press(Key::Ctrl('Z'));
  Run();
  EXPECT_EQ(doc().Lines(),
            (std::vector<std::string>{"B260 1700 1820 Baker\\Kent", "B260 1800*1850 BAKER\\Kent"}));
  EXPECT_FALSE(doc().modified());
}

TEST_F(MainWindowTest, CheckGoldenScreen) {
  dir.Write("A.TT", std::string(kTafel) + "junk\r\n");
  Start("A.TT");
  Press(Key::Fn(9));
  Check([&] { ExpectGoldenScreen(backend.Text(), "ui/golden/check.txt"); });
  Press(keys::kEscape);
  Run();
}

TEST_F(MainWindowTest, TimelineGoldenScreen) {
  dir.Write("A.TT", kTafel);
  Start("A.TT");
  Press(Key::Fn(8));
  Check([&] { ExpectGoldenScreen(backend.Text(), "ui/golden/timeline.txt"); });
  Press(keys::kEscape);
  Run();
}

TEST_F(MainWindowTest, TimelineMovesThroughItsRowsAndEnterSelectsTheLine) {
  // More bars than rows: the keys scroll.
  std::string text = "N Ann\r\nZ 40\r\n";
  for (int i = 0; i < 40; ++i) {
    text += "A000 " + std::to_string(1800 + i) + " " + std::to_string(1850 + i) + " A" +
            std::to_string(100 + i) + "\r\n";
  }
  // The line without years sorts first and has no row: row i shows line i + 1.
  dir.Write("A.TT", text + "A000 0000 0000 NOYEARS\r\n");
  Start("A.TT");
  main->List2.SetFocus();
  Press(Key::Alt('V'));
  Type("t");
  struct Step {
    int key;
    int selected;
  } steps[] = {
      {keys::kDown, 1},    {keys::kEnd, 39}, {keys::kUp, 38},
      {keys::kPageUp, 21}, {keys::kHome, 0}, {keys::kPageDown, 17},
  };
  Check([&] {
    Tttimeline* timeline = app.Find<Tttimeline>();
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->List1.ListCount(), 40);
    EXPECT_EQ(timeline->List1.list_index(), 0);
  });
  for (const Step& s : steps) {
    Press(s.key);
    Check([&app = app, s] {
      EXPECT_EQ(app.Find<Tttimeline>()->List1.list_index(), s.selected) << s.key;
    });
  }
  Press(keys::kReturn);
  Check([&] {
    EXPECT_EQ(app.Find<Tttimeline>(), nullptr);
    EXPECT_EQ(main->List2.list_index(), 18);
    EXPECT_TRUE(main->List2.HasFocus());
  });
  Run();
}

TEST_F(MainWindowTest, TimelineWithoutYearsSaysSo) {
  dir.Write("A.TT", "N Ann\r\nZ 1\r\nS530 0000 0000 SMITH\r\n");
  Start("A.TT");
  Press(Key::Fn(8));
  Check([&] { EXPECT_TRUE(backend.Shows("no years to show")) << backend.Text(); });
  Press(keys::kReturn);  // no row to choose
  Check([&] { EXPECT_NE(app.Find<Tttimeline>(), nullptr); });
  Press(keys::kEscape);
  Check([&] { EXPECT_EQ(main->List2.list_index(), -1); });
  Run();
}

}  // namespace
}  // namespace kinfold::testing
