// The file dialog as Open and Save use it: patterns, names that do not exist,
// typed paths, copies to .RUN names, deletion, and failures of the disk.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "forms/fake_file_system.h"
#include "forms/palette.h"
#include "host/files.h"
#include "support/child_process.h"
#include "ui/file_process.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// The dialog's first file row on the screen: the form's interior starts at
// row 3, column 15, and the file list at row 5, column 1 of it.
constexpr int kFirstFileRow = 8;
// The list's own left column is 15 + 1 = 16; two cells further right the click still falls within
// a name as short as a.tt.
constexpr int kFileColumn = 18;

// One header line, one surname line and the closing W line. Only the S530 line counts as a data
// line, so a document read from this has a LineCount of 1.
const char kTafel[] = "N Ann\r\nS530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n";

// The dialog is looked up anew on each call and is null once it has closed, which is how the tests
// tell that it is gone. Files() must be called while it is open and puts a blank after each name,
// the last one included.
class FileDialogTest : public MainWindowTest {
 protected:
  FileProcess* dialog() { return app.Find<FileProcess>(); }
  std::string Files() {
    std::string names;
    for (int i = 0; i < dialog()->File1.ListCount(); ++i) names += dialog()->File1.List(i) + " ";
    return names;
  }
};

TEST_F(FileDialogTest, OpenListsThePatternAndATypedPatternReplacesIt) {
  dir.Write("a.tt", kTafel);
  dir.Write("b.TT", kTafel);
  dir.Write("c.dat", "x");
  // A name that starts with a dot matches *.TT too, yet it must not appear in the list expected
  // below.
  dir.Write(".hidden.tt", "x");
  Start();
  Press(Key::Ctrl('O'));
  Check([&] {
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->caption(), "OPEN FILE");
    EXPECT_EQ(dialog()->Text1.text(), "*.TT");
    EXPECT_EQ(Files(), "a.tt b.TT ");
    EXPECT_EQ(dialog()->Label2.caption(), dir.path());
  });
  // Typing replaces the text in the box. The pattern is shown in capitals but matches c.dat, and
  // likewise A.TT opens a.tt; the caption then keeps the name as it was typed.
  Type("*.dat");
  Press(keys::kReturn);
  Check([&] {
    EXPECT_EQ(dialog()->Text1.text(), "*.DAT");
    EXPECT_EQ(Files(), "c.dat ");
  });
  Type("A.TT");
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(main->caption(), "Kinfold - A.TT");
  EXPECT_EQ(doc().Lines(), std::vector<std::string>{"S530 1780 1900 SMITH"});
}

TEST_F(FileDialogTest, OpenRefusesANameThatDoesNotExistAndStaysOpen) {
  dir.Write("a.tt", kTafel);
  Start();
  // The added line marks the document as changed, so Ctrl+O asks about saving first. Answering N
  // must not yet discard anything: the line is still there, and still unsaved, after the refused
  // name and Esc.
  doc().AddLine("K000 kept");
  Press(Key::Ctrl('O'));
  Press(Key::Char('N'));  // the changed document is not saved
  Type("NONE.TT");
  Press(keys::kReturn);
  Check([&] {
    EXPECT_TRUE(backend.Shows("File not found"));
    EXPECT_TRUE(backend.Shows("OPEN FILE"));
  });
  Press(keys::kReturn);
  Check([&] {
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->visible());
    EXPECT_EQ(dialog()->File1.pattern(), "*.TT");
    EXPECT_EQ(Files(), "a.tt ");
  });
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(doc().Lines(), std::vector<std::string>{"K000 kept"});
  EXPECT_EQ(main->caption(), "Kinfold*");  // still unsaved
}

TEST_F(FileDialogTest, CancelAndTheControlBoxChangeNothing) {
  Start();
  doc().SetFileName("KEEP.TT");
  // Each way gets its own Run, so the loop variable and the dialog's state are settled before the
  // next way is queued.
  for (int way = 0; way < 3; ++way) {
    Press(Key::Ctrl('S'));
    if (way == 0) Press(keys::kEscape);
    if (way == 1) backend.Click(2, 16);  // the control box
    if (way == 2) {
      Press(Key::Alt('N'));  // to the name box, then Tab to the buttons
      // The tab order is name box, files, folders, drives, Command1, Command2, so five Tabs from
      // the name box reach Command2, the Cancel button.
      for (int i = 0; i < 5; ++i) Press(keys::kTab);
      Press(keys::kReturn);
    }
    Run();
    EXPECT_EQ(dialog(), nullptr) << way;
    EXPECT_EQ(doc().FileName(), "KEEP.TT") << way;
    EXPECT_FALSE(std::filesystem::exists(dir / "KEEP.TT")) << way;
  }
}

TEST_F(FileDialogTest, SaveSuggestsTheNameAndReplacesTheFileOfAnyCase) {
  dir.Write("mytafel.tt", kTafel);
  // This is noon UTC of the day that the expected W line names, so the written date does not
  // depend on the clock, and hardly on the time zone.
  ScopedEnv date("SOURCE_DATE_EPOCH", "762868800");
  Start("mytafel.tt");
  doc().AddLine("T522 1802 1888 TYMCZAK");
  Press(Key::Ctrl('S'));
  Check([&] {
    EXPECT_EQ(dialog()->caption(), "SAVE FILE");
    EXPECT_EQ(dialog()->Text1.text(), "MYTAFEL.TT");
    EXPECT_EQ(dialog()->File1.pattern(), "MYTAFEL.TT");
  });
  Press(keys::kReturn);
  Run();
  // The Z line says 1 although two surnames are written: the second was put straight into the
  // document, and saving does not count the lines again.
  EXPECT_EQ(dir.Read("mytafel.tt"),
            "N Ann\r\nZ 1 Kinfold Generator and Editor\r\nS530 1780 1900 SMITH\r\n"
            "T522 1802 1888 TYMCZAK\r\nW 05 Mar 1994\r\n");
  // Where the disk ignores case, MYTAFEL.TT exists as another name of the same file. That is
  // allowed; a second file beside the old one is not.
  EXPECT_FALSE(std::filesystem::exists(dir / "MYTAFEL.TT") &&
               !std::filesystem::equivalent(dir / "MYTAFEL.TT", dir / "mytafel.tt"));
  EXPECT_EQ(main->caption(), "Kinfold - MYTAFEL.TT");

  // A new name is accepted for saving.
  Press(Key::Ctrl('S'));
  Type("NEW.TT");
  Press(keys::kReturn);
  Run();
  EXPECT_TRUE(std::filesystem::exists(dir / "NEW.TT"));
  EXPECT_EQ(main->caption(), "Kinfold - NEW.TT");
}

TEST_F(FileDialogTest, ATypedPathOpensThereAndSaveGoesBackThere) {
  std::filesystem::create_directory(dir / "paf");
  dir.Write("paf/X.TT", kTafel);
  Start();
  Press(Key::Ctrl('O'));
  Type(dir / "paf/X.TT");
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(main->caption(), "Kinfold - X.TT");
  ASSERT_EQ(doc().LineCount(), 1u);

  // The caption shows only X.TT, so the folder has to be remembered apart from the name. Without
  // it this save would land in the start folder, which the last check rules out.
  doc().AddLine("A000 added");
  Press(Key::Ctrl('S'));
  Check([&] { EXPECT_EQ(dialog()->File1.path(), dir / "paf"); });
  Press(keys::kReturn);
  Run();
  EXPECT_NE(dir.Read("paf/X.TT").find("A000 added"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "X.TT"));
}

TEST_F(FileDialogTest, AFileOpenedByAPathOfAnotherCaseIsSavedBackToItself) {
  std::filesystem::create_directory(dir / "sub");
  dir.Write("sub/x.tt", kTafel);
  Start("SUB/X.TT");
  ASSERT_EQ(doc().LineCount(), 1u);
  doc().AddLine("A000 added");
  Press(Key::Ctrl('S'));
  // Given at the start, the path stays in the name box as typed, in capitals. Saving must match
  // both SUB and X.TT to what is on the disk; a disk that respects case would otherwise report a
  // missing folder or gain a second one.
  Check([&] { EXPECT_EQ(dialog()->Text1.text(), "SUB/X.TT"); });
  Press(keys::kReturn);
  Run();
  EXPECT_FALSE(backend.Shows("No such file")) << backend.Text();
  EXPECT_NE(dir.Read("sub/x.tt").find("A000 added"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no second directory or file beside sub";
}

TEST_F(FileDialogTest, TypedPathsFindEveryPartWithoutRegardToCaseAndShowTheRealPath) {
  std::filesystem::create_directories(dir / "sub/deeper");
  dir.Write("top.tt", kTafel);
  dir.Write("sub/x.tt", kTafel);
  Start();
  Press(Key::Ctrl('O'));
  // A path that ends in a pattern moves the dialog there and leaves only the pattern in the box;
  // one that ends in a file name opens the file.
  Type("SUB/DEEPER/*.TT");
  Press(keys::kReturn);
  Check([&] {
    EXPECT_EQ(dialog()->Label2.caption(), dir / "sub/deeper");
    EXPECT_EQ(dialog()->Dir1.path(), dir / "sub/deeper");
    EXPECT_EQ(dialog()->Text1.text(), "*.TT");
  });
  // Relative paths count from the folder the dialog shows, not from the start folder: from
  // sub/deeper this leads to sub, and the next one to the top. The parent step is resolved, so no
  // two dots remain on the screen.
  Type("../*.TT");
  Press(keys::kReturn);
  Check([&] {
    EXPECT_EQ(dialog()->Label2.caption(), dir / "sub");
    EXPECT_EQ(dialog()->Dir1.path(), dir / "sub");
    EXPECT_EQ(Files(), "x.tt ");
    EXPECT_FALSE(backend.Shows("..")) << backend.Text();
  });
  Type("../*.TT");
  Press(keys::kReturn);
  Check([&] {
    EXPECT_EQ(dialog()->Label2.caption(), dir.path());
    EXPECT_EQ(Files(), "top.tt ");
  });
  Type("SUB/X.TT");
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(main->caption(), "Kinfold - X.TT");
  EXPECT_EQ(doc().LineCount(), 1u);
}

// The cells of `r` as a terminal without colour draws them: each byte with
// its attributes.
std::vector<std::pair<unsigned char, int>> MonoCells(const Screen& screen, const Rect& r) {
  // Two colour pairs that come out with the same attributes compare equal here, just as they look
  // alike without colour. bottom() and right() lie one past the last cell.
  std::vector<std::pair<unsigned char, int>> out;
  for (int row = r.top; row < r.bottom(); ++row) {
    for (int col = r.left; col < r.right(); ++col) {
      const Cell& c = screen.at(row, col);
      out.emplace_back(c.ch, LookOf(ColorDepth::kNone, c.fg, c.bg).attributes);
    }
  }
  return out;
}

TEST_F(FileDialogTest, WithoutColourEveryControlShowsItsFocus) {
  dir.Write("a.tt", kTafel);
  Start();
  Press(Key::Ctrl('O'));
  // Each tab stop drawn focused, and again once Tab has moved on.
  const std::vector<std::string> stops = {"Text1",  "File1",    "Dir1",
                                          "Drive1", "Command1", "Command2"};
  using Cells = std::vector<std::pair<unsigned char, int>>;
  // Sized in advance because the queued checks write by index. They take i by value, since the
  // loop is over and i is gone when Run calls them.
  std::vector<Cells> focused(stops.size()), left(stops.size());
  std::vector<std::string> focus(stops.size());
  for (size_t i = 0; i < stops.size(); ++i) {
    Check([&, i] {
      focus[i] = app.focused_control()->name();
      focused[i] = MonoCells(backend.screen(), dialog()->FindControl(stops[i])->ScreenRect());
    });
    Press(keys::kTab);
    Check([&, i] {
      left[i] = MonoCells(backend.screen(), dialog()->FindControl(stops[i])->ScreenRect());
    });
  }
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(focus, stops);
  // A control whose focus shows by colour alone would give equal cells in both pictures. The names
  // compared just before make sure that each picture was taken of the control that really had the
  // focus.
  for (size_t i = 0; i < stops.size(); ++i) EXPECT_NE(focused[i], left[i]) << stops[i];
}

TEST_F(FileDialogTest, CopyKeepsOnlyLettersAndDigitsOfTheFirstEightCharacters) {
  dir.Write("a.tt", kTafel);
  struct Case {
    std::string answer;
    // The answer is cut to eight characters first and filtered afterwards: my-file.txt becomes
    // my-file. and then MYFILE. Filtering first would give MYFILETX, and ETCX for the second case.
    // When nothing is left, no copy is made.
    std::string created;  // empty: nothing is copied
  } cases[] = {
      {"my-file.txt", "MYFILE.RUN"},
      {"../../etc/x", "ET.RUN"},  // cut to "../../ET" before the filter
      {"?!-.,", ""},
  };
  for (const Case& c : cases) {
    Start();
    Press(Key::Ctrl('O'));
    backend.Click(kFirstFileRow, kFileColumn);
    Press(keys::kInsert);
    Check([&] {
      EXPECT_TRUE(backend.Shows("COPY FILE: a.tt"));
      EXPECT_TRUE(backend.Shows("Enter New File Name:"));
      EXPECT_TRUE(backend.Shows("*NOTE:  DON'T include path."));
      EXPECT_TRUE(backend.Shows("File will be copied to same directory."));
    });
    Type(c.answer);
    Press(keys::kReturn);
    if (!c.created.empty()) {
      Check([&] { EXPECT_EQ(dialog()->File1.pattern(), "*.RUN"); });
    }
    Press(keys::kEscape);
    Run();
    if (!c.created.empty()) {
      // The copy ends in one more line break than its source.
      EXPECT_EQ(dir.Read(c.created), std::string(kTafel) + "\r\n") << c.answer;
      std::filesystem::remove(dir / c.created);
    }
    // With the expected copy removed, a.tt must be the only file left, so a copy under some other
    // name is noticed as well.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      files += e.is_regular_file();
    EXPECT_EQ(files, 1) << c.answer;
  }
}

TEST_F(FileDialogTest, DeleteRemovesTheHighlightedFileOnlyWhenConfirmed) {
  dir.Write("a.tt", kTafel);
  Start();
  Press(Key::Ctrl('O'));
  backend.Click(kFirstFileRow, kFileColumn);
  Press(keys::kDelete);
  Check([&] {
    EXPECT_TRUE(backend.Shows("DELETE a.tt"));
    EXPECT_TRUE(backend.Shows("Are you sure that you want to delete"));
  });
  Press(keys::kReturn);  // Cancel is the default
  Check([&] { EXPECT_TRUE(std::filesystem::exists(dir / "a.tt")); });
  // The refused deletion leaves a.tt selected, so Delete can be pressed again without another
  // click. Afterwards the dialog shows *.RUN instead of the pattern it opened with.
  Press(keys::kDelete);
  Press(Key::Named(keys::kTab, kShiftMask));  // to OK
  Press(keys::kReturn);
  Check([&] {
    EXPECT_FALSE(std::filesystem::exists(dir / "a.tt"));
    EXPECT_EQ(dialog()->Text1.text(), "*.RUN");
  });
  Press(keys::kEscape);
  Run();
}

TEST_F(FileDialogTest, AFailedSaveIsShownAndKeepsTheOldFile) {
  dir.Write("big.tt", kTafel);
  Start("big.tt");
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) lines.push_back("A000 line " + std::to_string(i));
  doc().AddLines(lines);
  {
    // The 200 added lines are far larger than the limit, so the write fails partway. Run belongs
    // inside this block because Press only queues the keys; the limit is lifted before the old
    // file is read back.
    ScopedFileSizeLimit limit(64);
    Press(Key::Ctrl('S'));
    Press(keys::kReturn);
    Check([&] {
      EXPECT_TRUE(backend.Shows("SAVE FILE"));
      EXPECT_TRUE(backend.Shows("File too large"));
      EXPECT_FALSE(backend.Shows("SAVING TAFEL"));
    });
    Press(keys::kReturn);
    Run();
  }
  // The old content must be whole, so the save may not cut the file short before the new text is
  // complete. The document keeps its 1 + 200 lines for another try.
  EXPECT_EQ(dir.Read("big.tt"), kTafel);
  EXPECT_EQ(doc().LineCount(), 201u);
}

TEST_F(FileDialogTest, AFileThatCannotBeReadIsShownAndLeavesTheClearedDocument) {
  // The listing names a file that is not on the disk.
  FakeFileSystem fs;
  // The dialog finds GHOST.TT in this listing and accepts the name, but reading goes to the real
  // disk and fails there. By then the old document has been cleared, unlike after a name that the
  // dialog itself refuses. app is given the address of fs, so fs has to outlive Run.
  fs.current = dir.path();
  fs.dirs["/"] = {};
  fs.dirs[dir.path()] = {"GHOST.TT"};
  app.set_file_system(&fs);
  Start();
  doc().AddLine("K000 kept");
  Press(Key::Ctrl('O'));
  Press(Key::Char('N'));  // the changed document is not saved
  Type("GHOST.TT");
  Press(keys::kReturn);
  Check([&] {
    EXPECT_TRUE(backend.Shows("OPEN FILE"));
    EXPECT_TRUE(backend.Shows("No such file or directory"));
    EXPECT_FALSE(backend.Shows("OPENING TAFEL"));
  });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(doc().LineCount(), 0u);
  EXPECT_EQ(main->caption(), "Kinfold");
}

TEST_F(FileDialogTest, AFileTooLargeToReadIsShownInsteadOfEndingTheProgram) {
  dir.Write("HUGE.TT", "N Huge\r\n");
  // 20 << 30 is 20 GiB, and the wide type is needed because the shift would overflow an int. The
  // file grows without data being written, so a file system with sparse files needs hardly any
  // space for it.
  std::filesystem::resize_file(dir / "HUGE.TT", std::uintmax_t{20} << 30);
  Start();
  Press(Key::Ctrl('O'));
  Type("HUGE.TT");
  Press(keys::kReturn);
  Check([&] {
    EXPECT_TRUE(backend.Shows("OPEN FILE"));
    EXPECT_TRUE(backend.Shows("File too large"));
  });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(doc().LineCount(), 0u);
  EXPECT_EQ(main->caption(), "Kinfold");
}

// The file list marks its first row when the focus comes to it with nothing
// selected: Enter and a double-click open that file, Delete offers to delete it.
TEST_F(FileDialogTest, TheMarkedFileRowIsTheSelectedOne) {
  dir.Write("a.tt", kTafel);
  dir.Write("b.tt", kTafel);
  Start();
  Press(Key::Ctrl('O'));
  Press(keys::kTab);  // from the name box to the file list
  Check([&] {
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->File1.HasFocus());
    // The first row is marked, yet the index still says that nothing is selected. Code that went
    // by the index alone would find no file for the keys below.
    EXPECT_EQ(dialog()->File1.list_index(), -1);
  });
  Press(keys::kDelete);
  Check([&] { EXPECT_TRUE(backend.Shows("DELETE a.tt")) << backend.Text(); });
  Press(keys::kEscape);
  Check([&] {
    // Back to nothing selected, so that Enter too is tried on a row that is only marked.
    dialog()->File1.set_list_index(-1);
    dialog()->File1.SetFocus();
  });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(main->caption(), "Kinfold - a.tt");
}

// The folder the program started in is removed (and perhaps made again)
// while a document read from it is open. Runs with a private root, so that a
// save that went astray into "/" would land in a scratch file system.
TEST_F(FileDialogTest, ASaveIntoAStartFolderThatIsGoneWritesOnlyWhereTheUserChooses) {
  struct Case {
    const char* what;
    // A folder made again under the same path is a different one: the process still stands in the
    // removed folder, where relative names cannot be created. So the same message is expected in
    // both cases, and only the folder offered by the dialog differs.
    bool made_again;
    const char* dialog_folder;  // where the offered file dialog stands
  };
  for (const Case& c : {Case{"removed", false, "/"}, Case{"made again", true, "/work"}}) {
    SCOPED_TRACE(c.what);
    const int status = RunInPrivateRoot(dir.path(), [&] {
      ASSERT_EQ(mkdir("/work", 0755), 0);
      ASSERT_EQ(chdir("/work"), 0);
      // The temporary stream closes at the end of this statement, so the file is complete before
      // Start reads it.
      std::ofstream("/work/MYTAFEL.TT", std::ios::binary) << kTafel;
      Start("MYTAFEL.TT");
      doc().AddLine("K000 kept");
      std::filesystem::remove_all("/work");
      if (c.made_again) {
        ASSERT_EQ(mkdir("/work", 0755), 0);
      }
      const std::string gone = "The folder /work no longer exists.";

      // Save says so before its dialog, which stands in a folder that is there.
      Press(Key::Ctrl('S'));
      Check([&] { EXPECT_TRUE(backend.Shows(gone)) << backend.Text(); });
      Press(keys::kReturn);
      Check([&] {
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->caption(), "SAVE FILE");
        EXPECT_EQ(dialog()->File1.path(), c.dialog_folder);
        EXPECT_EQ(dialog()->Text1.text(), "MYTAFEL.TT");
      });
      Press(keys::kEscape);
      // The header file, which lies there too, is not written elsewhere.
      Press(Key::Fn(10));
      Check([&] {
        EXPECT_TRUE(backend.Shows("WRITING HEADER")) << backend.Text();
        EXPECT_TRUE(backend.Shows(gone)) << backend.Text();
      });
      Press(keys::kReturn);
      // Exit's save under the document's name writes nothing by itself either.
      Press(Key::Ctrl('X'));
      Press(keys::kReturn);  // Yes, save the changes
      Check([&] { EXPECT_TRUE(backend.Shows(gone)) << backend.Text(); });
      Press(keys::kReturn);
      // Nothing may have been written so far, neither in the root nor in the folder made again.
      // The document and the header file are both looked for, since the F10 and Exit saves each
      // had a chance to go astray.
      Check([&] {
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->File1.path(), c.dialog_folder);
        EXPECT_FALSE(std::filesystem::exists("/MYTAFEL.TT"));
        EXPECT_FALSE(std::filesystem::exists("/work/MYTAFEL.TT"));
        EXPECT_FALSE(std::filesystem::exists("/Tafel.Hdr"));
        EXPECT_FALSE(std::filesystem::exists("/work/Tafel.Hdr"));
      });
      Press(keys::kReturn);  // the folder the dialog shows is chosen
      Run();
      // With the folder removed this is /MYTAFEL.TT, with the folder made again /work/MYTAFEL.TT.
      // Exit goes on only after this save, so the main window is gone in the check that follows.
      const std::string chosen = JoinPath(c.dialog_folder, "MYTAFEL.TT");
      EXPECT_NE(TempDir::ReadAll(chosen).find("K000 kept"), std::string::npos) << chosen;
      EXPECT_EQ(app.Find<Ttmain>(), nullptr);
    });
    // Skipping leaves the whole test, the second case included, as that one would need the same
    // private root.
    if (status == kChildCannotStart) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
  }
}

}  // namespace
}  // namespace kinfold::testing
