// The main window's editing by hand: which dialog each slot and key opens,
// and the not-added panel.
#include <string>
#include <vector>

#include "dialogs/ttsurnam.h"
#include "ui/editing_fixture.h"

namespace kinfold::testing {
namespace {

// Queues keys, clicks and checks on the headless backend and lets app.Run play them in order, so a
// check added with Then sees the state left by the input queued before it. The first tests open
// editors from the header list and the surname list; those of NotAddedPanelTest adopt names from a
// panel into the surname list. Calls on doc() or main() outside Then take effect at once, before
// any queued key. Byte 251 is the check mark of code page 437 and stands first in a marked entry.
constexpr char kCheck = static_cast<char>(251);

using EditingTest = EditingScenario;

TEST_F(EditingTest, EachSlotOpensTheEditorOfItsCode) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "Submitters Name"},
      {1, "Submitters Address"},
      {5, "Submitters Address"},
      {6, "Submitters Phone Number"},
      {7, "Submitters Communications Service"},
      {11, "Submitters Communications Service"},
      {12, "Submitters Bulletin Board Information"},
      {13, "Submitters Bulletin Board Information"},
      {14, "Submitters Disk Information"},
      {15, "Submitters Software"},
      {16, "Submitters Remarks"},
      {18, "Submitters Remarks"},
  };
  // The lambdas run only in app.Run, after this loop has ended. They may still capture slot and
  // caption by reference because both refer into cases, which lives to the end of the test; a loop
  // over copies would leave them dangling.
  for (const auto& [slot, caption] : cases) {
    OpenSlot(slot);
    backend.Then([&] { EXPECT_EQ(ActiveCaption(), caption) << slot; });
    backend.Press(keys::kEscape);
    backend.Then([&] { EXPECT_EQ(ActiveCaption(), "Kinfold") << slot; });
  }
  // A double-click opens the editor as Enter does.
  backend.Then([this] { main().List1.set_list_index(0); });
  // Row 3 + 6 = 9 shows slot 6 only while the list stands at its top. The loop ended on slot 18,
  // which is out of view from there, so index 0 is selected first; it also differs from 6, so the
  // click itself has to choose the slot.
  backend.DoubleClick(kList1Row + 6, 5);
  backend.Then([&] { EXPECT_EQ(ActiveCaption(), "Submitters Phone Number"); });
  app.Run();
}

TEST_F(EditingTest, ASlotWithAnUnknownCodeOpensNothing) {
  // Slots 1 and 5, on either side of this one, open the address editor. Giving slot 3 a foreign
  // first letter shows that the text of the line decides, not its position.
  doc().SetHeader(3, "Q something");
  OpenSlot(3);
  backend.Then([&] { EXPECT_EQ(ActiveCaption(), "Kinfold"); });
  app.Run();
}

TEST_F(EditingTest, TheSurnameDialogOpensForANewOrTheSelectedLine) {
  // The surname starts at the 16th character: four for the code, a blank, two years of four
  // characters with a blank after each. Here the years are left blank.
  AddLines({"A000           Ash", "B000           Birch"});
  struct Case {
    const char* how;
    std::function<void()> act;
    std::string surname;  // loaded; "" for a new line
  };
  const std::vector<Case> cases = {
      {"Insert", [this] { OpenLine(-1); }, ""},
      {"Enter", [this] { OpenLine(1); }, "Birch"},
      {"double-click",
       [this] {
         backend.Then([this] { main().List2.SetFocus(); });
         backend.DoubleClick(kList2Row + 1, 10);
       },
       "Birch"},
      {"Label1 click",
       [this] {
         backend.Then([this] {
           main().List2.SetFocus();
           main().List2.set_list_index(0);
         });
         backend.Click(kLabel1Row, 3);
       },
       ""},
  };
  for (const Case& c : cases) {
    c.act();
    backend.Then([&] {
      Ttsurnam* d = app.Find<Ttsurnam>();
      ASSERT_NE(d, nullptr) << c.how;
      EXPECT_EQ(d->Text1.text(), c.surname) << c.how;
      EXPECT_EQ(main().List2.list_index(), c.surname.empty() ? -1 : 1) << c.how;
    });
    backend.Press(keys::kEscape);
  }
  app.Run();
}

TEST_F(EditingTest, ADoubleClickBelowTheLinesOpensNothing) {
  AddLines({"A000           Ash"});
  // With nothing selected, only the place of the click counts. The test fails if the click falls
  // back to the one line there is, and also if it acts like Insert and opens an empty dialog.
  backend.Then([this] {
    main().List2.SetFocus();
    main().List2.set_list_index(-1);
  });
  backend.DoubleClick(kList2Row + 5, 10);  // below the only line
  backend.Then([&] { EXPECT_EQ(app.Find<Ttsurnam>(), nullptr); });
  app.Run();
}

// SetUp writes the entries straight into the document, so it must also tell List3 that its items
// changed and show the menu itself. Each entry begins with two characters, the mark (blank or
// check) and a blank, before the name.
class NotAddedPanelTest : public EditingScenario {
 protected:
  void SetUp() override {
    for (const char* name : {"  ADAMS", "  BAKER", "  PFISTER"}) doc().AddNotAdded(name);
    main().List3.ItemsChanged();
    main().mnuNotAdded.set_visible(true);
  }
  std::vector<std::string> Entries() { return doc().NotAddedEntries().ToVector(); }
  void OpenPanel() { backend.Press(Key::Ctrl('E')); }
};

TEST_F(NotAddedPanelTest, OpeningDisablesTheListsAndSelectsTheFirstEntry) {
  OpenPanel();
  backend.Then([this] {
    EXPECT_TRUE(main().Picture1.visible());
    EXPECT_FALSE(main().List1.enabled());
    EXPECT_FALSE(main().List2.enabled());
    EXPECT_EQ(FocusName(), "List3");
    EXPECT_EQ(main().List3.list_index(), 0);
    EXPECT_FALSE(main().Label1.visible());
  });
  // Esc is the panel's Cancel.
  backend.Press(keys::kEscape);
  backend.Then([this] {
    EXPECT_FALSE(main().Picture1.visible());
    EXPECT_TRUE(main().List1.enabled());
    EXPECT_TRUE(main().List2.enabled());
    EXPECT_EQ(FocusName(), "List1");
  });
  app.Run();
}

TEST_F(NotAddedPanelTest, SpaceTogglesTheMarkAndCancelKeepsIt) {
  OpenPanel();
  // Opening selected entry 0, so one Down reaches BAKER at index 1. Space is pressed three times
  // in all, on, off and on again, so the mark is set when Command2 closes the panel without
  // adopting anything.
  backend.Press(keys::kDown);
  backend.Press(keys::kSpace);
  backend.Then([this] {
    EXPECT_EQ(Entries()[1], std::string(1, kCheck) + " BAKER");
    // Drawn as the terminal's check mark.
    EXPECT_TRUE(backend.Shows("√ BAKER"));
  });
  backend.Press(keys::kSpace);
  backend.Then([this] { EXPECT_EQ(Entries()[1], "  BAKER"); });
  backend.Press(keys::kSpace);
  backend.Then([this] { main().Command2.Press(); });
  app.Run();
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"  ADAMS", std::string(1, kCheck) + " BAKER", "  PFISTER"}));
  EXPECT_TRUE(doc().Lines().empty());
  EXPECT_TRUE(main().mnuNotAdded.visible());
}

TEST_F(NotAddedPanelTest, ExitAdoptsTheCheckedEntriesOnly) {
  AddLines({"Z000           Zed"});
  OpenPanel();
  // Only BAKER is marked. Its code B260 comes from K (2) and R (6) padded with a zero, the unknown
  // years become 0000, and the line sorts before Z000. The count in header slot 19 rises to 2, and
  // the menu stays because two entries remain.
  backend.Press(keys::kDown);
  backend.Press(keys::kSpace);
  backend.Press(Key::Alt('x'));
  app.Run();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"B260 0000 0000 BAKER", "Z000           Zed"}));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"  ADAMS", "  PFISTER"}));
  EXPECT_TRUE(main().mnuNotAdded.visible());
  EXPECT_EQ(doc().Header(19), "Z 2 Kinfold Generator and Editor");
  EXPECT_FALSE(main().Picture1.visible());
  EXPECT_EQ(FocusName(), "List1");
}

TEST_F(NotAddedPanelTest, EnterAdoptsTheSelectedEntryCheckedOrNot) {
  OpenPanel();
  // Two Downs reach PFISTER, which is not marked. Its code P123 counts the F that follows the P: F
  // is 1, S is 2, T is 3.
  backend.Press(keys::kDown);
  backend.Press(keys::kDown);
  backend.Press(keys::kReturn);
  backend.Then([this] {
    EXPECT_EQ(Lines(), std::vector<std::string>{"P123 0000 0000 PFISTER"});
    EXPECT_EQ(Entries(), (std::vector<std::string>{"  ADAMS", "  BAKER"}));
    // The last entry went: the new last one is selected, the panel stays.
    EXPECT_EQ(main().List3.list_index(), 1);
    EXPECT_TRUE(main().Picture1.visible());
    EXPECT_EQ(doc().Header(19), "Z 1 Kinfold Generator and Editor");
  });
  // From index 1 this goes up to ADAMS, which is marked before Enter: a marked entry is adopted
  // just as the unmarked one was, leaving BAKER alone at index 0.
  backend.Press(keys::kUp);
  backend.Press(keys::kSpace);
  backend.Press(keys::kReturn);
  backend.Then([this] {
    EXPECT_EQ(Entries(), std::vector<std::string>{"  BAKER"});
    EXPECT_EQ(main().List3.list_index(), 0);
  });
  app.Run();
}

TEST_F(NotAddedPanelTest, AdoptingTheOnlyEntryClosesThePanel) {
  doc().ClearNotAdded();
  doc().AddNotAdded("  PFISTER");
  main().List3.ItemsChanged();
  OpenPanel();
  backend.DoubleClick(9, 17);  // the entry, in the framed panel's list
  app.Run();
  EXPECT_EQ(Lines(), std::vector<std::string>{"P123 0000 0000 PFISTER"});
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(main().Picture1.visible());
  EXPECT_FALSE(main().mnuNotAdded.visible());
  EXPECT_EQ(FocusName(), "List1");
  EXPECT_EQ(doc().Header(19), "Z 1 Kinfold Generator and Editor");
}

TEST_F(NotAddedPanelTest, AnEmptyPanelOnlyClosesAndExitHidesTheMenu) {
  // Space and Enter must do nothing without an entry, not even close the panel. Esc then leaves
  // the menu in place although the list is empty; only leaving by Command1 hides it.
  doc().ClearNotAdded();
  main().List3.ItemsChanged();
  OpenPanel();
  backend.Press(keys::kSpace);
  backend.Press(keys::kReturn);
  backend.Then([this] {
    EXPECT_TRUE(main().Picture1.visible());
    EXPECT_TRUE(doc().Lines().empty());
  });
  backend.Press(keys::kEscape);
  backend.Then([this] { EXPECT_TRUE(main().mnuNotAdded.visible()); });
  OpenPanel();
  backend.Then([this] { main().Command1.Press(); });
  app.Run();
  EXPECT_FALSE(main().mnuNotAdded.visible());
  EXPECT_FALSE(main().Picture1.visible());
}

TEST_F(NotAddedPanelTest, AnAdoptedLineDoesNotTakeThePlaceOfTheLineBeingEdited) {
  // Smith is at index 1 when its dialog opens. ADAMS gets the code A352 and is inserted at index
  // 0, which moves Smith to 2. A dialog that held on to index 1 would write Smyth over the M000
  // line.
  AddLines({"M000           M", "S530 1820 1950 Smith"});
  OpenLine(1);
  backend.Type("Smyth");
  // Back in the main window, ADAMS is adopted and sorts before the line
  // that the surname dialog is editing.
  backend.Press(keys::F(6));
  OpenPanel();
  backend.Press(keys::kReturn);
  backend.Press(keys::kEscape);
  backend.Then([this] { EXPECT_EQ(main().List2.list_index(), 2); });
  backend.Press(keys::F(6));
  backend.Then([this] { EXPECT_EQ(ActiveCaption(), "Surname Entry"); });
  backend.Press(Key::Alt('x'));
  app.Run();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"A352 0000 0000 ADAMS", "M000           M",
                                               "S530 1820 1950 Smyth"}));
}

}  // namespace
}  // namespace kinfold::testing
