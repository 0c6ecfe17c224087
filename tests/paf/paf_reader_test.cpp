/*
 * Checks how PafReader turns the bytes of the individual, name and marriage files into records and
 * joined texts. Some tests lay out the bytes by hand to pin offsets and limits, while others let
 * PafBuilder produce consistent files and look at the loaded person. The last two go through files
 * on disk, where finding, opening and limiting the read matter. Links and record numbers are
 * unsigned 16-bit values throughout, and slot 0 takes up space in a file without standing for
 * anyone.
 */
#include "paf/paf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/paf_builder.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::MakePafDate;
using testing::PafBuilder;
using testing::PersonDescription;
using testing::TempDir;

// Writes the low byte first, so 0x9C40 is stored as 0x40, 0x9C. It overwrites in place and does
// not grow the string, so offset + 1 must already lie inside it.
void Put16(std::string& file, std::size_t offset, std::uint16_t value) {
  file[offset] = static_cast<char>(value & 0xFF);
  file[offset + 1] = static_cast<char>(value >> 8);
}

// Builds a name file in which fields[0] is link 1, fields[1] is link 2 and so on. The text starts
// at offset 2 of its record, and a field must not be longer than kNameTextLength.
std::string NameRecords(const std::vector<std::string>& fields) {
  std::string file(kNameRecordLength, '\x7F');  // slot 0, never linked
  for (const std::string& f : fields) {
    std::string record(kNameRecordLength, '\x7F');
    // The text area is cleared first, so a short name is followed by NULs and not by filler. Both
    // replacements put in as many bytes as they take out, which keeps the record length and so the
    // position of later slots.
    record.replace(2, kNameTextLength, std::string(kNameTextLength, '\0'));
    record.replace(2, f.size(), f);
    file += record;
  }
  return file;
}

// Records written byte by byte at their documented offsets, with every byte
// the program does not read set to a filler, so the reader's layout is checked
// without the builder.
TEST(PafReader, ReadsTheFieldsAtTheirOffsets) {
  std::string indiv(3 * kIndividualRecordLength, '\x55');
  // The record under test is slot 2, so a reader that miscounts slots or offsets meets the 0x55
  // filler and the comparisons fail.
  const std::size_t r = 2 * kIndividualRecordLength;
  Put16(indiv, r + 0, 1);
  Put16(indiv, r + 2, 2);
  Put16(indiv, r + 4, 3);
  Put16(indiv, r + 6, 0x9C40);  // 40000: links are unsigned
  Put16(indiv, r + 8, 5);
  indiv[r + 10] = 'F';
  // This overload takes the bytes up to the first NUL. All four are nonzero, so four replace four;
  // a zero byte here would shorten the record and shift every field after it.
  indiv.replace(r + 11, 4, "\x74\x20\x96\x01");
  // The four place links sit at offsets 15, 17, 19 and 21 and get the values 11 to 14.
  for (int level = 0; level < 4; ++level) Put16(indiv, r + 15 + 2 * level, 11 + level);
  Put16(indiv, r + 74, 65535);
  Put16(indiv, r + 76, 7);
  Put16(indiv, r + 78, 0x8001);

  std::string marr(2 * kMarriageRecordLength, '\x55');
  const std::size_t m = kMarriageRecordLength;
  Put16(marr, m + 0, 10);
  Put16(marr, m + 2, 40000);
  Put16(marr, m + 4, 12);
  // The two chain links start at the odd offset 23, one for the husband's next marriage and one
  // for the wife's.
  Put16(marr, m + 23, 13);
  Put16(marr, m + 25, 65534);

  PafReader reader = PafReader::FromContents(indiv, NameRecords({"SMITH"}), marr);
  ASSERT_EQ(reader.IndividualCount(), 3u);
  const IndividualRecord i = reader.ReadIndividual(2);
  EXPECT_EQ(i.surname, 1);
  EXPECT_EQ(i.given_names, (std::array<NameLink, 3>{2, 3, 40000}));
  EXPECT_EQ(i.further_name, 5);
  EXPECT_EQ(i.sex, 'F');
  EXPECT_EQ(i.birth_date, (PafDate{0x74, 0x20, 0x96, 0x01}));
  EXPECT_EQ(i.birth_place, (std::array<NameLink, 4>{11, 12, 13, 14}));
  EXPECT_EQ(i.next_sibling, 65535);
  EXPECT_EQ(i.first_marriage, 7);
  EXPECT_EQ(i.parents_marriage, 0x8001);

  const MarriageRecord mr = reader.ReadMarriage(1);
  EXPECT_EQ(mr.husband, 10);
  EXPECT_EQ(mr.wife, 40000);
  EXPECT_EQ(mr.first_child, 12);
  EXPECT_EQ(mr.husband_next, 13);
  EXPECT_EQ(mr.wife_next, 65534);
  EXPECT_EQ(reader.ReadNameText(1), "SMITH");
}

// A trailing part of a record is dropped: 92 * 10 + 50 bytes give 10. Contents passed in directly
// are not capped at 65536 records, as the 70000 case shows, whereas files read through Open are.
TEST(PafReader, CountsWholeIndividualRecordsOnly) {
  struct Case {
    std::size_t bytes;
    std::uint32_t count;
  } cases[] = {{0, 0}, {91, 0}, {92, 1}, {92 * 10 + 50, 10}, {92 * 70000, 70000}};
  for (const Case& c : cases) {
    EXPECT_EQ(PafReader::FromContents(std::string(c.bytes, '\0'), "", "").IndividualCount(),
              c.count)
        << c.bytes;
  }
}

TEST(PafReader, NameTextEndsAtTheFirstNulOrTakesAllSeventeenBytes) {
  const std::string seventeen = "ABCDEFGHIJKLMNOPQ";
  // The explicit lengths keep the embedded NULs in the strings; without them "JONES\0XYZ" would be
  // cut to JONES before it reached the record.
  PafReader reader = PafReader::FromContents(
      "", NameRecords({std::string("JONES\0XYZ", 9), std::string("\0ABC", 4), seventeen}), "");
  EXPECT_EQ(reader.ReadNameText(1), "JONES");
  EXPECT_EQ(reader.ReadNameText(2), "");
  EXPECT_EQ(reader.ReadNameText(3), seventeen);
  EXPECT_EQ(reader.ReadNameText(0), "");  // link 0 reads nothing, not slot 0
}

// A record that does not lie wholly inside its file reads as all zeros: a
// link past the end and the partial record at the end alike.
TEST(PafReader, RecordsNotWhollyInsideTheFileReadAsZeros) {
  PafBuilder b;
  const Rin ann = b.Add({.surname = "ANN", .sex = 'F', .birth = MakePafDate(1900)});
  b.AddMarriage(ann, 0);
  std::string indiv = b.IndividualBytes();
  indiv += std::string(kIndividualRecordLength - 1, '\x11');  // partial slot 2
  std::string names = b.NameBytes();
  names += std::string(kNameRecordLength - 1, 'Z');
  std::string marr = b.MarriageBytes();
  marr += std::string(kMarriageRecordLength - 1, '\x22');
  PafReader reader = PafReader::FromContents(indiv, names, marr);

  EXPECT_EQ(reader.IndividualCount(), 2u);
  EXPECT_EQ(reader.ReadIndividual(ann).surname, b.Name("ANN"));
  // Rin 2 is the partial slot, 3 begins past the end of the file, and 65535 is the highest number
  // a link can hold.
  for (Rin rin : {Rin{2}, Rin{3}, Rin{65535}}) {
    const IndividualRecord r = reader.ReadIndividual(rin);
    EXPECT_EQ(r.surname, 0) << rin;
    EXPECT_EQ(r.sex, 0) << rin;
    EXPECT_EQ(r.next_sibling, 0) << rin;
    EXPECT_EQ(r.first_marriage, 0) << rin;
  }
  // Adding 1 promotes the link to int, hence the cast back. The result names the slot just after
  // ANN, which here is the partial record of Z bytes.
  EXPECT_EQ(reader.ReadNameText(static_cast<NameLink>(b.Name("ANN") + 1)), "");
  EXPECT_EQ(reader.ReadNameText(65535), "");
  EXPECT_EQ(reader.ReadMarriage(1).husband, ann);
  EXPECT_EQ(reader.ReadMarriage(2).husband, 0);
  EXPECT_EQ(reader.ReadMarriage(65535).wife, 0);
}

// Read as a signed 16-bit number, 40000 would become -25536. The highest record is 65535, and with
// slot 0 that makes 65536 records.
TEST(PafReader, RinsAbove32767AreOrdinaryRecordNumbers) {
  PafBuilder b;
  b.AddAt(40000, {.surname = "FORTY"});
  b.AddAt(65535, {.surname = "LAST"});
  PafReader reader = b.Reader();
  EXPECT_EQ(reader.IndividualCount(), 65536u);
  EXPECT_EQ(reader.LoadPerson(40000, 2).summary.surname, "FORTY");
  EXPECT_EQ(reader.LoadPerson(65535, 2).summary.surname, "LAST");
}

// The second argument of LoadPerson is the first place level to include. With levels TOWN, none
// and STATE, starting at 2 gives "STATE" and starting at 1 gives "TOWN, STATE"; the missing level
// leaves no separator behind.
TEST(PafReader, LoadPersonJoinsGivenNamesAndPlaceLevels) {
  struct Case {
    std::string name;
    PersonDescription person;
    std::string given_names;
    std::string generation_place;  // levels 2-4
    std::string display_place;     // levels 1-4
  } cases[] = {
      {"all present",
       {.surname = "SMITH", .given = {"JOHN", "HENRY", "PAUL"}, .place = {"P1", "P2", "P3", "P4"}},
       "JOHN HENRY PAUL",
       "P2, P3, P4",
       "P1, P2, P3, P4"},
      {"first given name missing",
       {.surname = "SMITH", .given = {"", "ANNA", "MARIA"}},
       "ANNA MARIA",
       "",
       ""},
      {"only place level 1", {.given = {"X"}, .place = {"TOWN"}}, "X", "", "TOWN"},
      {"levels 1 and 3", {.place = {"TOWN", "", "STATE"}}, "", "STATE", "TOWN, STATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PafBuilder b;
    const Rin rin = b.Add(c.person);
    PafReader reader = b.Reader();
    const LoadedPerson generation = reader.LoadPerson(rin, 2);
    EXPECT_EQ(generation.summary.surname, c.person.surname);
    EXPECT_EQ(generation.summary.given_names, c.given_names);
    EXPECT_EQ(generation.summary.birth_place, c.generation_place);
    EXPECT_EQ(reader.LoadPerson(rin, 1).summary.birth_place, c.display_place);
  }
}

// A level whose name text is empty adds nothing itself, but the ", " before
// it stays when something precedes it.
TEST(PafReader, EmptyPlaceTextKeepsItsSeparator) {
  PafBuilder b;
  const Rin rin = b.Add({.place = {"", "COUNTY", "", ""}});
  // Index 2 is level 3, since the array counts from 0. Its empty text follows COUNTY and so leaves
  // ", " at the end, while the empty level 1 has nothing before it and adds nothing.
  b.Individual(rin).birth_place[2] = b.RawName("");
  b.Individual(rin).birth_place[0] = b.RawName("");
  PafReader reader = b.Reader();
  EXPECT_EQ(reader.PlaceText(reader.ReadIndividual(rin), 2), "COUNTY, ");
  EXPECT_EQ(reader.PlaceText(reader.ReadIndividual(rin), 1), "COUNTY, ");
}

TEST(PafReader, OpensTheFilesWithoutRegardToCaseAndNamesAMissingOne) {
  TempDir dir;
  PafBuilder b;
  b.Add({.surname = "CASE"});
  dir.Write("indiv2.dat", b.IndividualBytes());
  dir.Write("Name2.Dat", b.NameBytes());

  Result<PafReader> reader = PafReader::Open(dir.path(), PafFiles::kIndividualsAndNames);
  ASSERT_TRUE(reader.ok()) << reader.error().Describe();
  EXPECT_EQ(reader->LoadPerson(1, 2).summary.surname, "CASE");

  // The marriage file was not written, which did not matter to the open above because it asked for
  // individuals and names alone. The trailing slash on the path must not be doubled in the
  // message.
  Result<PafReader> with_marriages = PafReader::Open(dir.path() + "/", PafFiles::kAll);
  ASSERT_FALSE(with_marriages.ok());
  EXPECT_EQ(with_marriages.error().Describe(),
            "cannot read " + dir.path() + "/MARR2.DAT: No such file or directory");
}

// Record numbers are 16-bit: of a huge (here sparse) record file only the
// records a number can reach are read.
TEST(PafReader, ReadsNoMoreOfAHugeFileThanItsRecordNumbersReach) {
  TempDir dir;
  PafBuilder b;
  b.Add({.surname = "FIRST"});
  dir.Write("INDIV2.DAT", b.IndividualBytes());
  dir.Write("NAME2.DAT", b.NameBytes());
  dir.Write("MARR2.DAT", b.MarriageBytes());
  for (const char* name : {"INDIV2.DAT", "NAME2.DAT", "MARR2.DAT"}) {
    // The files are enlarged after they are written, so their real records stay at the front. The
    // uintmax_t matters because 20 << 30 does not fit in a 32-bit int.
    std::filesystem::resize_file(dir / name, std::uintmax_t{20} << 30);
  }
  Result<PafReader> reader = PafReader::Open(dir.path() + "/", PafFiles::kAll);
  ASSERT_TRUE(reader.ok()) << reader.error().Describe();
  // The numbers 0 to 65535 make 65536 slots, far fewer than 20 GiB would hold.
  EXPECT_EQ(reader->IndividualCount(), 65536u);
  EXPECT_EQ(reader->NameCount(), 65536u);
  EXPECT_EQ(reader->LoadPerson(1, 2).summary.surname, "FIRST");
}

}  // namespace
}  // namespace kinfold
