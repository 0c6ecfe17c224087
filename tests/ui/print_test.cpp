// Printing: the port dialog, the printed bytes on a file port, and printers
// that cannot be reached.
#include <sys/stat.h>

#include <filesystem>

#include "support/golden.h"
#include "ui/printout.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// Prints through the dialog to ports that environment variables turn into files in the test
// directory, and then reads those files or the box that reports a failure. The variables are
// members, so they hold for the whole test; the base class is built before them, which is why
// their values can already use dir.
class PrintTest : public MainWindowTest {
 protected:
  // 762868800 is noon UTC on 5 March 1994 and gives the W 05 Mar 1994 line of the expected print.
  // At noon the day is the same in time zones up to eleven hours either side.
  PrintTest()
      : date_("SOURCE_DATE_EPOCH", "762868800"),
        lpt1_("KINFOLD_LPT1", (dir / "lpt1.out").c_str()),
        lpt3_("KINFOLD_LPT3", (dir / "lpt3.out").c_str()) {}

 private:
  ScopedEnv date_, lpt1_, lpt3_;
};

TEST_F(PrintTest, PrintsTheLinesTheDateAndTwoFormFeeds) {
  Start();
  doc().SetHeader(0, "N Jane Doe");
  // 15 + 65 makes 80 characters, which have to come out in one piece, neither cut nor wrapped.
  const std::string long_line = "L000 0000 0000 " + std::string(65, 'L');
  doc().AddLine(long_line);
  UpdateCountLine(doc());
  Press(Key::Ctrl('P'));
  Check([&] {
    EXPECT_TRUE(backend.Shows("Print"));
    EXPECT_TRUE(app.Find<Printout>()->Option3[0].value());
  });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(dir.Read("lpt1.out"), "N Jane Doe\r\nZ 1 Kinfold Generator and Editor\r\n" + long_line +
                                      "\r\nW 05 Mar 1994\r\n\f\f");
  EXPECT_EQ(app.Find<Printout>(), nullptr);
  EXPECT_FALSE(backend.Shows("PRINTING TAFEL"));
}

TEST_F(PrintTest, TheChosenPortHoldsUntilTheNextChoiceAndTheDialogOpensAtLpt1) {
  Start();
  Press(Key::Ctrl('P'));
  Press(keys::kDown);
  Press(keys::kDown);
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(main->printer_port(), "LPT3");
  EXPECT_TRUE(std::filesystem::exists(dir / "lpt3.out"));
  EXPECT_FALSE(std::filesystem::exists(dir / "lpt1.out"));

  Press(Key::Ctrl('P'));
  // The dialog starts at LPT1 although LPT3 was the last choice, so a plain Enter changes the port
  // back.
  Check([&] { EXPECT_TRUE(app.Find<Printout>()->Option3[0].value()); });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(main->printer_port(), "LPT1");
  EXPECT_TRUE(std::filesystem::exists(dir / "lpt1.out"));
}

TEST_F(PrintTest, CancelPrintsNothingAndKeepsThePort) {
  Start();
  Press(Key::Ctrl('P'));
  // Moves the choice off LPT1 first; otherwise the test could not tell a dropped choice from an
  // unchanged one.
  Press(keys::kDown);
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(main->printer_port(), "LPT1");
  EXPECT_FALSE(std::filesystem::exists(dir / "lpt1.out"));
  EXPECT_FALSE(std::filesystem::exists(dir / "lpt2.out"));
}

// A spooler that is not there, and a FIFO port that nothing reads from (which
// must not hold the program in open()).
TEST_F(PrintTest, APrinterThatCannotBeReachedIsShown) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* port;  // KINFOLD_LPT1, or none for the spooler
    std::string shown;
  } cases[] = {
      {nullptr, "cannot print on LPT1: the print spooler lp cannot be started"},
      {"fifo", "nothing is reading from"},
  };
  // No lp can be found on this path, even on a machine that has one installed.
  ScopedEnv path("PATH", (dir / "no-lp-here").c_str());
  Start();
  doc().AddLine("S530 1780 1900 SMITH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Takes the place of the fixture's file port for one pass. It has to live until Run has played
    // the keys, so Run is called inside the loop.
    ScopedEnv port("KINFOLD_LPT1", c.port ? (dir / c.port).c_str() : nullptr);
    Press(Key::Ctrl('P'));
    Press(keys::kReturn);
    Check([&] {
      EXPECT_TRUE(backend.Shows("PRINTING TAFEL"));
      EXPECT_TRUE(backend.Shows(c.shown)) << backend.Text();
      EXPECT_FALSE(backend.Shows("Please wait Printing Tafel..."));
    });
    Press(keys::kReturn);
    Run();
    EXPECT_EQ(doc().LineCount(), 1u);
  }
}

TEST_F(PrintTest, PrintoutGoldenScreen) {
  Start();
  Press(Key::Ctrl('P'));
  Check([&] { ExpectGoldenScreen(backend.Text(), "ui/golden/printout.txt"); });
  Press(keys::kEscape);
  Run();
}

}  // namespace
}  // namespace kinfold::testing
