// Generation from the menus: the confirmation, the data set settings, the
// person selection, and what a run does to the lists and the Edit menu.
#include <filesystem>

#include "dialogs/pafrin.h"
#include "dialogs/setup_ini.h"
#include "support/golden.h"
#include "support/paf_builder.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// Twelve surnames with a birth year each, and BROWN with neither year nor
// place, which a complete run leaves out. SMITH (1) and JONES (2) are the
// parents of ANNA SMITH (3); FARLEY stands at Rin 40000, a son of (3).
class GenerationTest : public MainWindowTest {
 protected:
  GenerationTest() {
    PafBuilder paf;
    const char* surnames[] = {"SMITH", "JONES",  "ADAMS", "BAKER", "CLARK", "DAVIS",
                              "EVANS", "FISHER", "GREEN", "HILL",  "IRWIN", "JAMES"};
    int year = 1800;
    for (const char* s : surnames) {
      paf.Add({.surname = s, .given = {"JOHN"}, .sex = 'M', .birth = MakePafDate(year++)});
    }
    paf.Individual(2).sex = 'F';
    paf.Add({.surname = "SMITH",
             .given = {"ANNA", "MARIA", "LUISA"},
             .sex = 'F',
             .birth = MakePafDate(1850),
             .place = {"", "Kent", "", ""}});         // Rin 13
    paf.Add({.surname = "BROWN", .given = {"TOM"}});  // Rin 14
    paf.AddMarriage(1, 2, {13});
    paf.AddAt(40000, {.surname = "FARLEY", .given = {"FRED"}, .birth = MakePafDate(1880)});
    paf.AddMarriage(0, 13, {40000});
    std::filesystem::create_directory(dir / "paf");
    EXPECT_TRUE(paf.WriteTo(dir / "paf").ok());
    count_ = std::to_string(paf.LastRin());
  }
  void WriteSettings(bool with_default) {
    dir.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/paf/" +
                                 (with_default ? "*" : "") + "," + count_ + "\r\n");
  }
  void AddFiveLines() {
    doc().AddLines({"A000 0000 0000 A", "B000 0000 0000 B", "C000 0000 0000 C", "D000 0000 0000 D",
                    "E000 0000 0000 E"});
    UpdateCountLine(doc());
    main->LinesChanged();
  }
  // A complete run from the DataSet (a path under dir) shows the error in the
  // generation box and leaves the lines as they were.
  void ExpectCompleteRunRefused(const std::string& data_set, const std::string& shown) {
    dir.Write("KINFOLD.INI",
              "[DataLocations]\r\nDataFileLocation=" + dir.path() + data_set + "*,5\r\n");
    Start();
    AddFiveLines();
    Press(Key::Ctrl('C'));
    Press(Key::Char('Y'));
    Check([&] {
      EXPECT_TRUE(backend.Shows("GENERATING TAFEL"));
      EXPECT_TRUE(backend.Shows(shown)) << backend.Text();
      EXPECT_FALSE(backend.Shows("Please wait Generating TAFEL..."));
    });
    Press(keys::kReturn);
    Run();
    EXPECT_EQ(doc().LineCount(), 5u);
  }
  std::string count_;
};

TEST_F(GenerationTest, TheCompleteRunAsksFirstAndNoChangesNothing) {
  WriteSettings(true);
  Start();
  Press(Key::Ctrl('C'));
  Check([&] {
    EXPECT_TRUE(backend.Shows("COMPLETE GENERATION"));
    EXPECT_TRUE(backend.Shows("Are you sure that you would like"));
    EXPECT_TRUE(backend.Shows("to generate a Tiny Tafel on the"));
    EXPECT_TRUE(backend.Shows("Complete DataBase?"));
    EXPECT_TRUE(backend.Shows("    (Could take a while!)"));
  });
  Press(keys::kReturn);  // No is the default
  Run();
  EXPECT_EQ(doc().LineCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "Tafel.Idx"));
}

TEST_F(GenerationTest, ACompleteRunAddsItsLinesAmongThoseThereAndShowsTheEditMenu) {
  WriteSettings(true);
  Start();
  doc().SetHeader(19, "Z 0 My own text");
  AddFiveLines();
  Press(Key::Ctrl('C'));
  Press(Key::Char('Y'));
  Run();
  EXPECT_EQ(doc().LineCount(), 18u);  // five, and one for each of 13 surnames
  EXPECT_EQ(doc().Header(19), "Z 18 My own text");
  EXPECT_EQ(doc().NotAddedEntries(), std::vector<std::string>{"  BROWN"});
  EXPECT_TRUE(main->mnuNotAdded.visible());
  EXPECT_FALSE(backend.Shows("GENERATING TAFEL"));
  // A line of its own for SMITH: the earliest year and the place of ANNA.
  EXPECT_NE(std::find(doc().Lines().begin(), doc().Lines().end(), "S530 1800 1850 SMITH/Kent"),
            doc().Lines().end());

  // An ancestor run that leaves nothing out empties the list but keeps the menu.
  Press(Key::Ctrl('A'));
  Type("1");
  Press(keys::kReturn);
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(doc().NotAddedCount(), 0u);
  EXPECT_TRUE(main->mnuNotAdded.visible());
  EXPECT_EQ(doc().LineCount(), 19u);
}

TEST_F(GenerationTest, ARunWhoseWorkFileCannotBeWrittenStillShowsItsLines) {
  WriteSettings(true);
  // A folder where the queue file would go: it can be neither deleted nor
  // written, which is no concern of the user's.
  std::filesystem::create_directory(dir / "EOL.DAT");
  Start();
  Press(Key::Ctrl('A'));
  Type("13");
  Press(keys::kReturn);
  Press(keys::kReturn);
  Run();
  EXPECT_FALSE(backend.Shows("GENERATING TAFEL")) << backend.Text();
  EXPECT_EQ(doc().Lines(),
            (std::vector<std::string>{"J520 1801 1801 JONES", "S530 1800 1850 SMITH/Kent"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "EOL.DAT"));
}

// The same generation twice leaves the document as after the first run; a
// run that adds nothing leaves a saved document unmodified.
TEST_F(GenerationTest, GeneratingTwiceAddsEachLineOnce) {
  WriteSettings(true);
  Start();
  AddFiveLines();
  for (int run = 0; run < 2; ++run) {
    Press(Key::Ctrl('C'));
    Press(Key::Char('Y'));
  }
  Check([&] { doc().set_modified(false); });
  Press(Key::Ctrl('C'));
  Press(Key::Char('Y'));
  Run();
  EXPECT_EQ(doc().LineCount(), 18u);  // five, and one for each of 13 surnames
  EXPECT_EQ(doc().Header(19), "Z 18 Kinfold Generator and Editor");
  EXPECT_EQ(std::adjacent_find(doc().Lines().begin(), doc().Lines().end()), doc().Lines().end());
  EXPECT_EQ(doc().NotAddedEntries(), std::vector<std::string>{"  BROWN"});
  EXPECT_FALSE(doc().modified());
}

// Typing a name lists, live, who bears it; Enter on a row shows that person
// as a typed number does; the relatives can be followed.
TEST_F(GenerationTest, ThePersonIsFoundByNameAndRelativesAreFollowed) {
  WriteSettings(true);
  Start();
  Press(Key::Ctrl('A'));
  Press(Key::Alt('u'));
  Type("sm");
  Check([&] {
    Pafrin* p = app.Find<Pafrin>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->active_control(), &p->Text2);
    EXPECT_TRUE(p->List1.visible());
    ASSERT_EQ(p->List1.ListCount(), 2);
    EXPECT_TRUE(p->List1.List(0).starts_with("     13  SMITH, ANNA MARIA LUISA"))
        << p->List1.List(0);
    EXPECT_TRUE(p->List1.List(1).starts_with("      1  SMITH, JOHN")) << p->List1.List(1);
    EXPECT_TRUE(backend.Shows("SMITH, ANNA MARIA LUISA             1850  Kent"));
  });
  Press(keys::kDown);  // into the list
  Press(keys::kDown);
  Press(keys::kReturn);
  Check([&] {
    Pafrin* p = app.Find<Pafrin>();
    EXPECT_EQ(p->Text1.text(), "1");
    EXPECT_EQ(p->Text4.text(), "JOHN");
    EXPECT_FALSE(p->List1.visible());
    EXPECT_EQ(p->active_control(), &p->Command1);
  });
  // Nobody of that name: an empty list, and it is said.
  Press(Key::Alt('n'));
  Type("ZED");
  Check([&] {
    Pafrin* p = app.Find<Pafrin>();
    EXPECT_EQ(p->List1.ListCount(), 0);
    EXPECT_TRUE(p->List1.visible());
    EXPECT_EQ(p->Label10.caption(), "No one is called ZED SMITH.");
  });
  // Anna's father, by his frame's letter and by a click on her mother.
  Check([&] { app.Find<Pafrin>()->Text1.set_text("13"); });
  Press(Key::Alt('f'));
  Check([&] { EXPECT_EQ(app.Find<Pafrin>()->Text1.text(), "1"); });
  Check([&] { app.Find<Pafrin>()->Text1.set_text("13"); });
  Check([&] { app.Find<Pafrin>()->Label6.on_click(); });
  Check([&] {
    EXPECT_EQ(app.Find<Pafrin>()->Text1.text(), "2");
    EXPECT_EQ(app.Find<Pafrin>()->Text2.text(), "JONES");
  });
  Press(Key::Alt('g'));
  Run();
  EXPECT_EQ(app.Find<Pafrin>(), nullptr);
  EXPECT_EQ(doc().LineCount(), 1u);  // JONES, who has no parents
}

// After each run the status row says what it did, until the next key.
TEST_F(GenerationTest, TheStatusRowSaysWhatARunDid) {
  WriteSettings(true);
  Start();
  const char* said[] = {"13 lines added, 0 already there, 1 surname not added (Ctrl+E)",
                        "0 lines added, 13 already there, 1 surname not added (Ctrl+E)"};
  for (const char* text : said) {
    Press(Key::Ctrl('C'));
    Press(Key::Char('Y'));
    Check([this, text] {
      EXPECT_TRUE(backend.Shows(text)) << backend.Text();
      EXPECT_TRUE(main->Label4.visible());
    });
  }
  Press(keys::kDown);
  Check([&] {
    EXPECT_FALSE(main->Label4.visible());
    EXPECT_FALSE(backend.Shows("already there"));
  });
  Run();
  EXPECT_EQ(GenerationStatus({.lines = 1, .added = 1}), "1 line added, 0 already there");
  EXPECT_EQ(GenerationStatus({.lines = 3, .added = 1, .not_added = 2}),
            "1 line added, 2 already there, 2 surnames not added (Ctrl+E)");
}

// A generation is one step: Ctrl+Z takes all its lines and the count back,
// Ctrl+Y brings them again.
TEST_F(GenerationTest, AGenerationIsUndoneAndRedoneAsOneStep) {
  WriteSettings(true);
  Start();
  AddFiveLines();
  Check([&] { doc().set_modified(false); });
  Press(Key::Ctrl('C'));
  Press(Key::Char('Y'));
  Check([&] { EXPECT_EQ(doc().LineCount(), 18u); });
  Press(Key::Ctrl('Z'));
  Check([&] {
    EXPECT_EQ(doc().LineCount(), 5u);
    EXPECT_EQ(doc().Header(19), "Z 5 Kinfold Generator and Editor");
    EXPECT_FALSE(doc().modified());
  });
  Press(Key::Ctrl('Y'));
  Run();
  EXPECT_EQ(doc().LineCount(), 18u);
  EXPECT_EQ(doc().Header(19), "Z 18 Kinfold Generator and Editor");
  EXPECT_TRUE(doc().modified());
}

TEST_F(GenerationTest, ThePersonDialogShowsWhoIsTypedAndReplacesTooLargeNumbers) {
  WriteSettings(true);
  Start();
  Press(Key::Ctrl('A'));
  Type("13");
  Check([&] {
    Pafrin* p = app.Find<Pafrin>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Text2.text(), "SMITH");
    EXPECT_EQ(p->Text4.text(), "ANNA");
    EXPECT_EQ(p->Text5.text(), "MARIA");
    EXPECT_EQ(p->Text6.text(), "LUISA ");
    EXPECT_EQ(p->Label5.caption(), "JOHN SMITH-1");
    EXPECT_EQ(p->Label6.caption(), "JOHN JONES-2");
    EXPECT_EQ(p->Label4.caption(), "Kent");
  });
  Press(keys::kBack);
  Press(keys::kBack);
  Type("70000");
  Check([&] {
    Pafrin* p = app.Find<Pafrin>();
    EXPECT_EQ(p->Text1.text(), "1");
    EXPECT_EQ(p->Text2.text(), "SMITH");
    EXPECT_EQ(p->Label7.caption(), "JOHN JONES-2");
  });
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(doc().LineCount(), 0u);
}

// Past the file (50000), a blank slot (20000): the dialog says so, blanks the
// person and stays open when Generate is chosen; a number that names someone
// then generates.
TEST_F(GenerationTest, ANumberThatNamesNoOneIsSaidSoAndGeneratesNothing) {
  WriteSettings(true);
  Start();
  Press(Key::Ctrl('A'));
  for (const char* number : {"50000", "20000"}) {
    Type(number);
    Check([this, number] {
      Pafrin* p = app.Find<Pafrin>();
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->Label10.caption(), std::string("No person has record number ") + number + ".");
      EXPECT_TRUE(backend.Shows(p->Label10.caption()));
      EXPECT_EQ(p->Text2.text(), "");
    });
    Press(keys::kReturn);  // to Generate TAFEL
    Press(keys::kReturn);
    Check([this, number] {
      ASSERT_NE(app.Find<Pafrin>(), nullptr);
      EXPECT_EQ(app.Find<Pafrin>()->active_control(), &app.Find<Pafrin>()->Text1);
      EXPECT_EQ(app.Find<Pafrin>()->Text1.text(), number);
    });
    for (int i = 0; i < 5; ++i) Press(keys::kBack);
  }
  Type("13");
  Check([&] { EXPECT_EQ(app.Find<Pafrin>()->Label10.caption(), ""); });
  Press(keys::kReturn);
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(app.Find<Pafrin>(), nullptr);
  EXPECT_EQ(doc().LineCount(), 2u);
}

TEST_F(GenerationTest, RecordNumbersAbove32767GenerateFromThatIndividual) {
  WriteSettings(true);
  Start();
  Press(Key::Ctrl('A'));
  Type("40000");
  Check([&] { EXPECT_EQ(app.Find<Pafrin>()->Text2.text(), "FARLEY"); });
  Press(keys::kReturn);
  Press(keys::kReturn);
  Run();
  // FARLEY, his mother ANNA SMITH and her parents.
  EXPECT_EQ(doc().Lines(),
            (std::vector<std::string>{"F640 1880 1880 FARLEY", "J520 1801 1801 JONES",
                                      "S530 1800 1850 SMITH/Kent"}));
  EXPECT_EQ(doc().Header(19), "Z 3 Kinfold Generator and Editor");
}

TEST_F(GenerationTest, CancellingThePersonAfterTheSettingsChangesNothing) {
  WriteSettings(false);
  Start();
  Press(Key::Ctrl('D'));
  Check([&] {
    SetupINI* s = app.Find<SetupINI>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->List1.ListCount(), 1);
  });
  Press(keys::kReturn);  // Ok: the DataSet becomes the default
  Check([&] { EXPECT_NE(app.Find<Pafrin>(), nullptr); });
  Press(keys::kEscape);  // then the person dialog's Cancel
  Run();
  EXPECT_EQ(doc().LineCount(), 0u);
  EXPECT_EQ(app.Find<Pafrin>(), nullptr);
  EXPECT_FALSE(doc().modified());
}

// Ctrl+A and Ctrl+D say at once when the DataSet cannot be read, before the
// person selection, and Ctrl+C before its question: none chosen, or a
// default that lacks one of its files, or is a GEDCOM file that is not there
// or is none.
TEST_F(GenerationTest, AMissingDataSetIsToldBeforeThePersonSelection) {
  struct Case {
    const char* what;
    std::string settings;
    Key command;
    bool settings_shown;
    std::string message;
  } cases[] = {
      {"a default without files",
       "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/gone/*,5\r\n", Key::Ctrl('A'), false,
       "The Data Set has no INDIV2.DAT:"},
      {"a default without MARR2.DAT",
       "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/half/*,5\r\n", Key::Ctrl('D'), false,
       "The Data Set has no MARR2.DAT:"},
      {"a GEDCOM file that is not there",
       "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/gone.ged*,5\r\n", Key::Ctrl('A'),
       false, "The Data Set file is missing:"},
      {"a GEDCOM file that is none",
       "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/tafel.ged*,5\r\n", Key::Ctrl('D'),
       false, "The Data Set file is not a GEDCOM file:"},
      {"the complete run of a default without files",
       "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/gone/*,5\r\n", Key::Ctrl('C'), false,
       "The Data Set has no INDIV2.DAT:"},
      {"the complete run of a GEDCOM file that is none",
       "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/tafel.ged*,5\r\n", Key::Ctrl('C'),
       false, "The Data Set file is not a GEDCOM file:"},
      {"the settings closed without a choice",
       "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/paf/,5\r\n", Key::Ctrl('D'), true,
       "No default Data Set is chosen."},
  };
  std::filesystem::create_directory(dir / "half");
  dir.Write("half/INDIV2.DAT", std::string(92 * 3, '\0'));
  dir.Write("half/NAME2.DAT", std::string(21 * 3, '\0'));
  dir.Write("tafel.ged", "N Ann Example\r\nB260 1800 1860 BAKER\r\n");
  Start();
  for (const Case& c : cases) {
    dir.Write("KINFOLD.INI", c.settings);
    Check([&] { main->SetDefaultDataSet(ReadDefaultDataSet().value_or("")); });
    Press(c.command);
    if (c.settings_shown) Press(keys::kEscape);
    Check([&] {
      EXPECT_EQ(app.Find<Pafrin>(), nullptr) << c.what;
      EXPECT_TRUE(backend.Shows("GENERATING TAFEL")) << c.what;
      EXPECT_TRUE(backend.Shows(c.message)) << c.what << "\n" << backend.Text();
    });
    Press(keys::kReturn);
    Run();
    EXPECT_EQ(app.Find<Pafrin>(), nullptr) << c.what;
    EXPECT_EQ(doc().LineCount(), 0u) << c.what;
  }
  // The message names the file it looked for.
  dir.Write("KINFOLD.INI", cases[0].settings);
  Check([&] { main->SetDefaultDataSet(ReadDefaultDataSet().value_or("")); });
  Press(Key::Ctrl('A'));
  Check([&] { EXPECT_TRUE(backend.Shows(dir.path() + "/gone/INDIV2.DAT")) << backend.Text(); });
  Press(keys::kReturn);
  Run();
}

TEST_F(GenerationTest, TheSettingsListTheDataSetsAndOkWritesTheChoice) {
  dir.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=/old/,87\r\nDataFileLocation=" +
                               dir.path() + "/paf/," + count_ + "\r\n");
  Start();
  Press(Key::Ctrl('R'));
  Check([&] {
    SetupINI* s = app.Find<SetupINI>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->Command2.visible());  // "Perform Search"
    ASSERT_EQ(s->List1.ListCount(), 2);
    std::string first = s->List1.List(0);
    EXPECT_EQ(first.size(), 52u);
    EXPECT_EQ(first.substr(0, 5), "/old/");
    EXPECT_EQ(first.substr(46, 2), "87");
    EXPECT_EQ(s->List1.list_index(), 0);
  });
  Press(keys::kDown);
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(app.Find<SetupINI>(), nullptr);
  EXPECT_EQ(dir.Read("KINFOLD.INI"),
            "[DataLocations]\r\nDataFileLocation=/old/,87\r\n"
            "DataFileLocation=" +
                dir.path() + "/paf/*," + count_ + "\r\n");
  EXPECT_EQ(main->DefaultDataSetPath(), dir.path() + "/paf/");
}

// Browse... picks a data set in the file dialog: a PAF folder by its
// INDIV2.DAT (any case), which joins the list selected; another file is
// refused with a word on what to pick.
TEST_F(GenerationTest, BrowseAddsADataSetPickedInTheFileDialog) {
  dir.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=/old/,87\r\n");
  dir.Write("paf/notes.txt", "x");
  Start();
  Press(Key::Ctrl('R'));
  Check([&] { EXPECT_TRUE(app.Find<SetupINI>()->Command3.visible()); });
  Press(Key::Alt('b'));
  Check([&] { EXPECT_TRUE(backend.Shows("BROWSE DATA SET")) << backend.Text(); });
  Type(dir.path() + "/paf/notes.txt");
  Press(keys::kReturn);
  Check([&] { EXPECT_TRUE(backend.Shows("Choose a GEDCOM file")) << backend.Text(); });
  Press(keys::kReturn);
  Press(Key::Alt('b'));
  Type(dir.path() + "/paf/indiv2.dat");
  Press(keys::kReturn);
  Check([&] {
    SetupINI* s = app.Find<SetupINI>();
    ASSERT_EQ(s->List1.ListCount(), 2);
    EXPECT_EQ(s->List1.list_index(), 1);
    EXPECT_TRUE(s->List1.List(1).starts_with(dir.path() + "/paf/ ")) << s->List1.List(1);
  });
  Press(keys::kReturn);  // Ok
  Run();
  EXPECT_EQ(main->DefaultDataSetPath(), dir.path() + "/paf/");
  EXPECT_NE(dir.Read("KINFOLD.INI").find(dir.path() + "/paf/*," + count_), std::string::npos)
      << dir.Read("KINFOLD.INI");
}

TEST_F(GenerationTest, WithoutSettingsTheFirstShowingSearches) {
  Start();
  main->set_data_set_search_root(dir.path() + "/");
  Press(Key::Ctrl('R'));
  Check([&] {
    SetupINI* s = app.Find<SetupINI>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->List1.ListCount(), 1);
    EXPECT_EQ(s->List1.List(0).substr(0, dir.path().size() + 5), dir.path() + "/paf/");
    EXPECT_FALSE(s->Picture1.visible());
  });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(main->DefaultDataSetPath(), dir.path() + "/paf/");
}

TEST_F(GenerationTest, EscStopsTheSearchAndKeepsWhatItFound) {
  // The search root holds a DataSet itself, found before any subdirectory.
  std::filesystem::copy(dir / "paf", dir / "paf/sub");
  Start();
  main->set_data_set_search_root(dir.path() + "/paf/");
  Press(Key::Ctrl('R'));
  Press(keys::kEscape);
  Check([&] {
    SetupINI* s = app.Find<SetupINI>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->List1.ListCount(), 1);
    EXPECT_TRUE(s->List1.List(0).starts_with(dir.path() + "/paf/ "));
  });
  Run();
  EXPECT_EQ(dir.Read("KINFOLD.INI"),
            "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/paf/," + count_ + "\r\n");
}

// Esc closes the settings as the control box does, whichever control has
// the focus: nothing is written and the default stays.
TEST_F(GenerationTest, EscClosesTheSettingsWithoutAChoice) {
  const std::string settings =
      "[DataLocations]\r\nDataFileLocation=/old/*,87\r\nDataFileLocation=" + dir.path() + "/paf/," +
      count_ + "\r\n";
  dir.Write("KINFOLD.INI", settings);
  Start();
  for (int tabs : {0, 1, 2, 4}) {  // the list, Ok, Perform Search, Whole Machine
    Press(Key::Ctrl('R'));
    Press(keys::kDown);
    for (int i = 0; i < tabs; ++i) Press(keys::kTab);
    Press(keys::kEscape);
    Run();
    EXPECT_EQ(app.Find<SetupINI>(), nullptr) << tabs;
    EXPECT_EQ(dir.Read("KINFOLD.INI"), settings) << tabs;
    EXPECT_EQ(main->DefaultDataSetPath(), "/old/") << tabs;
  }
  // Opened by a generation command, Esc closes it and the command says
  // that no DataSet is chosen.
  WriteSettings(false);
  main->SetDefaultDataSet("");
  Press(Key::Ctrl('A'));
  Press(keys::kEscape);
  Check([&] { EXPECT_TRUE(backend.Shows("No default Data Set is chosen.")); });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(app.Find<SetupINI>(), nullptr);
  EXPECT_EQ(app.Find<Pafrin>(), nullptr);
}

// Reopened, the settings select the default in use, not the first entry.
TEST_F(GenerationTest, ReopeningTheSettingsSelectsTheCurrentDefault) {
  dir.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=/old/,87\r\nDataFileLocation=" +
                               dir.path() + "/paf/*," + count_ + "\r\n");
  Start();
  Press(Key::Ctrl('R'));
  Check([&] { EXPECT_EQ(app.Find<SetupINI>()->List1.list_index(), 1); });
  Press(keys::kUp);
  Press(keys::kReturn);  // Ok: /old/ becomes the default
  Run();
  EXPECT_EQ(main->DefaultDataSetPath(), "/old/");
  Press(Key::Ctrl('R'));
  Check([&] { EXPECT_EQ(app.Find<SetupINI>()->List1.list_index(), 0); });
  Press(keys::kEscape);
  Run();
  // The file names a default the program does not use (changed behind its
  // back): the one in use still wins.
  dir.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=/old/,87\r\nDataFileLocation=" +
                               dir.path() + "/paf/*," + count_ + "\r\n");
  Press(Key::Ctrl('R'));
  Check([&] { EXPECT_EQ(app.Find<SetupINI>()->List1.list_index(), 0); });
  Press(keys::kEscape);
  Run();
}

// "Perform Search" is there at every showing, also the first of a run
// without a settings file and one opened by a generation command, so a
// second search can be made in the same run.
TEST_F(GenerationTest, PerformSearchIsAlwaysOffered) {
  Start();
  main->set_data_set_search_root(dir.path() + "/");
  Press(Key::Ctrl('R'));
  Check([&] {
    SetupINI* s = app.Find<SetupINI>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->Command2.visible());
    EXPECT_EQ(s->List1.ListCount(), 1);
  });
  Press(keys::kEscape);
  Run();
  // A second DataSet appears; the next showing does not search by itself,
  // "Perform Search" does.
  std::filesystem::copy(dir / "paf", dir / "more");
  Press(Key::Ctrl('R'));
  Check([&] { EXPECT_EQ(app.Find<SetupINI>()->List1.ListCount(), 1); });
  backend.Click(12, 25);  // Perform Search
  Check([&] {
    SetupINI* s = app.Find<SetupINI>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->List1.ListCount(), 2);
  });
  Press(keys::kEscape);
  Run();
  main->SetDefaultDataSet("");
  Press(Key::Ctrl('A'));
  Check([&] { EXPECT_TRUE(app.Find<SetupINI>()->Command2.visible()); });
  Press(keys::kEscape);
  Press(keys::kReturn);  // no default chosen
  Run();
}

// The search starts at the home folder and this drive; "Whole Machine"
// searches from the root of the machine (here a folder standing for it), so
// a data set outside those is found when the user asks for it.
TEST_F(GenerationTest, WholeMachineSearchesFromTheRootOfTheMachine) {
  std::filesystem::create_directories(dir / "machine/elsewhere");
  std::filesystem::copy(dir / "paf", dir / "machine/elsewhere/paf");
  std::filesystem::create_directories(dir / "home");
  Start();
  main->set_data_set_search_root(dir.path() + "/home/");
  Press(Key::Ctrl('R'));
  Check([&] {
    SetupINI* s = app.Find<SetupINI>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->List1.ListCount(), 0);
    EXPECT_TRUE(backend.Shows("<Whole Machine>")) << backend.Text();
    s->whole_machine_root = dir.path() + "/machine/";
  });
  Press(Key::Alt('m'));
  Check([&] {
    SetupINI* s = app.Find<SetupINI>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->List1.ListCount(), 1);
    EXPECT_TRUE(s->List1.List(0).starts_with(dir.path() + "/machine/elsewhere/paf/ "))
        << s->List1.List(0);
  });
  Press(keys::kEscape);
  Run();
}

// A search stopped with Esc writes what it found and keeps the default the
// settings file had; the main window keeps it too.
TEST_F(GenerationTest, AStoppedSearchKeepsTheOldDefault) {
  std::filesystem::copy(dir / "paf", dir / "paf/sub");
  dir.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=/old/*,87\r\n");
  Start();
  main->set_data_set_search_root(dir.path() + "/paf/");
  Press(Key::Ctrl('R'));
  backend.Click(12, 25);  // Perform Search
  Press(keys::kEscape);   // stops it at once
  Check([&] {
    SetupINI* s = app.Find<SetupINI>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->List1.ListCount(), 2);
    EXPECT_TRUE(s->List1.List(1).starts_with("/old/ "));
    EXPECT_EQ(s->List1.list_index(), 1);
  });
  Press(keys::kEscape);  // and closes the settings
  Run();
  EXPECT_EQ(app.Find<SetupINI>(), nullptr);
  EXPECT_EQ(dir.Read("KINFOLD.INI"), "[DataLocations]\r\nDataFileLocation=" + dir.path() +
                                         "/paf/," + count_ + "\r\nDataFileLocation=/old/*,87\r\n");
  EXPECT_EQ(main->DefaultDataSetPath(), "/old/");
  EXPECT_EQ(ReadDefaultDataSet(), "/old/");
}

// What only reading the whole data set shows is told after the run.
TEST_F(GenerationTest, ADataSetThatCannotBeReadIsShownAndChangesNothing) {
  dir.Write("people.ged", "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n");
  ExpectCompleteRunRefused("/people.ged", "not a GEDCOM file with");
}

// A GEDCOM file as the default DataSet: numbers past 65535 stand as typed.
TEST_F(GenerationTest, AGedcomDataSetIsChosenShownAndGeneratedFrom) {
  dir.Write("tree.ged",
            "0 HEAD\n1 CHAR UTF-8\n"
            "0 @I100000@ INDI\n1 NAME Fred /FARLEY/\n1 SEX M\n1 BIRT\n2 DATE 1880\n"
            "2 PLAC Town, Kent, England, UK\n1 FAMC @F1@\n"
            "0 @I7@ INDI\n1 NAME Anna Maria /SMITH/\n1 SEX F\n1 BIRT\n2 DATE 12 MAY 1850\n"
            "1 FAMS @F1@\n"
            "0 @F1@ FAM\n1 WIFE @I7@\n1 CHIL @I100000@\n");
  dir.Write("KINFOLD.INI",
            "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/tree.ged*,2\r\n");
  Start();
  EXPECT_TRUE(backend.Shows("tree.ged")) << backend.Text();
  Press(Key::Ctrl('A'));
  Type("100000");
  Check([&] {
    Pafrin* p = app.Find<Pafrin>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Text1.text(), "100000");
    EXPECT_EQ(p->Text2.text(), "FARLEY");
    EXPECT_EQ(p->Text4.text(), "Fred");
    EXPECT_EQ(p->Label3.caption(), "1880");
    EXPECT_EQ(p->Label4.caption(), "Town, Kent, England, UK");
    EXPECT_EQ(p->Label6.caption(), "Anna Maria SMITH-7");
  });
  Press(keys::kReturn);
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(doc().Lines(),
            (std::vector<std::string>{"F640 1880 1880 FARLEY\\Kent, England, UK/Kent, England, UK",
                                      "S530 1850 1850 SMITH"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "EOL.DAT"));
}

// The record number box shows the whole of a long number.
TEST_F(GenerationTest, TheRecordNumberBoxShowsTheWholeNumber) {
  dir.Write("tree.ged",
            "0 HEAD\n1 CHAR UTF-8\n"
            "0 @I1234567@ INDI\n1 NAME Fred /FARLEY/\n1 BIRT\n2 DATE 1880\n"
            "0 @I4294967295@ INDI\n1 NAME Anna /SMITH/\n1 BIRT\n2 DATE 1850\n");
  dir.Write("KINFOLD.INI",
            "[DataLocations]\r\nDataFileLocation=" + dir.path() + "/tree.ged*,2\r\n");
  Start();
  for (const char* number : {"1234567", "4294967295"}) {
    Press(Key::Ctrl('A'));
    Type(number);
    Check([&] {
      ASSERT_NE(app.Find<Pafrin>(), nullptr);
      EXPECT_NE(app.Find<Pafrin>()->Text2.text(), "") << number;
      EXPECT_TRUE(backend.Shows(std::string("\u2502") + number + " ")) << backend.Text();
    });
    Press(keys::kEscape);
    Run();
  }
}

TEST_F(GenerationTest, NoDefaultAfterTheSettingsIsShown) {
  WriteSettings(false);
  Start();
  Press(Key::Ctrl('C'));
  Press(Key::Char('Y'));
  backend.Click(3, 3);  // closes the settings without a choice
  Check([&] { EXPECT_TRUE(backend.Shows("No default Data Set is chosen.")); });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(doc().LineCount(), 0u);
}

TEST_F(GenerationTest, SettingsGoldenScreen) {
  dir.Write("KINFOLD.INI",
            "[DataLocations]\r\nDataFileLocation=/home/ann/paf/,1200\r\n"
            "DataFileLocation=/data/old/,87\r\n");
  Start();
  Press(Key::Ctrl('A'));
  Check([&] { ExpectGoldenScreen(backend.Text(), "ui/golden/setup_ini.txt"); });
  Press(keys::kReturn);  // Ok: the first entry becomes the default
  Check([&] {
    EXPECT_EQ(main->DefaultDataSetPath(), "/home/ann/paf/");
    // No INDIV2.DAT there: said at once, without the person dialog.
    EXPECT_TRUE(backend.Shows("The Data Set has no INDIV2.DAT:")) << backend.Text();
    EXPECT_EQ(app.Find<Pafrin>(), nullptr);
  });
  Press(keys::kReturn);
  Run();
}

TEST_F(GenerationTest, PersonGoldenScreen) {
  WriteSettings(true);
  Start();
  Press(Key::Ctrl('A'));
  Type("13");
  Check([&] { ExpectGoldenScreen(backend.Text(), "ui/golden/pafrin.txt"); });
  Press(keys::kEscape);
  Run();
}

}  // namespace
}  // namespace kinfold::testing
