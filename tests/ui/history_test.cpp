// Undo and redo in the main window: Ctrl+Z and Ctrl+Y, the Edit menu, the
// mark of a changed document in the caption, and the history across Save
// and Open.
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

const char kTafel[] =
    "N Ann Example\r\nZ 3 Kinfold Generator and Editor\r\n"
    "B000 1800 1850 B\r\nD000 1800 1850 D\r\nF000 1800 1850 F\r\nW 05 Mar 1994\r\n";

class HistoryTest : public MainWindowTest {
 protected:
  void SetUp() override {
    dir.Write("MYTAFEL.TT", kTafel);
    Start("MYTAFEL.TT");
  }
  void DeleteLine(int i) {
    Check([this, i] {
      main->List2.SetFocus();
      main->List2.set_list_index(i);
    });
    Press(keys::kDelete);
  }
  std::vector<std::string> Lines() { return doc().Lines().ToVector(); }
  const std::vector<std::string> kRead = {"B000 1800 1850 B", "D000 1800 1850 D",
                                          "F000 1800 1850 F"};
};

TEST_F(HistoryTest, CtrlZUndoesADeletionAndCtrlYDoesItAgain) {
  Check([&] {
    EXPECT_EQ(main->caption(), "Kinfold - MYTAFEL.TT");
    EXPECT_TRUE(main->mnuEdit.visible());
    EXPECT_FALSE(main->mnuUndo.enabled());
    EXPECT_FALSE(main->mnuRedo.enabled());
  });
  DeleteLine(1);
  DeleteLine(0);
  Check([&] {
    EXPECT_EQ(Lines(), std::vector<std::string>{"F000 1800 1850 F"});
    EXPECT_EQ(doc().Header(19), "Z 1 Kinfold Generator and Editor");
    EXPECT_EQ(main->caption(), "Kinfold - MYTAFEL.TT*");
    EXPECT_TRUE(main->mnuUndo.enabled());
  });
  Press(Key::Ctrl('Z'));
  Check([&] {
    EXPECT_EQ(Lines(), (std::vector<std::string>{"B000 1800 1850 B", "F000 1800 1850 F"}));
    EXPECT_EQ(doc().Header(19), "Z 2 Kinfold Generator and Editor");
    EXPECT_TRUE(main->mnuRedo.enabled());
  });
  Press(Key::Ctrl('Z'));
  Check([&] {
    EXPECT_EQ(Lines(), kRead);
    EXPECT_EQ(doc().Header(19), "Z 3 Kinfold Generator and Editor");
    EXPECT_EQ(main->caption(), "Kinfold - MYTAFEL.TT");  // as the file holds it
    EXPECT_FALSE(doc().modified());
    EXPECT_FALSE(main->mnuUndo.enabled());
  });
  Press(Key::Ctrl('Z'));  // nothing more to undo
  Press(Key::Ctrl('Y'));
  Check([&] {
    EXPECT_EQ(Lines(), (std::vector<std::string>{"B000 1800 1850 B", "F000 1800 1850 F"}));
    EXPECT_EQ(main->caption(), "Kinfold - MYTAFEL.TT*");
  });
  // The Edit menu's items do the same.
  Check([&] { main->mnuUndo.on_click(); });
  Run();
  EXPECT_EQ(Lines(), kRead);
}

TEST_F(HistoryTest, SavingKeepsTheHistoryAndOpenStartsANewOne) {
  DeleteLine(0);
  Press(Key::Ctrl('S'));
  Press(keys::kReturn);  // the suggested name
  Check([&] {
    EXPECT_EQ(main->caption(), "Kinfold - MYTAFEL.TT");
    EXPECT_TRUE(backend.Shows("Saved MYTAFEL.TT: 2 lines")) << backend.Text();
    EXPECT_EQ(dir.Read("MYTAFEL.TT").find("B000"), std::string::npos);
  });
  Press(Key::Ctrl('Z'));
  Check([&] {
    EXPECT_EQ(Lines(), kRead);
    EXPECT_EQ(main->caption(), "Kinfold - MYTAFEL.TT*");
    // Undo is no save: the file keeps what was saved.
    EXPECT_EQ(dir.Read("MYTAFEL.TT").find("B000"), std::string::npos);
  });
  Press(Key::Ctrl('Y'));
  Check([&] { EXPECT_EQ(main->caption(), "Kinfold - MYTAFEL.TT"); });
  // Each command says in the status row what it did.
  Press(Key::Fn(10));
  Check([&] { EXPECT_TRUE(backend.Shows("Header written to Tafel.Hdr")) << backend.Text(); });
  Press(Key::Fn(4));
  Check([&] { EXPECT_TRUE(backend.Shows("Header read from Tafel.Hdr")) << backend.Text(); });
  Press(Key::Ctrl('Z'));
  Check([&] { EXPECT_TRUE(backend.Shows("Undone")) << backend.Text(); });
  Press(Key::Ctrl('Z'));
  // Open (the changed document not saved) starts afresh.
  Press(Key::Ctrl('O'));
  Press(Key::Char('N'));
  Type("MYTAFEL.TT");
  Press(keys::kReturn);
  Check([&] { EXPECT_TRUE(backend.Shows("Read MYTAFEL.TT: 2 lines")) << backend.Text(); });
  Press(Key::Ctrl('Z'));
  Run();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"D000 1800 1850 D", "F000 1800 1850 F"}));
  EXPECT_FALSE(doc().modified());
  EXPECT_FALSE(main->mnuUndo.enabled());
}

}  // namespace
}  // namespace kinfold::testing
