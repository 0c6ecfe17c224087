// The question on unsaved changes: Exit, the control box and Open ask before
// they lose an edited document, and only then; what each answer does; and
// which commands count as changes.
#include <filesystem>

#include "ui/file_process.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// The tests compare A.TT with this text byte for byte to show that a command left the file alone,
// so a save that only rewrote the count line would show too.
const char kTafel[] =
    "N Ann Example\r\nZ 2 Kinfold Generator and Editor\r\n"
    "M460 1790 1880 MILLER\\Kent/Ohio\r\nS530 1780.1900:SMITH\r\nW 05 Mar 1994\r\n";

// The first two commands end the program; the other two replace the document and keep the window.
// The checks at the end of the tests differ accordingly.
enum class Command { kCtrlX, kControlBox, kOpen, kNew };

// The result becomes part of a test name, where GoogleTest takes only letters, digits and
// underscores, so it spells out "CtrlX" without a plus sign.
std::string CommandName(Command c) {
  switch (c) {
    case Command::kCtrlX:
      return "CtrlX";
    case Command::kControlBox:
      return "ControlBox";
    case Command::kOpen:
      return "Open";
    case Command::kNew:
      return "New";
  }
  return "";
}

// The helpers mostly queue keys and steps for the headless backend, so the order of the calls in a
// test is the order in which the user acts. The two flags are filled while the script runs and are
// read through WentOn once Run has returned.
class UnsavedChangesTest : public MainWindowTest {
 protected:
  // The name dialog's OK, as the user changes the submitter's name.
  void ChangeName(std::string_view name) {
    // The selection is a queued step and not a direct call, so it takes its turn among the keys
    // before and after it.
    Check([&] {
      main->List1.SetFocus();
      main->List1.set_list_index(0);
    });
    Press(keys::kReturn);
    Type(name);
    Press(keys::kReturn);
  }
  void Give(Command c) {
    switch (c) {
      case Command::kCtrlX:
        Press(Key::Ctrl('X'));
        break;
      case Command::kControlBox:
        backend.Click(0, 2);
        break;
      case Command::kOpen:
        Press(Key::Ctrl('O'));
        break;
      case Command::kNew:
        Press(Key::Ctrl('N'));
        break;
    }
  }
  // Notes whether the command went on: the program ended, the file dialog
  // of Open came up, or New asked its own question (both cancelled here).
  void NoteWhetherItWentOn() {
    // Escape is sent only if a dialog is really up: without it the modal loop would starve and
    // fail the test, and sent blindly it could reach some other window.
    Check([&] {
      FileProcess* dialog = app.Find<FileProcess>();
      // The save dialog is a FileProcess too, so the caption is needed to tell Open from the
      // question for a name.
      if (dialog && dialog->caption() == "OPEN FILE") {
        open_dialog_shown = true;
        Press(keys::kEscape);
      }
      if (backend.Shows("Are you sure that you would like to start a new Tafel?")) {
        new_question_shown = true;
        Press(keys::kEscape);
      }
    });
  }
  // Open and New are judged by the flags, because they are cancelled after they come up and leave
  // no other trace. The commands that exit are judged by the application itself.
  bool WentOn(Command c) const {
    if (c == Command::kOpen) return open_dialog_shown;
    if (c == Command::kNew) return new_question_shown;
    return app.quitting();
  }

  bool open_dialog_shown = false;
  bool new_question_shown = false;
};

// The values name whole courses of events, not just buttons: three of them start with Yes and
// differ in what happens to the save that follows.
enum class Answer { kYes, kYesSaveFails, kYesThenName, kYesThenCancel, kNo, kCancelButton, kEsc };

struct AnswerCase {
  const char* name;
  Answer answer;
  bool named;                 // the document was read from A.TT
  bool goes_on;               // the command goes on after the answer
  std::string_view saved_in;  // the file that holds the change afterwards, if any
};

// GoogleTest finds this by the argument's type and prints the case's name in a failure; without it
// the struct would appear as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// The command stops in four cases: a failed save, a cancelled name dialog, Cancel and Esc.
// Whenever goes_on is false, saved_in is empty, as nothing was written.
const AnswerCase kAnswers[] = {
    {"YesSavesUnderItsName", Answer::kYes, true, true, "A.TT"},
    {"YesWhoseSaveFailsStops", Answer::kYesSaveFails, true, false, ""},
    {"YesWithoutANameAsksForOne", Answer::kYesThenName, false, true, "NEW.TT"},
    {"YesWithTheDialogCancelledStops", Answer::kYesThenCancel, false, false, ""},
    {"NoGoesOnWithoutSaving", Answer::kNo, true, true, ""},
    {"NoWithoutAName", Answer::kNo, false, true, ""},
    {"CancelStops", Answer::kCancelButton, true, false, ""},
    {"EscStops", Answer::kEsc, false, false, ""},
};

class SaveChangesQuestion : public UnsavedChangesTest,
                            public ::testing::WithParamInterface<std::tuple<Command, AnswerCase>> {
};

TEST_P(SaveChangesQuestion, AnswersDecideWhatHappens) {
  const auto& [command, c] = GetParam();
  dir.Write("A.TT", kTafel);
  // A.TT is on disk even when the document starts without a name, so the checks below can show
  // that an unnamed document never touches it.
  Start(c.named ? "A.TT" : "");
  if (c.answer == Answer::kYesSaveFails) {
    // The file has become a directory: it cannot be replaced.
    std::filesystem::remove(dir / "A.TT");
    // The swap comes after Start, since the document must first be read from the real file. It
    // then has a name, but its save cannot succeed.
    std::filesystem::create_directory(dir / "A.TT");
  }
  ChangeName("Jane Doe");
  Give(command);
  Check([&] {
    EXPECT_TRUE(backend.Shows("SAVE CHANGES")) << backend.Text();
    // The question names the file only when there is one. It is checked before the answer is
    // queued, while the box is still open.
    EXPECT_TRUE(backend.Shows(c.named ? "Save changes to A.TT?" : "Save changes?"))
        << backend.Text();
  });
  switch (c.answer) {
    case Answer::kYes:
      Press(keys::kReturn);  // Yes is the default
      break;
    case Answer::kYesSaveFails:
      Press(keys::kReturn);
      // This box reports the failed save and has to be closed with Enter before anything else can
      // take keys.
      Check([&] { EXPECT_TRUE(backend.Shows("SAVE FILE")) << backend.Text(); });
      Press(keys::kReturn);
      break;
    case Answer::kYesThenName:
    case Answer::kYesThenCancel:
      Press(Key::Char('Y'));
      Check([&] {
        FileProcess* dialog = app.Find<FileProcess>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->caption(), "SAVE FILE");
        // Without a name the dialog offers just the pattern, and typing NEW.TT replaces it.
        EXPECT_EQ(dialog->Text1.text(), "*.TT");
      });
      if (c.answer == Answer::kYesThenName) {
        Type("NEW.TT");
        Press(keys::kReturn);
      } else {
        Press(keys::kEscape);
      }
      break;
    case Answer::kNo:
      Press(Key::Char('N'));
      break;
    case Answer::kCancelButton:
      // The focus starts on Yes; two Tabs pass No and reach Cancel.
      Press(keys::kTab);
      Press(keys::kTab);
      Press(keys::kReturn);
      break;
    case Answer::kEsc:
      Press(keys::kEscape);
      break;
  }
  NoteWhetherItWentOn();
  Run();

  EXPECT_EQ(WentOn(command), c.goes_on);
  // Once the program has ended the window is gone and main must not be used any more, so these
  // checks ask only the application.
  if ((command == Command::kCtrlX || command == Command::kControlBox) && c.goes_on) {
    EXPECT_EQ(app.Find<Ttmain>(), nullptr);
    EXPECT_EQ(app.settings().desktop_color, colors::kBlack);
  }
  if (!c.goes_on) {
    // This must stop the test if the window is gone, because doc() goes through main.
    ASSERT_NE(app.Find<Ttmain>(), nullptr);
    EXPECT_TRUE(doc().modified());
    EXPECT_EQ(doc().Header(0), "N Jane Doe");
  }
  // This case has to come first: A.TT is a directory here and cannot be read and compared as a
  // file.
  if (c.answer == Answer::kYesSaveFails) {
    EXPECT_TRUE(std::filesystem::is_directory(dir / "A.TT"));
  } else if (c.saved_in == "A.TT") {
    EXPECT_TRUE(dir.Read("A.TT").starts_with("N Jane Doe\r\n")) << dir.Read("A.TT");
  } else {
    // The change was thrown away, not yet saved, or saved as NEW.TT: in all of these A.TT keeps
    // its old bytes.
    EXPECT_EQ(dir.Read("A.TT"), kTafel);
  }
  EXPECT_EQ(std::filesystem::exists(dir / "NEW.TT"), c.saved_in == "NEW.TT");
  if (c.saved_in == "NEW.TT") {
    EXPECT_TRUE(dir.Read("NEW.TT").starts_with("N Jane Doe\r\n")) << dir.Read("NEW.TT");
  }
}

// Four commands times eight answers give 32 tests, with names such as CtrlX_EscStops.
INSTANTIATE_TEST_SUITE_P(Commands, SaveChangesQuestion,
                         ::testing::Combine(::testing::Values(Command::kCtrlX, Command::kControlBox,
                                                              Command::kOpen, Command::kNew),
                                            ::testing::ValuesIn(kAnswers)),
                         [](const auto& param_info) {
                           return CommandName(std::get<0>(param_info.param)) + "_" +
                                  std::get<1>(param_info.param).name;
                         });

// The bool tells whether the document is edited and saved before the command, or left as it was
// read.
class NoQuestion : public UnsavedChangesTest,
                   public ::testing::WithParamInterface<std::tuple<Command, bool>> {};

// Unchanged, or changed and then saved: the commands go on at once.
TEST_P(NoQuestion, WhenNothingChangedOrAfterSave) {
  const auto& [command, saved_first] = GetParam();
  dir.Write("A.TT", kTafel);
  Start("A.TT");
  if (saved_first) {
    ChangeName("Jane Doe");
    // Ctrl+S opens a dialog that already holds the document's name, so Enter alone writes A.TT
    // again and clears the modified state.
    Press(Key::Ctrl('S'));
    Press(keys::kReturn);  // the suggested name
  }
  Give(command);
  Check([&] { EXPECT_FALSE(backend.Shows("SAVE CHANGES")) << backend.Text(); });
  NoteWhetherItWentOn();
  Run();
  EXPECT_TRUE(WentOn(command));
  // One comparison serves both halves: the new name must be in the file after a save and must be
  // absent without one.
  EXPECT_EQ(dir.Read("A.TT").starts_with("N Jane Doe\r\n"), saved_first);
}

INSTANTIATE_TEST_SUITE_P(Commands, NoQuestion,
                         ::testing::Combine(::testing::Values(Command::kCtrlX, Command::kControlBox,
                                                              Command::kOpen, Command::kNew),
                                            ::testing::Bool()),
                         [](const auto& param_info) {
                           return CommandName(std::get<0>(param_info.param)) +
                                  (std::get<1>(param_info.param) ? "_AfterSave" : "_Unchanged");
                         });

enum class Action {
  kDelete,
  kDialogOkKeepingTheText,
  kDialogCancel,
  kCountLineText,
  kAdoption,
  kPanelClosedWithNothingMarked,
  kHeaderFileRead,
  kDeleteThenNew,
  kDeleteThenOpen,
  kDeleteUndone,
  kDeleteUndoneRedone,
};

struct ChangeCase {
  const char* name;
  Action action;
  bool asks;  // whether Ctrl+X asks afterwards
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// OK in a dialog counts as a change even if the text is the same, while Cancel does not. Undo
// takes the document back to its unmodified state and redo makes it modified again. After New or
// Open there is a fresh document, so the earlier deletion no longer matters.
const ChangeCase kChanges[] = {
    {"Deletion", Action::kDelete, true},
    {"DialogOkKeepingTheText", Action::kDialogOkKeepingTheText, true},
    {"DialogCancel", Action::kDialogCancel, false},
    {"CountLineText", Action::kCountLineText, true},
    {"Adoption", Action::kAdoption, true},
    {"PanelClosedWithNothingMarked", Action::kPanelClosedWithNothingMarked, false},
    {"HeaderFileRead", Action::kHeaderFileRead, true},
    {"DeletionThenNew", Action::kDeleteThenNew, false},
    {"DeletionThenOpen", Action::kDeleteThenOpen, false},
    {"DeletionUndone", Action::kDeleteUndone, false},
    {"DeletionUndoneAndRedone", Action::kDeleteUndoneRedone, true},
};

class WhatCountsAsAChange : public UnsavedChangesTest,
                            public ::testing::WithParamInterface<ChangeCase> {
 protected:
  void Select(ListBox& list, int index) {
    // The index is captured by value because the step runs after Select has returned; the list is
    // a control of the main window and is still there.
    Check([&list, index] {
      list.SetFocus();
      list.set_list_index(index);
    });
  }
  void OfferNotAdded() {
    Check([&] {
      doc().AddNotAdded("  BROWN");
      // The item is made visible by hand because the shortcut of a hidden menu item does nothing,
      // and Ctrl+E would then open no panel.
      main->mnuNotAdded.set_visible(true);
    });
    Press(Key::Ctrl('E'));
  }
};

TEST_P(WhatCountsAsAChange, ThenExitAsksOrNot) {
  dir.Write("A.TT", kTafel);
  // The name differs from the one in A.TT, so reading the header file with F4 really alters the
  // document. The file must also exist for F4 to work at all.
  dir.Write("Tafel.Hdr", "N Jane Doe\r\n");
  Start("A.TT");
  switch (GetParam().action) {
    case Action::kDelete:
      Select(main->List2, 0);
      Press(keys::kDelete);
      break;
    case Action::kDialogOkKeepingTheText:
      Select(main->List1, 0);
      Press(keys::kReturn);
      // The first Enter opens the name dialog and the second confirms it with the text untouched.
      Press(keys::kReturn);
      break;
    case Action::kDialogCancel:
      Select(main->List1, 0);
      Press(keys::kReturn);
      Type("Jane");
      Press(keys::kEscape);
      break;
    case Action::kCountLineText:
      Select(main->List1, 19);
      Press(keys::kReturn);
      Type("Mine");
      Press(keys::kReturn);
      break;
    case Action::kAdoption:
      OfferNotAdded();
      Press(keys::kReturn);
      break;
    case Action::kPanelClosedWithNothingMarked:
      OfferNotAdded();
      Press(Key::Alt('x'));
      break;
    case Action::kHeaderFileRead:
      Press(Key::Fn(4));
      break;
    case Action::kDeleteThenNew:
      Select(main->List2, 0);
      Press(keys::kDelete);
      Press(Key::Ctrl('N'));
      Press(Key::Char('N'));  // not saved
      // New asks twice here: N declines the save and Y confirms the new Tafel.
      Press(Key::Char('Y'));
      break;
    case Action::kDeleteThenOpen:
      Select(main->List2, 0);
      Press(keys::kDelete);
      Press(Key::Ctrl('O'));
      Press(Key::Char('N'));  // not saved
      // The deletion was not saved, so the file still has both lines and is simply read again.
      Type("A.TT");
      Press(keys::kReturn);
      break;
    case Action::kDeleteUndone:
    case Action::kDeleteUndoneRedone:
      Select(main->List2, 0);
      Press(keys::kDelete);
      Press(Key::Ctrl('Z'));
      if (GetParam().action == Action::kDeleteUndoneRedone) Press(Key::Ctrl('Y'));
      break;
  }
  Press(Key::Ctrl('X'));
  bool asked = false;
  Check([&] {
    asked = backend.Shows("SAVE CHANGES");
    // The answer is queued only when the question is up. N lets the exit go on, so the program
    // must be quitting afterwards in either case.
    if (asked) Press(Key::Char('N'));
  });
  Run();
  EXPECT_EQ(asked, GetParam().asks);
  EXPECT_TRUE(app.quitting());
}

INSTANTIATE_TEST_SUITE_P(Actions, WhatCountsAsAChange, ::testing::ValuesIn(kChanges),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kinfold::testing
