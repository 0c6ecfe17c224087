// Matching from the File menu: the list of matches, the details box, the
// saved report, and the boxes for no matches and for failures.
#include <filesystem>

#include "support/golden.h"
#include "ui/ttmatch.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// Runs the match command against a small library of tafels that the constructor writes, and looks
// at the list window, the boxes and the saved report. StartWithMyLines fills the document and
// keeps a copy of its lines, MatchWith gives the command with a path, and queued checks then read
// the screen or the Ttmatch window. ExpectDocumentUnchanged compares with that copy, so it has a
// meaning only after StartWithMyLines.
class MatchTest : public MainWindowTest {
 protected:
  MatchTest() {
    std::filesystem::create_directories(dir / "lib/sub");
    dir.Write("lib/BEE.TT",
              "N Bea Bee\r\nA 1 Hive Road\r\nT 555 0100\r\nS Bee BBS\r\n"
              "S530 1850 1950 SMYTH\\Boston/York\r\nS530 1700 1800 SMITH\r\n");
    // One directory further down and with a lower-case extension: a run over lib has to read it
    // too, or the heading would not count 3 tafels.
    dir.Write("lib/sub/al.tt", "N Al Lee\r\nB650 1800 1800 BROWN\r\n");
    // Shares no code with the document, so the number of tafels read (3) differs from the number
    // with matches (2).
    dir.Write("lib/NONE.TT", "N Nobody\r\nX999 1800 1900 XERXES\r\n");
  }

  void StartWithMyLines() {
    Start();
    doc().SetHeader(0, "N Me");
    doc().AddLine("S530 1780 1900 SMITH\\York/Boston");
    // Years of 0000 do not rule a match out: this line still meets BROWN 1800 1800, but its row in
    // the list ends without a range of years.
    doc().AddLine("B650 0000 0000 BROWN");
    UpdateCountLine(doc());
    // Copied after the last change made here, so that a later difference comes from the command
    // under test.
    lines_before_ = doc().Lines().ToVector();
  }
  // F7 and the name typed into the box.
  void MatchWith(std::string_view name) {
    Press(Key::Fn(7));
    Check([&] { EXPECT_TRUE(backend.Shows("Type the name of another tafel")); });
    Type(name);
    Press(keys::kReturn);
  }
  // Null while no match window is open. It is looked up anew on each call, because the window
  // comes and goes during a test.
  Ttmatch* form() { return app.Find<Ttmatch>(); }
  void ExpectDocumentUnchanged() { EXPECT_EQ(doc().Lines(), lines_before_); }

 private:
  std::vector<std::string> lines_before_;
};

TEST_F(MatchTest, ListsTheMatchesInOrderUnderAHeadingThatCountsThem) {
  StartWithMyLines();
  // The directory is named lib: the typed name is found in another case.
  MatchWith("LIB");
  Check([&] {
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->Label1.caption(), "3 matches in 2 of 3 tafels read");
    ASSERT_EQ(form()->List1.ListCount(), 3);
    // The range is what both lines cover: the later start of 1780 and 1700, and the earlier end of
    // 1900 and 1800, give 1780-1800. This match stands above the SMYTH one although BEE.TT holds
    // them the other way round. Each line is cut or padded to 22 characters.
    EXPECT_EQ(form()->List1.List(0),
              "Bea Bee         S530 1780 1900 SMITH\\Y S530 1700 1800 SMITH   same  1780-1800");
    // SMYTH has the code S530 too but another spelling, hence "sound" and not "same".
    EXPECT_EQ(form()->List1.List(1),
              "Bea Bee         S530 1780 1900 SMITH\\Y S530 1850 1950 SMYTH\\B sound 1850-1900");
    EXPECT_EQ(form()->List1.List(2),
              "Al Lee          B650 0000 0000 BROWN   B650 1800 1800 BROWN   same");
    EXPECT_TRUE(backend.Shows("Submitter"));
  });
  Press(keys::kEnd);
  Check([&] { EXPECT_EQ(form()->List1.list_index(), 2); });
  Press(keys::kHome);
  Check([&] { EXPECT_EQ(form()->List1.list_index(), 0); });
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(form(), nullptr);
  ExpectDocumentUnchanged();
}

TEST_F(MatchTest, MatchListGoldenScreen) {
  StartWithMyLines();
  MatchWith("lib");
  Check([&] { ExpectGoldenScreen(backend.Text(), "ui/golden/ttmatch.txt"); });
  Press(keys::kEscape);
  Run();
}

TEST_F(MatchTest, OnAWiderScreenTheListGrowsAndShowsMoreOfEachLine) {
  StartWithMyLines();
  backend.Resize(120, 40);
  MatchWith("LIB");
  Check([&] {
    ASSERT_NE(form(), nullptr);
    // Top, left, height and width: the window takes all 120 columns and 38 of the 40 rows. The
    // list gets the whole gain of 40 - 25 = 15 rows.
    EXPECT_EQ(form()->bounds(), (Rect{1, 0, 38, 120}));
    EXPECT_EQ(form()->List1.bounds().height, 16 + 15);
    // My line and theirs have 20 columns more each: both are whole.
    const std::string gap(42 + 1 - 32, ' ');
    EXPECT_EQ(form()->List1.List(1), "Bea Bee         S530 1780 1900 SMITH\\York/Boston" + gap +
                                         "S530 1850 1950 SMYTH\\Boston/York" + gap +
                                         "sound 1850-1900");
    EXPECT_TRUE(backend.Shows("Submitter       Mine")) << backend.Text();
  });
  Press(keys::kEscape);
  Run();
}

TEST_F(MatchTest, EnterShowsHowToReachTheResearcherAndBothLinesInFull) {
  StartWithMyLines();
  MatchWith("lib");
  Press(keys::kDown);
  Press(keys::kReturn);
  Check([&] {
    EXPECT_TRUE(backend.Shows("lib/BEE.TT"));
    EXPECT_TRUE(backend.Shows("N Bea Bee"));
    EXPECT_TRUE(backend.Shows("A 1 Hive Road"));
    EXPECT_TRUE(backend.Shows("Mine:   S530 1780 1900 SMITH\\York/Boston"));
    EXPECT_TRUE(backend.Shows("Theirs: S530 1850 1950 SMYTH\\Boston/York"));
  });
  Press(keys::kReturn);  // OK of the box
  Check([&] {
    // Looks for the label as well, since the list behind the box also shows S530 lines.
    EXPECT_FALSE(backend.Shows("Theirs: S530"));
    EXPECT_NE(form(), nullptr);
  });
  // The selection was on the second row, so the other line in the box shows that the click moved
  // it first.
  backend.DoubleClick(4, 5);  // the first row
  Check([&] { EXPECT_TRUE(backend.Shows("Theirs: S530 1700 1800 SMITH")); });
  Press(keys::kReturn);
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(form(), nullptr);
}

TEST_F(MatchTest, SaveReportWritesTheTextReportToTheChosenFile) {
  StartWithMyLines();
  MatchWith("lib");
  Press(Key::Alt('S'));
  Check([&] { EXPECT_TRUE(backend.Shows("SAVE REPORT")); });
  Press(keys::kReturn);
  Press(keys::kEscape);
  Run();
  const std::string report = dir.Read("MATCHES.TXT");
  // The head of a tafel in the report goes from N straight to T: the A line, which the details box
  // shows, is left out.
  EXPECT_TRUE(report.starts_with("lib/BEE.TT\n  N Bea Bee\n  T 555 0100\n  S Bee BBS\n")) << report;
  EXPECT_NE(report.find("\nlib/sub/al.tt\n  N Al Lee\n"), std::string::npos) << report;
  // My lines are numbered as Save writes them: N, Z, then the data lines
  // in their order (B650 before S530).
  EXPECT_NE(report.find("\n    4 S530 1780 1900 SMITH\\York "), std::string::npos) << report;
  EXPECT_TRUE(report.ends_with("\n3 tafels read, 2 with matches, 3 matches found.\n")) << report;
  ExpectDocumentUnchanged();
}

TEST_F(MatchTest, AReportThatCannotBeWrittenIsABox) {
  StartWithMyLines();
  // A directory that has the suggested name cannot be opened for writing, whatever rights the user
  // running the test has.
  std::filesystem::create_directories(dir / "MATCHES.TXT");
  MatchWith("lib");
  Press(Key::Alt('S'));
  Press(keys::kReturn);
  Check([&] {
    EXPECT_TRUE(backend.Shows("MATCHING TAFEL"));
    EXPECT_TRUE(backend.Shows("cannot"));
  });
  Press(keys::kReturn);
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(form(), nullptr);
}

TEST_F(MatchTest, WithoutMatchesABoxSaysHowManyTafelsWereRead) {
  StartWithMyLines();
  // A path to one file instead of a directory, so the box has to say "1 tafel was read" in the
  // singular.
  MatchWith("lib/none.tt");
  Check([&] {
    EXPECT_EQ(form(), nullptr);
    EXPECT_TRUE(backend.Shows("MATCHING TAFEL"));
    EXPECT_TRUE(backend.Shows("No tafel shares a line with this one."));
    EXPECT_TRUE(backend.Shows("1 tafel was read."));
  });
  Press(keys::kReturn);
  Run();
  ExpectDocumentUnchanged();
}

TEST_F(MatchTest, AFailureIsABoxAndChangesNothing) {
  StartWithMyLines();
  MatchWith("NOPE.TT");
  Check([&] {
    EXPECT_TRUE(backend.Shows("MATCHING TAFEL"));
    EXPECT_TRUE(backend.Shows("cannot read NOPE.TT: No such file or directory"));
  });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(form(), nullptr);
  // A path that cannot be read must not pass for a run that found nothing.
  EXPECT_FALSE(backend.Shows("No tafel shares"));
  ExpectDocumentUnchanged();
}

TEST_F(MatchTest, EscDuringTheRunStopsIt) {
  StartWithMyLines();
  MatchWith("lib");
  Press(keys::kEscape);  // waiting while the run looks at the keyboard
  Check([&] {
    EXPECT_EQ(form(), nullptr);
    // The key is already waiting when the run starts, so the stop comes before the first tafel is
    // read.
    EXPECT_TRUE(backend.Shows("0 tafels were read."));
    EXPECT_TRUE(backend.Shows("Stopped"));
  });
  Press(keys::kReturn);
  Run();
  ExpectDocumentUnchanged();
}

TEST_F(MatchTest, CancelledBoxDoesNothing) {
  StartWithMyLines();
  // MatchWith is of no use here, as it would type a name and confirm it.
  Press(Key::Fn(7));
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(form(), nullptr);
  EXPECT_FALSE(backend.Shows("MATCHING TAFEL"));
}

}  // namespace
}  // namespace kinfold::testing
