// The dialogs of the free-text header slots: what each box shows, what OK
// writes, and the Enter, Up and Down keys of the dialogs with several boxes.
#include <string>
#include <vector>

#include "dialogs/ttaddres.h"
#include "dialogs/ttcomm.h"
#include "dialogs/ttname.h"
#include "dialogs/ttphone.h"
#include "dialogs/ttremark.h"
#include "dialogs/ttsoftwa.h"
#include "ui/editing_fixture.h"

namespace kinfold::testing {
namespace {

using HeaderDialogTest = EditingScenario;

struct SlotFill {
  int slot;          // opened from
  const char* text;  // put into that slot first
  const char* caption;
  const char* box;  // what its box shows
};

void PrintTo(const SlotFill& p, std::ostream* os) { *os << p.text; }

const SlotFill kFills[] = {
    {0, "N  Jane Doe", "Submitters Name", " Jane Doe"},
    {0, "N ", "Submitters Name", ""},
    {6, "T 555-1234", "Submitters Phone Number", "555-1234"},
    {6, "T ", "Submitters Phone Number", ""},
    {7, "S  Mail Net/555-0100", "Submitters Communications Service", "Mail Net/555-0100"},
    {2, "A 12 Main St", "Submitters Address", "12 Main St"},
    {15, "F Kinfold 1.0", "Submitters Software", "Kinfold 1.0"},
    {18, "R   see below", "Submitters Remarks", "see below"},
};

class SlotFillTest : public HeaderDialogTest, public ::testing::WithParamInterface<SlotFill> {};

TEST_P(SlotFillTest, TheBoxShowsTheSlotWithoutItsCodeAllSelected) {
  const SlotFill& p = GetParam();
  doc().SetHeader(p.slot, p.text);
  OpenSlot(p.slot);
  backend.Then([&] {
    EXPECT_EQ(ActiveCaption(), p.caption);
    auto* box = dynamic_cast<TextBox*>(app.focused_control());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), p.box);
    EXPECT_EQ(box->sel_start(), 0);
    EXPECT_EQ(box->sel_length(), static_cast<int>(box->text().size()));
  });
  app.Run();
}

INSTANTIATE_TEST_SUITE_P(Slots, SlotFillTest, ::testing::ValuesIn(kFills));

struct Edit {
  const char* name;
  int slot;
  std::string keys;  // typed; "\r" is Enter, "\t" Tab
  bool alt_x;        // then Alt+X (E&xit)
  std::vector<std::pair<int, std::string>> expected;
};

const Edit kEdits[] = {
    // Enter presses OK in the dialogs with one box.
    {"NameEnterIsOk", 0, "Jane Doe\r", false, {{0, "N Jane Doe"}}},
    {"PhoneEnterIsOk", 6, "555-1234\r", false, {{6, "T 555-1234"}}},
    {"SoftwareEnterIsOk", 15, "Kinfold 1.0\r", false, {{15, "F Kinfold 1.0"}}},
    {"NameKeptBlanks", 0, "  two blanks\r", false, {{0, "N   two blanks"}}},
    {"AddressAllFive",
     1,
     "1 Main St\rTown\r\r\rUSA",
     true,
     {{1, "A 1 Main St"}, {2, "A Town"}, {3, "A "}, {4, "A "}, {5, "A USA"}}},
    {"ServiceFromItsFourthSlot",
     10,
     "BBS/555-0100",
     true,
     {{7, "S "}, {10, "S BBS/555-0100"}, {11, "S "}}},
    // Enter in the last remark box moves to OK; a further Enter presses it.
    {"RemarksEnterToOk",
     16,
     "one\rtwo\rthree\r\r",
     false,
     {{16, "R one"}, {17, "R two"}, {18, "R three"}}},
};

class EditTest : public HeaderDialogTest, public ::testing::WithParamInterface<Edit> {};

TEST_P(EditTest, OkWritesCodePlusBoxIntoEverySlotOfTheDialog) {
  const Edit& p = GetParam();
  OpenSlot(p.slot);
  for (char c : p.keys) {
    if (c == '\r') {
      backend.Press(keys::kReturn);
    } else {
      backend.Type(std::string(1, c));
    }
  }
  if (p.alt_x) backend.Press(Key::Alt('x'));
  app.Run();
  EXPECT_EQ(ActiveCaption(), "Kinfold");
  for (const auto& [slot, text] : p.expected) EXPECT_EQ(doc().Header(slot), text) << slot;
}

std::string EditName(const ::testing::TestParamInfo<Edit>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EditTest, ::testing::ValuesIn(kEdits), EditName);

TEST_F(HeaderDialogTest, CancelAndEscWriteNothing) {
  for (int slot = 0; slot < 20; ++slot)
    doc().SetHeader(slot, TafelDocument::SlotCode(slot) + "old");
  const std::vector<int> slots = {0, 1, 6, 7, 15, 16};
  for (int slot : slots) {
    for (bool esc : {true, false}) {
      OpenSlot(slot);
      backend.Type("new");
      backend.Press(keys::kDown);  // the next box, where there is one
      backend.Type("new");
      if (esc) {
        backend.Press(keys::kEscape);
      } else {
        backend.Then([this] {
          auto* cancel = dynamic_cast<CommandButton*>(app.active_form()->FindControl("Command2"));
          ASSERT_NE(cancel, nullptr);
          cancel->Press();
        });
      }
      app.Run();
      EXPECT_EQ(ActiveCaption(), "Kinfold") << slot;
    }
  }
  for (int slot = 0; slot < 19; ++slot) {
    EXPECT_EQ(doc().Header(slot), TafelDocument::SlotCode(slot) + "old") << slot;
  }
}

TEST_F(HeaderDialogTest, TheFocusStartsInTheBoxOfTheSelectedSlot) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "Text1"}, {3, "Text3"}, {5, "Text5"}, {8, "Text2"}, {11, "Text5"}, {17, "Text2"}};
  for (const auto& [slot, box] : cases) {
    OpenSlot(slot);
    backend.Then([&] { EXPECT_EQ(FocusName(), box) << slot; });
    backend.Press(keys::kEscape);
  }
  app.Run();
}

struct Walk {
  int slot;
  int key;
  std::vector<std::string> focus;  // after each press
};

void PrintTo(const Walk& p, std::ostream* os) { *os << "slot " << p.slot << " key " << p.key; }

const Walk kWalks[] = {
    // From the third address line up twice to Text1, then to Cancel.
    {3, keys::kUp, {"Text2", "Text1", "Command2"}},
    {1, keys::kDown, {"Text2", "Text3", "Text4", "Text5", "Command1"}},
    {7, keys::kReturn, {"Text2", "Text3", "Text4", "Text5", "Command1"}},
    {11, keys::kUp, {"Text4", "Text3", "Text2", "Text1", "Command2"}},
    {16, keys::kDown, {"Text2", "Text3", "Command1"}},
    {18, keys::kUp, {"Text2", "Text1", "Command2"}},
    {16, keys::kReturn, {"Text2", "Text3", "Command1"}},
};

class WalkTest : public HeaderDialogTest, public ::testing::WithParamInterface<Walk> {};

TEST_P(WalkTest, KeysMoveTheFocusThroughTheBoxes) {
  const Walk& p = GetParam();
  doc().SetHeader(p.slot, TafelDocument::SlotCode(p.slot) + "kept");
  OpenSlot(p.slot);
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < p.focus.size(); ++i) {
    backend.Press(p.key);
    backend.Then([&] { seen.push_back(FocusName()); });
  }
  app.Run();
  EXPECT_EQ(seen, p.focus);
  // The keys only moved the focus: nothing was typed or written.
  EXPECT_EQ(doc().Header(p.slot), TafelDocument::SlotCode(p.slot) + "kept");
  EXPECT_NE(ActiveCaption(), "Kinfold");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, WalkTest, ::testing::ValuesIn(kWalks));

TEST_F(HeaderDialogTest, TheFocusReturnsToTheSelectedSlotsBoxWhenTheDialogIsUncovered) {
  OpenSlot(4);
  backend.Press(keys::kUp);
  backend.Press(keys::kUp);
  // The name dialog, opened from the main window, covers the address dialog;
  // closing it redraws the address dialog with the focus in slot 4's box.
  backend.Press(keys::F(6));
  backend.Then([this] { main().List1.set_list_index(0); });
  backend.Press(keys::kReturn);
  backend.Then([this] {
    EXPECT_EQ(ActiveCaption(), "Submitters Name");
    main().List1.set_list_index(4);
  });
  backend.Press(keys::kEscape);
  backend.Then([this] {
    Control* focus = app.Find<Ttaddres>()->active_control();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->name(), "Text4");
  });
  app.Run();
}

TEST_F(HeaderDialogTest, OkWithEveryAddressBoxEmptyLeavesTheBareCodes) {
  for (int slot = 1; slot <= 5; ++slot) doc().SetHeader(slot, "A line " + std::to_string(slot));
  OpenSlot(1);
  for (int i = 0; i < 5; ++i) {
    backend.Press(keys::kBack);  // the whole text is selected
    backend.Press(keys::kReturn);
  }
  backend.Press(keys::kReturn);  // on E&xit
  app.Run();
  for (int slot = 1; slot <= 5; ++slot) EXPECT_EQ(doc().Header(slot), "A ") << slot;
}

TEST_F(HeaderDialogTest, TextLongerThanTheBoxIsStoredInFull) {
  const std::string long_text(120, 'x');
  OpenSlot(6);
  backend.Type(long_text);
  backend.Press(keys::kReturn);
  app.Run();
  EXPECT_EQ(doc().Header(6), "T " + long_text);
}

TEST_F(HeaderDialogTest, ANameGoesToTheNameSlotWhateverLineIsSelectedAtOk) {
  // The user moves to an address line in the main window while the name
  // dialog is open: OK still writes the name line, and the address stays.
  doc().SetHeader(3, "A 12 Main St");
  OpenSlot(0);
  backend.Type("Jane Doe");
  backend.Press(keys::F(6));
  backend.Press(keys::kDown);
  backend.Press(keys::kDown);
  backend.Press(keys::kDown);
  backend.Then([this] { EXPECT_EQ(main().List1.list_index(), 3); });
  backend.Press(keys::F(6));
  backend.Press(keys::kReturn);
  app.Run();
  EXPECT_EQ(doc().Header(0), "N Jane Doe");
  EXPECT_EQ(doc().Header(3), "A 12 Main St");
}

TEST_F(HeaderDialogTest, TheMainWindowGoesOnWorkingWhileADialogIsOpen) {
  OpenSlot(15);
  backend.Press(keys::F(6));
  backend.Then([this] {
    EXPECT_EQ(ActiveCaption(), "Kinfold");
    EXPECT_NE(app.Find<Ttsoftwa>(), nullptr);
  });
  // A second dialog opens beside the first.
  backend.Then([this] { main().List1.set_list_index(6); });
  backend.Press(keys::kReturn);
  backend.Then([this] {
    EXPECT_EQ(ActiveCaption(), "Submitters Phone Number");
    EXPECT_NE(app.Find<Ttsoftwa>(), nullptr);
  });
  app.Run();
}

}  // namespace
}  // namespace kinfold::testing
