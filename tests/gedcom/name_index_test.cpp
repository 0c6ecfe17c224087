// The search by name, over the same family as a PAF DataSet and as a GEDCOM
// file: prefixes of surname and given names, case and the letters of code
// page 437, and searches that find no one.
#include "family/name_index.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/soundex.h"
#include "gedcom/gedcom_reader.h"
#include "support/paf_builder.h"

namespace kinfold {
namespace {

using testing::MakePafDate;
using testing::PafBuilder;

// MÜLLER is written with code page 437's Ü (0x9A); müller with ü (0x81).
constexpr char kGedcom[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME John /Smith/\n1 BIRT\n2 DATE 1850\n2 PLAC Leeds, Yorkshire\n"
    "0 @I2@ INDI\n1 NAME Anna /Smith/\n1 BIRT\n2 DATE 1852\n"
    "0 @I3@ INDI\n1 NAME John /Smith/\n1 BIRT\n2 DATE 1820\n"
    "0 @I4@ INDI\n1 NAME Jakob /M\xC3\x9Cller/\n"
    "0 @I5@ INDI\n1 NAME Eva /m\xC3\xBCller/\n"
    "0 @I6@ INDI\n1 NAME Tom /Smithers/\n"
    "0 @I7@ INDI\n1 NAME Ann /Jones/\n"
    "0 @I8@ INDI\n1 NAME /Nobody/\n"
    "0 TRLR\n";

std::unique_ptr<FamilyDatabase> Paf() {
  PafBuilder b;
  b.Add({.surname = "Smith",
         .given = {"John"},
         .birth = MakePafDate(1850),
         .place = {"Leeds", "Yorkshire"}});
  b.Add({.surname = "Smith", .given = {"Anna"}, .birth = MakePafDate(1852)});
  b.Add({.surname = "Smith", .given = {"John"}, .birth = MakePafDate(1820)});
  b.Add({.surname = "M\x9Aller", .given = {"Jakob"}});
  b.Add({.surname = "m\x81ller", .given = {"Eva"}});
  b.Add({.surname = "Smithers", .given = {"Tom"}});
  b.Add({.surname = "Jones", .given = {"Ann"}});
  b.Add({.surname = "Nobody"});
  b.AddAt(20, {});  // a blank record is no one
  return std::make_unique<PafReader>(b.Reader());
}

std::unique_ptr<FamilyDatabase> Gedcom() {
  return std::make_unique<GedcomReader>(*GedcomReader::FromContents(kGedcom));
}

std::vector<std::uint32_t> Numbers(const FamilyDatabase& db, const NameIndex& index,
                                   const NameIndex::Found& found) {
  std::vector<std::uint32_t> numbers;
  for (std::size_t i = 0; i < found.size(); ++i) {
    numbers.push_back(db.PersonNumber(index.Person(found[i])));
  }
  return numbers;
}

TEST(NameIndex, FindsByTheStartOfTheNamesInNameOrder) {
  struct Case {
    std::string surname, given;
    std::vector<std::uint32_t> numbers;
  } cases[] = {
      // Surname, given names, then birth year: the John of 1820 first.
      {"Smith", "", {2, 3, 1, 6}},
      {"SMI", "", {2, 3, 1, 6}},
      {"smi", "j", {3, 1}},
      {"Smith", "Anna", {2}},
      {"Smithers", "", {6}},
      {"", "ann", {7, 2}},  // given names alone: Ann Jones, Anna Smith
      // Ü and ü fold alike, as the Soundex folds them.
      {"m\x81", "", {5, 4}},
      {"M\x9A"
       "LLER",
       "JAKOB",
       {4}},
      {"mu", "", {}},  // u is not ü
      {"Smyth", "", {}},
      {"", "", {}},
      {"Nob", "", {8}},  // a surname alone is a name
      {"Z", "", {}},
  };
  for (auto make : {Paf, Gedcom}) {
    const std::unique_ptr<FamilyDatabase> db = make();
    const NameIndex index = NameIndex::Build(*db, SoundexUpper);
    EXPECT_EQ(index.size(), 8u);
    for (const Case& c : cases) {
      EXPECT_EQ(Numbers(*db, index, index.Find(c.surname, c.given)), c.numbers)
          << "'" << c.surname << "' '" << c.given << "'";
    }
  }
}

TEST(NameIndex, RowsShowNumberNameYearAndPlace) {
  for (auto make : {Paf, Gedcom}) {
    const std::unique_ptr<FamilyDatabase> db = make();
    const NameIndex index = NameIndex::Build(*db, SoundexUpper);
    const NameIndex::Found found = index.Find("Smith", "John");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(index.RowText(*db, found[1]),
              "      1  Smith, John                         1850  Leeds, Yorkshire");
    EXPECT_EQ(index.RowText(*db, found[0]), "      3  Smith, John                         1820");
    const NameIndex::Found nobody = index.Find("Nobody", "");
    EXPECT_EQ(index.RowText(*db, nobody[0]), "      8  Nobody");
  }
}

}  // namespace
}  // namespace kinfold
