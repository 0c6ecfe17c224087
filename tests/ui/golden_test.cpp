// The main window and the file dialog against their golden screens.
#include "support/golden.h"

#include "forms/fake_file_system.h"
#include "ui/file_process.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

TEST_F(MainWindowTest, MainWindowGoldenScreen) {
  dir.Write("MYTAFEL.TT",
            "N Ann Example\r\nA 12 Example Street\r\nA Sometown\r\nT 555-0100\r\n"
            "Z 2 Kinfold Generator and Editor\r\nM460 1790 1880 MILLER\\Kent/Ohio\r\n"
            "S530 1780.1900:SMITH\r\nW 05 Mar 1994\r\n");
  dir.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=/home/ann/paf/*,1200\r\n");
  Start("mytafel.tt");
  Press(keys::kTab);  // into the data lines: the insert hint shows
  Run();
  ExpectGoldenScreen(backend.Text(), "ui/golden/main_window.txt");
}

// The screen's text, then the background colour of every cell as one hex
// digit a cell, which shows where the focus and the highlights are.
std::string TextAndBackgrounds(const Screen& screen) {
  std::string out = screen.ToUtf8();
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) out += "0123456789ABCDEF"[screen.at(r, c).bg & 15];
    out += "\n";
  }
  return out;
}

TEST_F(MainWindowTest, FileDialogGoldenScreensWithTheFocusOnEachList) {
  FakeFileSystem fs;
  fs.current = "/home/ann";
  fs.drives = {"/", "/mnt/usb"};
  fs.dirs["/"] = {"home/", "mnt/"};
  fs.dirs["/home"] = {"ann/"};
  fs.dirs["/home/ann"] = {"MYTAFEL.TT", "OLD.TT", "paf/"};
  fs.dirs["/home/ann/paf"] = {};
  fs.dirs["/mnt/usb"] = {};
  app.set_file_system(&fs);
  Start();
  Press(Key::Ctrl('O'));
  struct Step {
    std::vector<Key> keys;
    const char* golden;
  } steps[] = {
      {{Key::Named(keys::kTab)}, "ui/golden/file_dialog_focus_files.txt"},
      {{Key::Named(keys::kTab)}, "ui/golden/file_dialog_focus_directories.txt"},
      {{Key::Named(keys::kTab)}, "ui/golden/file_dialog_focus_drives.txt"},
      {{Key::Named(keys::kDown, kAltMask)}, "ui/golden/file_dialog_drives_dropped_down.txt"},
      // Esc closes the list and leaves the dialog open; an empty file list
      // marks its first row.
      {{Key::Named(keys::kEscape), Key::Alt('N'), Key::Char('*'), Key::Char('.'), Key::Char('X'),
        Key::Named(keys::kReturn), Key::Named(keys::kTab)},
       "ui/golden/file_dialog_focus_empty_files.txt"},
  };
  for (const Step& step : steps) {
    for (const Key& k : step.keys) Press(k);
    Check([&] { ExpectGoldenScreen(TextAndBackgrounds(backend.screen()), step.golden); });
  }
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(app.Find<FileProcess>(), nullptr);
}

TEST_F(MainWindowTest, FileDialogGoldenScreen) {
  FakeFileSystem fs;
  fs.current = "/home/ann";
  fs.dirs["/"] = {"home/"};
  fs.dirs["/home"] = {"ann/"};
  fs.dirs["/home/ann"] = {"MYTAFEL.TT", "OLD.TT", "KINFOLD.INI", "paf/"};
  fs.dirs["/home/ann/paf"] = {};
  app.set_file_system(&fs);
  Start();
  Press(Key::Ctrl('O'));
  Check([&] { ExpectGoldenScreen(backend.Text(), "ui/golden/file_dialog.txt"); });
  Press(keys::kEscape);
  Run();
}

}  // namespace
}  // namespace kinfold::testing
