// The main window and the file dialog against their golden screens.
#include "forms/fake_file_system.h"
#include "support/golden.h"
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
