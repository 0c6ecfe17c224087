/*
 * Tests the wildcard matcher and the file, directory and drive boxes against a file system held in
 * memory. The fixture describes a small tree, installs it in the application and then loads a form
 * with the three boxes. Tests either call the boxes directly or queue keys and clicks and let
 * app.Run() play them. The boxes of this form are not wired to each other, so a change in one
 * leaves the other two where they are. A test may edit the tree while it runs, for instance to
 * make a directory unreadable.
 */
#include <string>
#include <vector>

#include "forms/fake_file_system.h"
#include "forms/forms_fixture.h"

namespace kinfold::testing {
namespace {

// Patterns are separated by semicolons, and spaces around them do not count. As in DOS, "*.*" also
// takes a name without a dot, "*." takes just such names, and "?" stands for one character. An
// empty pattern matches nothing.
TEST(MatchesPattern, DosWildcardsWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"MYTAFEL.TT", "*.TT", true},
      {"mytafel.tt", "*.TT", true},
      {"MYTAFEL.TTX", "*.TT", false},
      {"README", "*.*", true},
      {"README", "*.", true},
      {"A.RUN", "*.", false},
      {"A.RUN", "*.DAT;*.RUN", true},
      {"B.DAT", "*.txt; *.dat", true},
      {"INDIV2.DAT", "indiv?.dat", true},
      {"INDIV22.DAT", "indiv?.dat", false},
      {"X.TT", "X.TT", true},
      {"X.TT", "Y.TT", false},
      {"abc", "a*c*", true},
      {"abc", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

class Browser : public Form {
 public:
  explicit Browser(Application& app) : Form(app, "FileProcess") {
    Move(2, 14, 19, 52);
    File1.Move(5, 1, 11, 16);
    Dir1.Move(7, 19, 9, 16);
    Drive1.Move(6, 19, 1, 16);
  }
  FileListBox File1{*this, "File1"};
  DirListBox Dir1{*this, "Dir1"};
  DriveListBox Drive1{*this, "Drive1"};
};

class FileListsTest : public FormsTest {
 protected:
  void SetUp() override {
    fs.current = "/home/ann";
    fs.drives = {"/", "/mnt/usb"};
    fs.dirs["/"] = {"home/", "mnt/"};
    fs.dirs["/home"] = {"ann/"};
    fs.dirs["/home/ann"] = {"b.tt", "A.TT", ".hidden.tt", "notes.txt", "paf/", "Old/", ".git/"};
    fs.dirs["/home/ann/paf"] = {"X.TT", "INDIV2.DAT"};
    fs.dirs["/home/ann/Old"] = {};
    fs.dirs["/mnt/usb"] = {"Z.TT"};
    // The file system must be in place before the form is loaded, because the boxes start out in
    // its current directory.
    app.set_file_system(&fs);
    form = &app.Load<Browser>();
    form->Show();
    // Draws once, so that a test can look at the screen without running the loop.
    app.Present();
  }
  std::vector<std::string> Items(const ListBox& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.ListCount(); ++i) out.push_back(l.List(i));
    return out;
  }
  FakeFileSystem fs;
  Browser* form = nullptr;
};

// The listing holds "b.tt" before "A.TT", so the order seen is the box's own. Directories and
// names that start with a dot are left out. Setting the same pattern twice raises one change.
TEST_F(FileListsTest, FilesMatchThePatternSortedWithHiddenOnesLeftOut) {
  EXPECT_EQ(form->File1.path(), "/home/ann");
  EXPECT_EQ(Items(form->File1), (std::vector<std::string>{"A.TT", "b.tt", "notes.txt"}));
  int pattern_changes = 0;
  form->File1.on_pattern_change = [&] { ++pattern_changes; };
  form->File1.set_pattern("*.tt");
  form->File1.set_pattern("*.tt");
  EXPECT_EQ(Items(form->File1), (std::vector<std::string>{"A.TT", "b.tt"}));
  EXPECT_EQ(pattern_changes, 1);
  EXPECT_EQ(form->File1.file_name(), "");
}

// Index -1 is the open directory and lower numbers climb: -2 is /home, -3 the root, and -4 is past
// it and empty. Children count up from 0 in sorted order; .git is hidden, so there are two.
TEST_F(FileListsTest, DirectoryItemsAreIndexedFromTheCurrentOneUpAndItsChildrenDown) {
  DirListBox& d = form->Dir1;
  EXPECT_EQ(d.path(), "/home/ann");
  EXPECT_EQ(d.dir_index(), -1);
  EXPECT_EQ(d.DirItem(-1), "/home/ann");
  EXPECT_EQ(d.DirItem(-2), "/home");
  EXPECT_EQ(d.DirItem(-3), "/");
  EXPECT_EQ(d.DirItem(-4), "");
  EXPECT_EQ(d.SubdirectoryCount(), 2);
  EXPECT_EQ(d.DirItem(0), "/home/ann/Old");
  EXPECT_EQ(d.DirItem(1), "/home/ann/paf");
  // Rows are indented by depth: "ann" is two levels below the root, "paf" three.
  EXPECT_TRUE(backend.Shows("  ann")) << backend.Text();
  EXPECT_TRUE(backend.Shows("   paf"));
}

// The highlight starts at -1, and two Downs bring it to 0 and then 1, which is paf. Moving it
// leaves the path alone; Enter opens the directory, raises one change and puts the index back to
// -1.
TEST_F(FileListsTest, ArrowsHighlightADirectoryAndEnterOpensIt) {
  std::vector<std::string> changes;
  form->Dir1.on_change = [&] { changes.push_back(form->Dir1.path()); };
  form->Dir1.SetFocus();
  backend.Press(keys::kDown);
  backend.Press(keys::kDown);
  backend.Then([&] {
    EXPECT_EQ(form->Dir1.dir_index(), 1);
    EXPECT_EQ(form->Dir1.path(), "/home/ann");
  });
  backend.Press(keys::kReturn);
  app.Run();
  EXPECT_EQ(changes, std::vector<std::string>{"/home/ann/paf"});
  EXPECT_EQ(form->Dir1.dir_index(), -1);
}

TEST_F(FileListsTest, AnUnreadableDirectoryIsAnErrorAndChangesNothing) {
  Status s = form->Dir1.set_path("/nowhere");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "Path not found");
  EXPECT_EQ(form->Dir1.path(), "/home/ann");
  // The parent was read before and still shows "Old", so the box finds out when it tries to open
  // it. A double click has no caller to return a Status to, hence on_error.
  fs.dirs.erase("/home/ann/Old");
  std::vector<std::string> errors;
  form->Dir1.on_error = [&](const Error& e) { errors.push_back(e.path); };
  Rect r = form->Dir1.ScreenRect();
  // Rows 0 to 2 are "/", "home" and "ann", so the first child is on row 3.
  backend.DoubleClick(r.top + 3, r.left + 4);  // "Old"
  app.Run();
  EXPECT_EQ(errors, std::vector<std::string>{"/home/ann/Old"});
  EXPECT_EQ(form->Dir1.path(), "/home/ann");
}

TEST_F(FileListsTest, ATypedFileNameMovesThePatternAndChoosesAFileThatExists) {
  struct Case {
    std::string typed;
    std::string path;
    std::string pattern;
    bool chosen;
  } cases[] = {
      {"*.TXT", "/home/ann", "*.TXT", false},
      {"MISSING.TT", "/home/ann", "MISSING.TT", false},
      {"a.tt", "/home/ann", "a.tt", true},
      {"/home/ann/paf/X.TT", "/home/ann/paf", "X.TT", true},
      // Every part of a typed path is found without regard to case, and "."
      // and ".." leave the real path behind.
      {"PAF/x.tt", "/home/ann/paf", "x.tt", true},
      {"/HOME/Ann/PaF/X.TT", "/home/ann/paf", "X.TT", true},
      {"../*.TT", "/home", "*.TT", false},
      {"./old/../PAF/../../ANN/./*.*", "/home/ann", "*.*", false},
      {"../../../../*.TT", "/", "*.TT", false},
  };
  for (const Case& c : cases) {
    // The handlers of the last round refer to counters that are gone by now, and the reset of the
    // path could call them. They must be cleared first.
    form->File1.on_dbl_click = nullptr;
    form->File1.on_path_change = nullptr;
    (void)form->File1.set_path("/home/ann");
    int chosen = 0, path_changes = 0;
    form->File1.on_dbl_click = [&] { ++chosen; };
    form->File1.on_path_change = [&] { ++path_changes; };
    ASSERT_TRUE(form->File1.set_file_name(c.typed).ok()) << c.typed;
    EXPECT_EQ(form->File1.path(), c.path) << c.typed;
    EXPECT_EQ(form->File1.pattern(), c.pattern) << c.typed;
    EXPECT_EQ(chosen, c.chosen ? 1 : 0) << c.typed;
    EXPECT_EQ(path_changes, c.path == "/home/ann" ? 0 : 1) << c.typed;
  }
  // Same reason as in the loop: the counters no longer exist.
  form->File1.on_dbl_click = nullptr;
  form->File1.on_path_change = nullptr;
  (void)form->File1.set_path("/home/ann");
  EXPECT_FALSE(form->File1.set_file_name("/nowhere/X.TT").ok());
  EXPECT_FALSE(form->File1.set_file_name("PAF/NONE/X.TT").ok());
  EXPECT_EQ(form->File1.path(), "/home/ann");
}

// "sUB" has no exact match, so the first in byte order is taken. Capitals sort before small
// letters, which puts "SUB" before "Sub" and "sub".
TEST_F(FileListsTest, AnExactNameWinsOverOthersOfAnotherCaseAndOtherwiseTheFirstInByteOrder) {
  fs.dirs["/home/ann"] = {"sub/", "SUB/", "Sub/"};
  fs.dirs["/home/ann/sub"] = {};
  fs.dirs["/home/ann/SUB"] = {};
  fs.dirs["/home/ann/Sub"] = {};
  struct Case {
    const char* typed;
    const char* path;
  } cases[] = {{"sub", "/home/ann/sub"}, {"Sub", "/home/ann/Sub"}, {"sUB", "/home/ann/SUB"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(form->Dir1.set_path("/home/ann").ok());
    ASSERT_TRUE(form->Dir1.set_path(c.typed).ok()) << c.typed;
    EXPECT_EQ(form->Dir1.path(), c.path) << c.typed;
  }
}

// Down on the closed box moves to the next drive at once. A drive whose root cannot be read is
// refused, and the box stays on the one it had.
TEST_F(FileListsTest, DrivesAreTheMountedFileSystems) {
  EXPECT_EQ(form->Drive1.drive(), "/");
  std::vector<std::string> drives;
  form->Drive1.on_change = [&] { drives.push_back(form->Drive1.drive()); };
  form->Drive1.SetFocus();
  backend.Press(keys::kDown);
  app.Run();
  EXPECT_EQ(drives, std::vector<std::string>{"/mnt/usb"});
  EXPECT_TRUE(backend.Shows("/mnt/usb")) << backend.Text();
  fs.dirs.erase("/");
  EXPECT_FALSE(form->Drive1.set_drive("/").ok());
  EXPECT_EQ(form->Drive1.drive(), "/mnt/usb");
}

TEST_F(FileListsTest, TheDriveBoxDropsDownItsListAndChoosesFromIt) {
  Rect box = form->Drive1.ScreenRect();
  const Key alt_down = Key::Named(keys::kDown, kAltMask);
  const Key down = Key::Named(keys::kDown);
  const Key enter = Key::Named(keys::kReturn);
  const Key esc = Key::Named(keys::kEscape);
  const Key f4 = Key::Fn(4);
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::vector<int> click_rows;  // then clicks on the arrow column, rows from the box
    std::string drive;
    bool open;
  } cases[] = {
      {"Alt+Down opens", {alt_down}, {}, "/", true},
      {"arrows only highlight", {alt_down, down}, {}, "/", true},
      {"Enter chooses", {alt_down, down, enter}, {}, "/mnt/usb", false},
      {"F4 opens and chooses", {f4, down, f4}, {}, "/mnt/usb", false},
      {"Esc closes unchanged", {alt_down, down, esc}, {}, "/", false},
      {"Tab closes unchanged", {alt_down, down, Key::Named(keys::kTab)}, {}, "/", false},
      {"a click on the arrow opens", {}, {0}, "/", true},
      {"a click on an item chooses", {}, {0, 3}, "/mnt/usb", false},
      {"a second click on the box closes", {}, {0, 0}, "/", false},
      {"closed, Down moves on at once", {down}, {}, "/mnt/usb", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(form->Drive1.set_drive("/").ok());
    form->Drive1.SetFocus();
    for (const Key& k : c.keys) backend.Press(k);
    // Row 0 is the box, row 1 the frame of the list, row 2 the drive "/" and row 3 "/mnt/usb".
    for (int row : c.click_rows) backend.Click(box.top + row, box.right() - 1);
    app.Run();
    EXPECT_EQ(form->Drive1.drive(), c.drive) << c.what;
    EXPECT_EQ(form->Drive1.dropped_down(), c.open) << c.what;
    EXPECT_EQ(backend.Shows("/mnt/usb"), c.open || c.drive == "/mnt/usb") << c.what << "\n"
                                                                          << backend.Text();
    // Closes a list left open, so that the next case starts from a closed box.
    if (form->Drive1.dropped_down()) {
      backend.Press(esc);
      app.Run();
    }
  }
}

// Long mount points are cut in the middle, and two under one long path stay
// told apart, in the box and in its dropped-down list.
TEST_F(FileListsTest, LongDriveNamesAreCutInTheMiddleAndStayDistinct) {
  fs.drives = {"/", "/media/ann/backup-disk-one", "/media/ann/backup-disk-two",
               "/media/ann/backup-one-disk"};
  // Gives each new drive an empty listing, without which it could not be opened; the listing "/"
  // already has stays as it is.
  for (const std::string& d : fs.drives) fs.dirs.try_emplace(d);
  // The box took its drives when the form was loaded and has to read the new ones.
  form->Drive1.Refresh();
  ASSERT_TRUE(form->Drive1.set_drive("/media/ann/backup-disk-two").ok());
  Rect box = form->Drive1.ScreenRect();
  form->Drive1.SetFocus();
  backend.Press(Key::Named(keys::kDown, kAltMask));
  backend.Then([&] {
    // The box itself, then the four rows of its list inside their frame.
    const std::string closed = backend.Row(box.top);
    EXPECT_NE(closed.find("..."), std::string::npos) << closed;
    EXPECT_NE(closed.find("two"), std::string::npos) << closed;
    std::vector<std::string> items;
    for (int row = 2; row < 6; ++row) items.push_back(backend.Row(box.top + row));
    // Starts at 1 because item 0 is "/", which is too short to be cut.
    for (std::size_t i = 1; i < items.size(); ++i) {
      EXPECT_NE(items[i].find("..."), std::string::npos) << items[i];
      for (std::size_t j = i + 1; j < items.size(); ++j) {
        EXPECT_NE(items[i], items[j]) << backend.Text();
      }
    }
  });
  backend.Press(Key::Named(keys::kEscape));
  app.Run();
}

}  // namespace
}  // namespace kinfold::testing
