#include "family/person_lookup.h"

#include <gtest/gtest.h>

#include "support/paf_builder.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::MakePafDate;
using testing::PafBuilder;

TEST(RecordNumberText, TakesTheDigitsAfterLeadingBlanks) {
  struct Case {
    std::string text;
    std::uint32_t value;
    Rin rin;
  } cases[] = {
      {"", 0, 0},
      {"7", 7, 7},
      {"70", 70, 70},
      {"  12ab", 12, 12},
      {"abc", 0, 0},
      {"1 2", 1, 1},
      {"32768", 32768, 32768},
      {"40000", 40000, 40000},
      {"65535", 65535, 65535},
      {"65536", 65536, 0},
      {"65537", 65537, 1},
      {"70000", 70000, 1},
      {"99999999999999999999", 0, 1},  // value saturates above the limit
  };
  for (const Case& c : cases) {
    if (c.value != 0 || c.text.find_first_of("123456789") == std::string::npos) {
      EXPECT_EQ(RecordNumberValue(c.text), c.value) << c.text;
    }
    EXPECT_EQ(RinFromRecordText(c.text), c.rin) << c.text;
  }
}

// A small family: John (1) with his parents (2, 3), two wives (4, 5) and a
// child; Mary (6) with four husbands, the second marriage without one; Pat (7)
// of unknown sex married twice; Anna (8) with three given name texts, the
// third holding two words; Luisa (9) with three one-word given names.
class PersonLookupTest : public ::testing::Test {
 protected:
  PersonLookupTest() {
    john = b.Add({.surname = "SMITH",
                  .given = {"JOHN", "HENRY"},
                  .sex = 'M',
                  .birth = MakePafDate(1850, 1, 5),
                  .place = {"LEEDS", "YORKSHIRE", "", "ENGLAND"}});
    father = b.Add({.surname = "SMITH", .given = {"WILLIAM"}, .sex = 'M'});
    mother = b.Add({.sex = 'F'});  // no names at all
    wife1 = b.Add({.surname = "BROWN", .given = {"ELLEN"}, .sex = 'F'});
    wife2 = b.Add({.surname = "GREEN", .sex = 'F'});
    mary = b.Add({.surname = "JONES",
                  .given = {"MARY"},
                  .sex = 'F',
                  .birth = MakePafDate(1790, 3, 0, DateQualifier::kAbout)});
    pat = b.Add({.surname = "KAY", .given = {"PAT"}, .sex = 'm'});  // lower case: unknown
    anna = b.Add({.surname = "ROSS", .given = {"ANNA", "MARIA", "LUISA THERESA"}, .sex = 'F'});
    luisa = b.Add({.given = {"LUISA", "ANNA", "MARIA"}, .sex = 'F'});
    husbands[0] = b.Add({.surname = "ONE", .given = {"H"}});
    husbands[2] = b.Add({.surname = "THREE", .given = {"H"}});
    husbands[3] = b.Add({.surname = "FOUR", .given = {"H"}});
    child = b.Add({.surname = "SMITH", .given = {"TOM"}});

    b.AddMarriage(father, mother, {john});
    b.AddMarriage(john, wife1, {child});
    b.AddMarriage(john, wife2);
    b.AddMarriage(husbands[0], mary);
    b.AddMarriage(0, mary);
    b.AddMarriage(husbands[2], mary);
    b.AddMarriage(husbands[3], mary);
    b.AddMarriage(husbands[0], pat);  // pat as wife: the chain through offset 25
    b.AddMarriage(husbands[2], pat);
    reader = b.Reader();
  }

  PafBuilder b;
  Rin john, father, mother, wife1, wife2, mary, pat, anna, luisa, child;
  Rin husbands[4] = {};
  PafReader reader;
};

TEST_F(PersonLookupTest, ShowsThePersonParentsAndSpouses) {
  const PersonFields f = LookUpPerson(&reader, "1");
  EXPECT_EQ(f.record_text, "1");
  EXPECT_EQ(f.surname, "SMITH");
  EXPECT_EQ(f.first_name, "JOHN");
  EXPECT_EQ(f.middle1_name, "HENRY");
  EXPECT_EQ(f.middle2_name, "");
  EXPECT_EQ(f.birth_date, " 5 Jan. 1850");
  EXPECT_EQ(f.birth_place, "LEEDS, YORKSHIRE, ENGLAND");
  EXPECT_EQ(f.father, "WILLIAM SMITH-2");
  // A parent without names is still shown with the Rin, as a spouse would be.
  EXPECT_EQ(f.mother, " -3");
  EXPECT_EQ(f.spouses, (std::array<std::string, 3>{"ELLEN BROWN-4", " GREEN-5", ""}));
}

TEST_F(PersonLookupTest, SpouseLinesFollowTheMarriageChain) {
  struct Case {
    std::string text;
    std::array<std::string, 3> spouses;
  } cases[] = {
      // Four marriages, the second without a husband: it takes a line and
      // leaves it empty; the fourth is not shown.
      {"6", {"H ONE-10", "", "H THREE-11"}},
      // Unknown sex follows the wife's chain and shows the husbands.
      {"7", {"H ONE-10", "H THREE-11", ""}},
      {"13", {"", "", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookUpPerson(&reader, c.text).spouses, c.spouses) << c.text;
  }
}

TEST_F(PersonLookupTest, SplitsTheGivenNamesOverTheThreeBoxes) {
  struct Case {
    std::string text;
    std::string first, middle1, middle2;
  } cases[] = {
      {"8", "ANNA", "MARIA", "LUISA THERESA"},
      {"9", "LUISA", "ANNA", "MARIA "},  // a third name alone keeps a trailing space
      {"13", "TOM", "", ""},
      {"3", "", "", ""},
  };
  for (const Case& c : cases) {
    const PersonFields f = LookUpPerson(&reader, c.text);
    EXPECT_EQ(f.first_name, c.first) << c.text;
    EXPECT_EQ(f.middle1_name, c.middle1) << c.text;
    EXPECT_EQ(f.middle2_name, c.middle2) << c.text;
  }
}

TEST_F(PersonLookupTest, NumbersThatNameNobodyBlankTheFieldsAndSaySo) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", ""},
      {"abc", ""},
      {"  ", ""},
      {"0", "No person has record number 0."},
      {"65536", "No person has record number 65536."},  // reads as Rin 0
      {"14", "No person has record number 14."},        // past the end of the file
      {" 0099x", "No person has record number 99."},
  };
  for (const Case& c : cases) {
    const char* text = c.text.c_str();
    const PersonFields f = LookUpPerson(&reader, text);
    EXPECT_EQ(f.message, c.message) << text;
    EXPECT_EQ(f.record_text, text);
    EXPECT_EQ(f.surname, "") << text;
    EXPECT_EQ(f.first_name, "") << text;
    EXPECT_EQ(f.birth_date, "") << text;
    EXPECT_EQ(f.father, "") << text;
    EXPECT_EQ(f.spouses[0], "") << text;
  }
  // Without an open reader nothing is read.
  EXPECT_EQ(LookUpPerson(nullptr, "1").surname, "");
}

TEST_F(PersonLookupTest, ANumberAbove65536BecomesOne) {
  const PersonFields f = LookUpPerson(&reader, "70000");
  EXPECT_EQ(f.record_text, "1");
  EXPECT_EQ(f.surname, "SMITH");
  EXPECT_EQ(f.first_name, "JOHN");
}

TEST(PersonLookup, ShowsRinsAbove32767AsUnsignedNumbers) {
  PafBuilder b;
  const Rin parent = b.AddAt(65535, {.surname = "LAST", .given = {"EVE"}, .sex = 'F'});
  const Rin person = b.AddAt(40000, {.surname = "FORTY", .given = {"ADAM"}});
  b.AddMarriage(0, parent, {person});
  PafReader reader = b.Reader();
  const PersonFields f = LookUpPerson(&reader, "40000");
  EXPECT_EQ(f.surname, "FORTY");
  EXPECT_EQ(f.mother, "EVE LAST-65535");
  EXPECT_EQ(f.father, "");
  EXPECT_EQ(f.message, "");
  // The slots between hold blank records: no one.
  EXPECT_EQ(LookUpPerson(&reader, "300").message, "No person has record number 300.");
  EXPECT_EQ(LookUpPerson(&reader, "300").surname, "");
}

TEST(PersonLookup, AMarriageChainThatLoopsShowsAtMostThreeSpouses) {
  PafBuilder b;
  const Rin man = b.Add({.surname = "LOOP", .sex = 'M'});
  const Rin wife = b.Add({.surname = "WIFE", .given = {"W"}, .sex = 'F'});
  const MarriageLink m = b.AddMarriage(man, wife);
  b.Marriage(m).husband_next = m;
  PafReader reader = b.Reader();
  EXPECT_EQ(LookUpPerson(&reader, "1").spouses,
            (std::array<std::string, 3>{"W WIFE-2", "W WIFE-2", "W WIFE-2"}));
}
}  // namespace
}  // namespace kinfold
