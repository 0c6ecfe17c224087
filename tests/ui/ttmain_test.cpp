// The main window: start-up, the lists' keys, the count line, the header
// file menu, New, and the work files at exit.
#include "ui/ttmain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/lines.h"
#include "support/child_process.h"
#include "ui/file_process.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// The Z line counts 2, which matches the two data lines between it and the closing W line. The
// tests expect LineCount() to be 2, so W is not counted as data.
const char kSmallTafel[] =
    "N Ann Example\r\nA 1 Road\r\nZ 2 My Program 2.1\r\n"
    "M460 1790 1880 MILLER\\Kent/Ohio\r\nS530 1780.1900:SMITH\r\nW 05 Mar 1994\r\n";

// The lower-case names on disk and the blanks before the command line's name are deliberate: the
// document must still be found, and its name is then held and shown in capitals.
TEST_F(MainWindowTest, StartsWithTheCommandLineFileFoundWithoutRegardToCase) {
  dir.Write("mytafel.tt", kSmallTafel);
  dir.Write("kinfold.ini", "[DataLocations]\r\nDataFileLocation=/home/ann/paf/*,1200\r\n");
  Start("  mytafel.tt");
  EXPECT_EQ(main->caption(), "Kinfold - MYTAFEL.TT");
  EXPECT_EQ(doc().FileName(), "MYTAFEL.TT");
  EXPECT_EQ(doc().LineCount(), 2u);
  EXPECT_EQ(doc().Header(19), "Z 2 My Program 2.1");
  EXPECT_EQ(main->DefaultDataSetPath(), "/home/ann/paf/");
  // The path has 14 characters and 38 blanks follow, so the label pads it to 52. Without a default
  // nothing is padded, as the test of a missing file expects.
  EXPECT_EQ(main->Label3.caption(), "Default Data Set: /home/ann/paf/" + std::string(38, ' '));
  EXPECT_EQ(main->List1.list_index(), 0);
  EXPECT_FALSE(main->mnuNotAdded.visible());
  EXPECT_FALSE(main->Picture1.visible());
  EXPECT_FALSE(main->Label1.visible());
}

// The expected path rules out two simple readings of the settings: taking the first entry that
// holds a "*", and cutting a path at its first "*", which would give "/home/ann/st".
TEST_F(MainWindowTest, StartUpReadsTheDefaultAsTheDataSetListDoes) {
  // A folder named st*ar is the default; an earlier entry holds a "*" too.
  dir.Write("KINFOLD.INI",
            "[DataLocations]\r\nDataFileLocation=/old/x*y/,3\r\n"
            "DataFileLocation=/home/ann/st*ar/*,1200\r\n");
  Start("");
  EXPECT_EQ(main->DefaultDataSetPath(), "/home/ann/st*ar/");
}

// Captions and paths must stay whole in the objects and be shortened only when drawn. The test
// therefore compares the properties with the full text and the screen with the "..." form.
TEST_F(MainWindowTest, LongPathsKeepTheirEndsInTheTitleTheDataSetAndTheFileDialog) {
  const std::string deep = "a-directory-with-a-long-name/and-another-one-below-it/and-the-last";
  std::filesystem::create_directories(dir / deep);
  dir.Write(deep + "/x.tt", kSmallTafel);
  const std::string data_set = "/home/ann/genealogy/databases/paf/the-whole-family-since-1700/";
  dir.Write("kinfold.ini", "[DataLocations]\r\nDataFileLocation=" + data_set + "*,1200\r\n");
  Start(deep + "/x.tt");
  EXPECT_EQ(main->caption(), "Kinfold - " + AsciiUpper(deep) + "/X.TT");
  EXPECT_EQ(main->DefaultDataSetPath(), data_set) << "the path itself stays whole";
  std::string title = backend.Row(0), label3 = backend.Row(2);
  EXPECT_NE(title.find(" Kinfold - ..."), std::string::npos) << title;
  EXPECT_NE(title.find("-LAST/X.TT "), std::string::npos) << title;
  EXPECT_NE(label3.find("Default Data Set: ..."), std::string::npos) << label3;
  // The border follows the last slash directly, so the shortened path fills its line up to the
  // edge and loses nothing at its end.
  EXPECT_NE(label3.find("-since-1700/│"), std::string::npos) << label3;

  Press(Key::Ctrl('O'));
  // A pattern with a directory in front moves the dialog to that directory and leaves it open, so
  // the next step can look at its label.
  Type(deep + "/*.TT");
  Press(keys::kReturn);
  Check([&] {
    FileProcess* dialog = app.Find<FileProcess>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Label2.caption(), dir / deep);
    // The label's cells are read from the screen because its caption still holds the full path and
    // would not show the cut.
    Rect r = dialog->Label2.ScreenRect();
    std::string shown;
    for (int c = r.left; c < r.right(); ++c)
      shown += static_cast<char>(backend.screen().at(r.top, c).ch);
    EXPECT_EQ(shown.substr(0, 3), "...") << shown;
    EXPECT_TRUE(shown.ends_with("/and-the-last")) << shown;
  });
  // The dialog is modal, so the script has to close it; a loop left without input fails the test
  // through the fixture.
  Press(keys::kEscape);
  Run();
}

// A name that cannot be found is dropped, not kept for a later save: the title carries no file
// name. The folder has no settings file either, hence the bare label.
TEST_F(MainWindowTest, AMissingCommandLineFileGivesTheEmptyDocument) {
  Start("none.tt");
  EXPECT_EQ(main->caption(), "Kinfold");
  EXPECT_EQ(doc().LineCount(), 0u);
  EXPECT_FALSE(main->HasDefaultDataSet());
  EXPECT_EQ(main->Label3.caption(), "Default Data Set: ");
}

TEST_F(MainWindowTest, ShowsTheDocumentInItsLists) {
  dir.Write("A.TT", kSmallTafel);
  Start("A.TT");
  Run();
  const std::string screen = backend.Text();
  // Title bar, menu bar, the default data set line, then the header slots
  // and the data lines.
  EXPECT_EQ(backend.Row(0).find("Kinfold - A.TT") != std::string::npos, true) << screen;
  EXPECT_TRUE(backend.Row(1).starts_with("│ File ")) << screen;
  EXPECT_TRUE(backend.Row(2).starts_with("│ Default Data Set: ")) << screen;
  EXPECT_TRUE(backend.Row(3).starts_with("│N Ann Example ")) << screen;
  EXPECT_TRUE(backend.Row(4).starts_with("│A 1 Road ")) << screen;
  // The header list starts on row 3 and the data lines on row 13, which leaves ten rows for the
  // header; slot 19, the count line, is not among those first ten.
  EXPECT_TRUE(backend.Row(13).starts_with("│M460 1790 1880 MILLER\\Kent/Ohio ")) << screen;
  EXPECT_TRUE(backend.Row(14).starts_with("│S530 1780.1900:SMITH ")) << screen;
  EXPECT_EQ(app.settings().desktop_color, colors::kBlue);
  EXPECT_EQ(app.settings().active_title_color, colors::kMagenta);
}

// Delete removes the selected line and selects the line that took its
// place, or else the new last line.
TEST_F(MainWindowTest, DeleteRemovesTheSelectedLine) {
  // With three lines, deleting index 1 leaves index 1 selected, now on C000. Deleting the last
  // line, index 2, falls back to 1, and deleting the sole line leaves no selection, -1.
  struct Case {
    int lines;
    int selected;
    std::vector<std::string> left;
    int selected_after;
  } cases[] = {
      {2, 1, {"A000 a"}, 0},
      {3, 1, {"A000 a", "C000 c"}, 1},
      {3, 2, {"A000 a", "B000 b"}, 1},
      {1, 0, {}, -1},
  };
  Start();
  for (const Case& c : cases) {
    // One window serves all the cases, so the document is emptied first. The lines are then added
    // behind the window's back, which is why the count line and the lists are brought up to date
    // by hand before the key is pressed.
    ClearTafel(doc());
    std::vector<std::string> lines = {"A000 a", "B000 b", "C000 c"};
    // Shortening cuts from the end: a case of two lines keeps A000 and B000.
    lines.resize(static_cast<std::size_t>(c.lines));
    doc().AddLines(lines);
    UpdateCountLine(doc());
    main->LinesChanged();
    main->List2.SetFocus();
    main->List2.set_list_index(c.selected);
    Press(keys::kDelete);
    Run();
    EXPECT_EQ(doc().Lines(), c.left) << c.lines << " lines, deleting " << c.selected;
    EXPECT_EQ(main->List2.list_index(), c.selected_after) << c.lines << " " << c.selected;
    EXPECT_EQ(doc().Header(19),
              "Z " + std::to_string(c.left.size()) + " Kinfold Generator and Editor");
  }
}

TEST_F(MainWindowTest, DeleteAndEnterDoNothingWithoutALine) {
  Start();
  main->List2.SetFocus();
  Press(keys::kDelete);
  Press(keys::kReturn);
  // Enter on a line would open a dialog and make it the active form. With the list empty the main
  // window must still be active, and the document unmodified.
  Check([&] { EXPECT_EQ(app.active_form(), main); });
  Run();
  EXPECT_EQ(doc().LineCount(), 0u);
  EXPECT_FALSE(doc().modified());
}

TEST_F(MainWindowTest, TheInsertHintFollowsTheFocus) {
  Start();
  // The focus starts outside the list that the hint belongs to, so one Tab brings the hint up and
  // Shift+Tab takes it away again.
  Press(keys::kTab);
  Check([&] { EXPECT_TRUE(main->Label1.visible()); });
  Press(Key::Named(keys::kTab, kShiftMask));
  Check([&] { EXPECT_FALSE(main->Label1.visible()); });
  Run();
}

TEST_F(MainWindowTest, TheCountLineBoxChangesOnlyTheTrailingText) {
  Start();
  doc().AddLines({"A000 a", "B000 b", "C000 c", "D000 d"});
  UpdateCountLine(doc());
  // Slot 19 is the count line. Enter on it opens a box that offers only the text after the number,
  // so the count itself cannot be typed over.
  main->List1.set_list_index(19);
  Press(keys::kReturn);
  Check([&] {
    EXPECT_TRUE(backend.Shows("NUMBER OF DATA LINES"));
    EXPECT_TRUE(backend.Shows("This line is used to count the"));
    EXPECT_TRUE(backend.Shows("number of Tiny Tafel Lines."));
    EXPECT_TRUE(backend.Shows("Kinfold Generator and Editor"));
  });
  // The typed text replaces the offered text instead of being added to it, and the 4 in front
  // stays.
  Type("My Program 2.1");
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(doc().Header(19), "Z 4 My Program 2.1");

  // Cancelled, or answered with nothing: no change.
  Press(keys::kReturn);
  // Escape ends the first round. In the second, Backspace empties the box, since the offered text
  // is still selected, and Enter confirms nothing; an empty answer must not wipe the old text.
  Press(keys::kEscape);
  Press(keys::kReturn);
  Press(keys::kBack);
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(doc().Header(19), "Z 4 My Program 2.1");
}

TEST_F(MainWindowTest, TheHeaderMenuOffersOpenOnlyWhenTheHeaderFileExists) {
  Start();
  Press(Key::Alt('F'));
  Press(Key::Char('H'));
  Check([&] {
    EXPECT_FALSE(main->mnuHeaderOpen.visible());
    EXPECT_FALSE(backend.Shows("Open         F4"));
  });
  // Two Escapes are needed, one for the submenu and one for the File menu; the same pair ends the
  // second look at the menu below.
  Press(keys::kEscape);
  Press(keys::kEscape);
  Run();

  doc().SetHeader(0, "N Ann Example");
  Press(Key::Fn(10));  // saves Tafel.Hdr
  Run();
  ASSERT_TRUE(std::filesystem::exists(dir / "Tafel.Hdr"));
  Press(Key::Alt('F'));
  Press(Key::Char('H'));
  Check([&] { EXPECT_TRUE(main->mnuHeaderOpen.visible()); });
  Press(keys::kEscape);
  Press(keys::kEscape);
  Run();

  // The name is blanked and a line added so that the effect of F4 shows: the name comes back from
  // the file, while the count is taken from the document, 1, and not from the header saved when it
  // had no lines.
  doc().SetHeader(0, "N ");
  doc().AddLine("A000 a");
  Press(Key::Fn(4));
  Run();
  EXPECT_EQ(doc().Header(0), "N Ann Example");
  EXPECT_EQ(doc().Header(19), "Z 1 Kinfold Generator and Editor");

  // The file goes away while the program runs, so whether it exists must be looked up again when
  // F4 is pressed, not remembered from the last menu.
  std::filesystem::remove(dir / "Tafel.Hdr");
  doc().SetHeader(0, "N kept");
  Press(Key::Fn(4));  // the shortcut of the hidden item does nothing
  Run();
  EXPECT_EQ(doc().Header(0), "N kept");
}

TEST_F(MainWindowTest, AHeaderFileThatCannotBeWrittenIsShown) {
  // A directory of the same name makes the write fail whatever the permissions of the user who
  // runs the test.
  std::filesystem::create_directory(dir / "Tafel.Hdr");
  Start();
  Press(Key::Fn(10));
  Check([&] {
    EXPECT_TRUE(backend.Shows("WRITING HEADER"));
    EXPECT_TRUE(backend.Shows("cannot write Tafel.Hdr: Is a directory"));
  });
  Press(keys::kReturn);
  Run();
  EXPECT_FALSE(backend.Shows("WRITING HEADER"));
}

TEST_F(MainWindowTest, NewClearsOnlyWhenAnsweredYes) {
  dir.Write("A.TT", kSmallTafel);
  Start("A.TT");
  main->List1.set_list_index(3);
  // The braces turn 'N' into an int, because a loop over a braced list needs elements of one type.
  // The letter is still sent through Key::Char below, and Escape as a plain key code.
  for (int answer : {int{'N'}, keys::kEscape}) {
    Press(Key::Ctrl('N'));
    Check([&] {
      EXPECT_TRUE(backend.Shows("NEW TAFEL"));
      EXPECT_TRUE(backend.Shows("Are you sure that you would like to start a new Tafel?"));
    });
    if (answer == 'N')
      Press(Key::Char('N'));
    else
      Press(answer);
    Run();
    EXPECT_EQ(doc().LineCount(), 2u);
    // The selection was moved to 3 beforehand, so a New that reset the lists before asking would
    // show here.
    EXPECT_EQ(main->List1.list_index(), 3);
    EXPECT_EQ(main->caption(), "Kinfold - A.TT");
  }
  // Enter answers the default button, No.
  Press(Key::Ctrl('N'));
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(doc().LineCount(), 2u);

  // Lines that were not added belong to the session and not to the Tafel: New empties the header
  // and the data but must keep this one.
  doc().AddNotAdded("  JONES");
  Press(Key::Ctrl('N'));
  Press(Key::Char('Y'));
  Run();
  EXPECT_EQ(doc().LineCount(), 0u);
  EXPECT_EQ(doc().Header(0), "N ");
  EXPECT_EQ(doc().NotAddedCount(), 1u);
  EXPECT_EQ(main->caption(), "Kinfold");
}

// Two modem lines, six address lines and a code the header does not know:
// Open keeps what the slots hold and tells, in one box, of the rest.
const char kCrowdedTafel[] =
    "N Ann\r\nC 2400/N/8/1\r\nC 9600/N/8/1\r\nA 1\r\nA 2\r\nA 3\r\nA 4\r\nA 5\r\n"
    "A 6\r\nE Mail ann@example.org\r\nS530 1780 1900 SMITH\r\n";

TEST_F(MainWindowTest, OpenTellsOfHeaderLinesWithoutASlot) {
  dir.Write("CROWDED.TT", kCrowdedTafel);
  Start();
  Press(Key::Ctrl('O'));
  Type("CROWDED.TT");
  Press(keys::kReturn);
  // A failed ASSERT leaves only the step, not the test. The counter at the step's end shows that
  // the step ran to its last line.
  int boxes = 0;
  Check([&] {
    Form* box = app.active_form();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->caption(), "OPEN FILE");
    // One C line of two, one A line of six and the E line make three. Of the C lines the later one
    // keeps slot 13; the A lines fill slots 1 to 5 in order.
    EXPECT_TRUE(backend.Shows("3 header lines had no slot and were left out:")) << backend.Text();
    EXPECT_TRUE(backend.Shows("C 2400/N/8/1")) << backend.Text();
    EXPECT_TRUE(backend.Shows("A 6")) << backend.Text();
    EXPECT_TRUE(backend.Shows("E Mail ann@example.org")) << backend.Text();
    ++boxes;
  });
  Press(keys::kReturn);
  Check([&] { EXPECT_FALSE(backend.Shows("had no slot")) << backend.Text(); });
  Run();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(main->caption(), "Kinfold - CROWDED.TT");
  EXPECT_EQ(doc().Header(13), "C 9600/N/8/1");
  EXPECT_EQ(doc().Header(5), "A 5");
  EXPECT_EQ(doc().Header(6), "T ");
  EXPECT_EQ(doc().Lines(), std::vector<std::string>{"S530 1780 1900 SMITH"});
  // Leaving lines out while reading does not count as an edit, so the document starts unmodified.
  EXPECT_FALSE(doc().modified());
}

// A KINFOLD.INI that is a FIFO nothing writes to: start-up says so and goes
// on without a default, where waiting for a writer would hang the program.
TEST_F(MainWindowTest, ASettingsFileThatIsNotARegularFileIsToldAndNeverWaitedFor) {
  ASSERT_EQ(mkfifo((dir / "KINFOLD.INI").c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer comes. In a child process such a hang ends
  // with the alarm's signal and a status other than 0, and the rest of the tests can go on.
  const int status = RunInChild([&] {
    alarm(20);  // a start-up that waits ends the child
    bool shown = false;
    // The message box is modal and runs inside Start, so the step and the key that closes it must
    // be queued before Start is called.
    Check([&] { shown = backend.Shows("KINFOLD.INI is not a regular file"); });
    Press(keys::kReturn);
    Start("");
    Run();
    EXPECT_TRUE(shown) << backend.Text();
    EXPECT_FALSE(main->HasDefaultDataSet());
    EXPECT_EQ(main->Label3.caption(), "Default Data Set: ");
  });
  EXPECT_EQ(status, 0);
}

// A file cut short by a save that was killed while it wrote the file in
// place, with the copy of its old contents beside it: reading it, at
// start-up or through Open, names the copy.
TEST_F(MainWindowTest, ReadingAFileBesideTheCopyAnInterruptedSaveLeftNamesTheCopy) {
  dir.Write("MYTAFEL.TT", "N Ann Example\r\nS530 17");
  // The copy's name is a dot, the file's name, ".old" and six more characters. The file's name
  // inside it ties a copy to its file, so the copy of OTHER.TT must not be offered for MYTAFEL.TT.
  dir.Write(".MYTAFEL.TT.oldAb12Cd", kSmallTafel);
  dir.Write(".OTHER.TT.oldAb12Cd", kSmallTafel);
  dir.Write("OTHER.TT", kSmallTafel);
  const std::string told = "Its old contents are kept beside it in .MYTAFEL.TT.oldAb12Cd.";
  // The flags start false and are tested at the end, so a box that never appears fails the test.
  bool at_start = false, at_open = false;
  Check([&] {
    at_start = backend.Shows("A save of MYTAFEL.TT was interrupted: it may be incomplete.") &&
               backend.Shows(told);
  });
  Press(keys::kReturn);
  Press(Key::Ctrl('O'));
  Type("MYTAFEL.TT");
  Press(keys::kReturn);
  Check([&] { at_open = backend.Shows(told); });
  Press(keys::kReturn);
  // Another file of the folder has a copy of its own, and no one else's.
  Press(Key::Ctrl('O'));
  Type("OTHER.TT");
  Press(keys::kReturn);
  Check([&] { EXPECT_TRUE(backend.Shows(".OTHER.TT.oldAb12Cd")) << backend.Text(); });
  Press(keys::kReturn);
  // The whole script is queued by now: the box at start-up takes the first step and key, and what
  // follows opens the two files through the dialog.
  Start("MYTAFEL.TT");
  Run();
  EXPECT_TRUE(at_start);
  EXPECT_TRUE(at_open);
  // The warning does not stop the reading: the last file opened is the current document.
  EXPECT_EQ(doc().FileName(), "OTHER.TT");
}

TEST_F(MainWindowTest, StartUpTellsOfHeaderLinesWithoutASlot) {
  dir.Write("CROWDED.TT", kCrowdedTafel);
  bool shown = false;
  // Queued before Start, because the box comes up while Start is still running. The window must
  // already be drawn by then, or the user would read the message over an empty screen.
  Check([&] {
    shown = backend.Shows("3 header lines had no slot and were left out:");
    // Over the main window, which shows the file behind the box.
    EXPECT_TRUE(backend.Shows("Kinfold - CROWDED.TT")) << backend.Text();
    EXPECT_TRUE(backend.Row(3).starts_with("│N Ann ")) << backend.Text();
  });
  Press(keys::kReturn);
  Start("crowded.tt");
  Run();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(backend.Shows("had no slot"));
  EXPECT_EQ(main->caption(), "Kinfold - CROWDED.TT");
  EXPECT_EQ(doc().Header(13), "C 9600/N/8/1");
}

TEST_F(MainWindowTest, ExitRemovesTheWorkFilesAndLeavesTheScreenPlain) {
  // Both work files are made by hand, so the removal at exit does not depend on a command that
  // would have written them; keep.tt shows that other files stay.
  for (const char* name : {"Tafel.Idx", "DEC.DAT"}) dir.Write(name, "x");
  dir.Write("keep.tt", "x");
  Start();
  Press(Key::Ctrl('X'));
  Run();
  EXPECT_FALSE(std::filesystem::exists(dir / "Tafel.Idx"));
  EXPECT_FALSE(std::filesystem::exists(dir / "DEC.DAT"));
  EXPECT_TRUE(std::filesystem::exists(dir / "keep.tt"));
  EXPECT_TRUE(app.quitting());
  // Exit sets the desktop from the program's blue back to black and blanks.
  EXPECT_EQ(app.settings().desktop_color, colors::kBlack);
  EXPECT_EQ(app.settings().desktop_fill, ' ');
}

}  // namespace
}  // namespace kinfold::testing
