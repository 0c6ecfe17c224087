// The surname dialog: typed lines, lines loaded into the fields, the key
// rules of the surname and year boxes, and the line E&xit stores into.
#include <string>
#include <vector>

#include "dialogs/ttsurnam.h"
#include "ui/editing_fixture.h"

namespace kinfold::testing {
namespace {

class SurnameDialogTest : public EditingScenario {
 protected:
  Ttsurnam* dialog() const { return app.Find<Ttsurnam>(); }
  // Runs the queued input, then looks at the dialog while it is still up.
  template <typename Check>
  void Inspect(Check check) {
    backend.Then([this, check] {
      ASSERT_NE(dialog(), nullptr);
      check(*dialog());
    });
    app.Run();
  }
  void TypeKeys(const std::vector<Key>& presses) {
    for (const Key& k : presses) backend.Press(k);
  }
};

Key Enter() { return Key::Named(keys::kReturn); }
Key Right() { return Key::Named(keys::kRight); }

struct TypedLine {
  const char* name;
  std::vector<Key> (*keys)();
  std::string expected;
};

std::vector<Key> Typed(std::string_view text) {
  std::vector<Key> out;
  for (char c : text) out.push_back(Key::Char(static_cast<unsigned char>(c)));
  return out;
}
std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class TypedLineTest : public SurnameDialogTest, public ::testing::WithParamInterface<TypedLine> {};

// Enter walks every field; each year moves on by itself after four digits.
const TypedLine kTypedLines[] = {
    {"SmithKentLow",
     [] {
       return Join({Typed("Smith"),
                    {Enter()},
                    Typed("1820"),
                    Typed("Kent"),
                    {Enter(), Right(), Enter()},
                    Typed("1950"),
                    {Enter(), Enter(), Enter()}});
     },
     "S530 1820.1950 Smith\\Kent"},
    {"SurnameOnly",
     [] {
       return Join({Typed("Lee"),
                    {Enter(), Enter(), Enter(), Enter(), Enter(), Enter(), Enter(), Enter()}});
     },
     "L000           Lee"},
    {"ShortYearsRightAlignedAndHighMarks",
     [] {
       return Join({Typed("Kent"),
                    {Enter()},
                    Typed("850"),
                    {Enter(), Enter(), Right(), Right(), Right(), Enter()},
                    Typed("7"),
                    {Enter()},
                    Typed("York"),
                    {Enter(), Right(), Right(), Enter(), Enter()}});
     },
     "K530  850*   7:Kent/York"},
    {"EarliestPlaceWithASlash",
     [] {
       return Join({Typed("Ames"), {Enter(), Enter()}, Typed("Kent/Sussex"), {Key::Alt('x')}});
     },
     "A520           Ames\\Kent/Sussex"},
    {"CutToEightyCharacters",
     [] {
       return Join(
           {Typed("Brown"), {Enter(), Enter()}, Typed(std::string(70, 'p')), {Key::Alt('x')}});
     },
     "B650           Brown\\" + std::string(59, 'p')},
};

TEST_P(TypedLineTest, ExitAddsTheComposedLine) {
  OpenLine(-1);
  TypeKeys(GetParam().keys());
  app.Run();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(Lines(), std::vector<std::string>{GetParam().expected});
  EXPECT_EQ(doc().Header(19), "Z 1 Kinfold Generator and Editor");
}

std::string TypedLineName(const ::testing::TestParamInfo<TypedLine>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Lines, TypedLineTest, ::testing::ValuesIn(kTypedLines), TypedLineName);

struct LoadedLine {
  const char* line;
  const char* soundex;  // the display after loading
  const char* surname;
  const char* earliest_year;
  const char* earliest_place;
  const char* latest_year;
  const char* latest_place;
  int earliest_option;  // 0-3
  int latest_option;
};

const LoadedLine kLoadedLines[] = {
    {"S530 1820.1950 Smith\\Kent", "Soundex: S530", "Smith", "1820", "Kent", "1950", "", 1, 0},
    {"S530 1820*1950:Smith/York", "Soundex: S530", "Smith", "1820", "", "1950", "York", 3, 2},
    {"S532           Smith Jones", "Soundex: S532", "Smith Jones", "    ", "", "    ", "", 0, 0},
    {"A520           Ames\\Kent/Sussex", "Soundex: A520", "Ames", "    ", "Kent", "    ", "Sussex",
     0, 0},
    // An unknown mark reads as None; the code shown follows the surname.
    {"X999 1800x1900?Lee", "Soundex: L000", "Lee", "1800", "", "1900", "", 0, 0},
    // Without a surname the line's own code stays.
    {"S530 1820 1950 \\Kent", "Soundex: S530", "", "1820", "Kent", "1950", "", 0, 0},
    // A "/" before the "\" ends the surname; the rest is the latest place.
    {"S530 1820 1950 Smith/York\\Kent", "Soundex: S530", "Smith", "1820", "", "1950", "York\\Kent",
     0, 0},
    // Separators in the code and year columns are not field separators.
    {"S/30 18\\0 1950 Smith", "Soundex: S530", "Smith", "18\\0", "", "1950", "", 0, 0},
};

void PrintTo(const LoadedLine& p, std::ostream* os) { *os << p.line; }

class LoadedLineTest : public SurnameDialogTest,
                       public ::testing::WithParamInterface<LoadedLine> {};

TEST_P(LoadedLineTest, EnterOnALineLoadsItsFieldsAllSelected) {
  const LoadedLine& p = GetParam();
  AddLines({p.line});
  OpenLine(0);
  Inspect([&](Ttsurnam& d) {
    EXPECT_EQ(d.Label1.caption(), p.soundex);
    EXPECT_EQ(d.Text1.text(), p.surname);
    EXPECT_EQ(d.Text2.text(), p.earliest_year);
    EXPECT_EQ(d.Text3.text(), p.earliest_place);
    EXPECT_EQ(d.Text4.text(), p.latest_year);
    EXPECT_EQ(d.Text5.text(), p.latest_place);
    OptionButton* earliest[] = {&d.Option1, &d.Option2, &d.Option3, &d.Option4};
    OptionButton* latest[] = {&d.Option5, &d.Option6, &d.Option7, &d.Option8};
    EXPECT_TRUE(earliest[p.earliest_option]->value());
    EXPECT_TRUE(latest[p.latest_option]->value());
    for (TextBox* box : {&d.Text1, &d.Text2, &d.Text3, &d.Text4, &d.Text5}) {
      EXPECT_EQ(box->sel_length(), static_cast<int>(box->text().size())) << box->name();
    }
    EXPECT_EQ(FocusName(), "Text1");
  });
}

INSTANTIATE_TEST_SUITE_P(Lines, LoadedLineTest, ::testing::ValuesIn(kLoadedLines));

TEST_F(SurnameDialogTest, ALoadedLineConfirmedUnchangedComesBackTheSame) {
  AddLines({"S530 1820.1950 Smith\\Kent/York", "A520  850*   7:Ames"});
  for (int i : {0, 1}) {
    OpenLine(i);
    backend.Press(Key::Alt('x'));
  }
  app.Run();
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"A520  850*   7:Ames", "S530 1820.1950 Smith\\Kent/York"}));
}

TEST_F(SurnameDialogTest, ACutPlaceShowsCutWhenReopened) {
  OpenLine(-1);
  backend.Type("Brown");
  backend.Press(keys::kReturn);
  backend.Press(keys::kReturn);
  backend.Type(std::string(70, 'p'));
  backend.Press(Key::Alt('x'));
  OpenLine(0);
  Inspect([](Ttsurnam& d) { EXPECT_EQ(d.Text3.text(), std::string(59, 'p')); });
}

TEST_F(SurnameDialogTest, TheEmptySurnameBoxTakesLettersOnly) {
  OpenLine(-1);
  backend.Type("3 -");
  backend.Then([this] {
    EXPECT_EQ(dialog()->Text1.text(), "");
    EXPECT_EQ(dialog()->Label1.caption(), "Soundex: _000");
  });
  backend.Type("a");
  Inspect([](Ttsurnam& d) {
    EXPECT_EQ(d.Text1.text(), "a");
    EXPECT_EQ(d.Label1.caption(), "Soundex: A000");
  });
}

TEST_F(SurnameDialogTest, ALeadingNonLetterGoesWithTheNextKey) {
  // A line written by another program may start its surname with a blank or
  // a digit; the next key typed removes it, the caret staying put.
  AddLines({"S530 1820 1950  Smith"});
  OpenLine(0);
  backend.Press(keys::kEnd);
  backend.Type("e");
  Inspect([](Ttsurnam& d) {
    EXPECT_EQ(d.Text1.text(), "Smithe");
    EXPECT_EQ(d.Label1.caption(), "Soundex: S530");
  });
}

TEST_F(SurnameDialogTest, YearBoxesTakeDigitsAndMoveOnAfterTheFourth) {
  OpenLine(-1);
  backend.Type("Lee");
  backend.Press(keys::kReturn);
  backend.Type("1a8-5");
  backend.Press(keys::kBack);
  backend.Type("5");
  backend.Then([this] {
    EXPECT_EQ(dialog()->Text2.text(), "185");
    EXPECT_EQ(FocusName(), "Text2");
  });
  backend.Type("0");
  backend.Then([this] {
    EXPECT_EQ(dialog()->Text2.text(), "1850");
    EXPECT_EQ(FocusName(), "Text3");
    dialog()->Text2.SetFocus();
    dialog()->Text2.set_sel_start(4);
  });
  // A fifth digit is dropped and the focus goes on to the place.
  backend.Type("7");
  Inspect([this](Ttsurnam& d) {
    EXPECT_EQ(d.Text2.text(), "1850");
    EXPECT_EQ(d.Text3.text(), "");
    EXPECT_EQ(FocusName(), "Text3");
  });
}

TEST_F(SurnameDialogTest, ALoadedYearIsTypedOverNotPushedIntoThePlace) {
  // The loaded text is selected so that typing replaces it; the four blanks
  // of an unknown year and the "0000" of an adopted line included.
  AddLines({"L000           Lee", "P123 0000 0000 PFISTER"});
  for (int line : {0, 1}) {
    OpenLine(line);
    backend.Press(keys::kReturn);
    backend.Type("1850");
    backend.Then([this, line] {
      EXPECT_EQ(dialog()->Text2.text(), "1850") << line;
      EXPECT_EQ(dialog()->Text3.text(), "") << line;
      EXPECT_EQ(FocusName(), "Text3") << line;
    });
    backend.Press(Key::Alt('x'));
  }
  app.Run();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"L000 1850      Lee", "P123 1850 0000 PFISTER"}));
}

TEST_F(SurnameDialogTest, EnterWalksTheFieldsInOrder) {
  OpenLine(-1);
  backend.Type("Lee");
  std::vector<std::string> seen;
  for (int i = 0; i < 7; ++i) {
    backend.Press(keys::kReturn);
    backend.Then([&] { seen.push_back(FocusName()); });
  }
  app.Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"Text2", "Text3", "Option1", "Text4", "Text5",
                                            "Option5", "Command1"}));
  // The boxes and frames that moved the focus on take it again.
  for (Control* c :
       {static_cast<Control*>(&dialog()->Text3), static_cast<Control*>(&dialog()->Frame2),
        static_cast<Control*>(&dialog()->Text5), static_cast<Control*>(&dialog()->Frame3)}) {
    EXPECT_TRUE(c->enabled()) << c->name();
  }
}

TEST_F(SurnameDialogTest, ExitWithAnEmptySurnameStoresNothingButRecounts) {
  AddLines({"L000           Lee"});
  doc().SetHeader(19, "Z 7 My Program");
  OpenLine(-1);
  backend.Press(keys::kReturn);  // from the empty surname on to the year
  backend.Then([this] { EXPECT_EQ(FocusName(), "Text2"); });
  backend.Type("1850");
  backend.Press(Key::Alt('x'));
  app.Run();
  EXPECT_EQ(Lines(), std::vector<std::string>{"L000           Lee"});
  EXPECT_EQ(doc().Header(19), "Z 1 My Program");
}

TEST_F(SurnameDialogTest, CancelEscAndTheControlBoxStoreNothing) {
  AddLines({"L000           Lee"});
  doc().SetHeader(19, "Z 7 My Program");
  const std::vector<std::function<void()>> closers = {
      [this] { backend.Press(keys::kEscape); },
      [this] { backend.Then([this] { dialog()->Command2.Press(); }); },
      [this] { backend.Click(2, 2); },  // the control box of the title bar
  };
  for (std::size_t i = 0; i < closers.size(); ++i) {
    OpenLine(0);
    backend.Type("Smith");
    closers[i]();
    app.Run();
    EXPECT_EQ(dialog(), nullptr) << i;
    EXPECT_EQ(Lines(), std::vector<std::string>{"L000           Lee"}) << i;
    EXPECT_EQ(doc().Header(19), "Z 7 My Program") << i;
  }
}

TEST_F(SurnameDialogTest, AChangedSurnameReplacesTheLineInPlace) {
  AddLines({"A000           A", "M000           M", "Z000           Z"});
  OpenLine(1);
  backend.Type("Young");
  backend.Press(Key::Alt('x'));
  app.Run();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"A000           A", "Y520           Young",
                                               "Z000           Z"}));
}

TEST_F(SurnameDialogTest, ExitStoresIntoTheLineItWasOpenedOnWhateverIsSelected) {
  AddLines({"A000           A", "M000           M"});
  // Opened for a new line; the user then selects line 1 in the main window
  // (F6 moves between the windows) and comes back to choose E&xit: the line
  // is added all the same.
  OpenLine(-1);
  backend.Type("Kent");
  backend.Press(keys::F(6));
  backend.Then([this] { EXPECT_EQ(ActiveCaption(), "Kinfold"); });
  backend.Press(keys::kDown);
  backend.Press(keys::kDown);
  backend.Press(keys::F(6));
  backend.Press(Key::Alt('x'));
  app.Run();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"A000           A", "K530           Kent",
                                               "M000           M"}));

  // Opened on line 0; the selection is then cleared and a line is added
  // before it: line 0 moves on, and is the line replaced.
  OpenLine(0);
  backend.Then([this] {
    main().List2.set_list_index(-1);
    doc().AddLine("0000           first");
    main().LinesChanged();
  });
  backend.Press(keys::kEnd);
  backend.Type("x");
  backend.Press(Key::Alt('x'));
  app.Run();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0000           first", "A200           Ax",
                                               "K530           Kent", "M000           M"}));
  EXPECT_EQ(doc().Header(19), "Z 4 Kinfold Generator and Editor");

  // Its line removed meanwhile, the dialog's fields become a new line.
  OpenLine(3);
  backend.Then([this] {
    doc().RemoveLine(3);
    main().LinesChanged();
  });
  backend.Press(keys::kEnd);
  backend.Type("y");
  backend.Press(Key::Alt('x'));
  app.Run();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0000           first", "A200           Ax",
                                               "K530           Kent", "M000           My"}));
}

}  // namespace
}  // namespace kinfold::testing
