#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "family/family_database.h"
#include "host/error.h"
#include "paf/paf_date.h"

namespace kinfold {

// Record number of an individual record. Links are unsigned 16-bit
// little-endian numbers; 0 means "none", so a link is 1 to 65535.
using Rin = std::uint16_t;
using NameLink = std::uint16_t;
using MarriageLink = std::uint16_t;

inline constexpr std::size_t kIndividualRecordLength = 92;
inline constexpr std::size_t kNameRecordLength = 21;
inline constexpr std::size_t kMarriageRecordLength = 28;
inline constexpr std::size_t kNameTextLength = 17;

inline constexpr std::string_view kIndividualFileName = "INDIV2.DAT";
inline constexpr std::string_view kNameFileName = "NAME2.DAT";
inline constexpr std::string_view kMarriageFileName = "MARR2.DAT";

// The fields of a 92-byte INDIV2.DAT record that the program reads:
//   0 surname, 2/4/6 given names 1-3, 8 a further name (name links)
//   10 sex byte, 11 birth date (4 bytes), 15 birth place levels 1-4 (name links)
//   74 next sibling (Rin), 76 first own marriage, 78 parents' marriage
struct IndividualRecord {
  NameLink surname = 0;
  std::array<NameLink, 3> given_names{};
  NameLink further_name = 0;
  std::uint8_t sex = 0;  // 'M', 'F'; any other byte is unknown
  PafDate birth_date{};
  std::array<NameLink, 4> birth_place{};  // levels 1-4
  Rin next_sibling = 0;
  MarriageLink first_marriage = 0;
  MarriageLink parents_marriage = 0;
};

// The fields of a 28-byte MARR2.DAT record:
//   0 husband, 2 wife, 4 first child (Rins), 23 husband's next marriage,
//   25 wife's next marriage
struct MarriageRecord {
  Rin husband = 0;
  Rin wife = 0;
  Rin first_child = 0;
  MarriageLink husband_next = 0;
  MarriageLink wife_next = 0;
};

IndividualRecord ParseIndividualRecord(const std::uint8_t* bytes);
MarriageRecord ParseMarriageRecord(const std::uint8_t* bytes);

struct PersonSummary {
  std::string surname;
  std::string given_names;  // given names 1-3 present, one space between
  PafDate birth_date{};
  std::string birth_place;  // PlaceText from the asked-for first level to 4
};

struct LoadedPerson {
  IndividualRecord record;
  PersonSummary summary;
};

enum class PafFiles {
  kIndividualsAndNames,  // the complete walk
  kAll,                  // also MARR2.DAT: the person lookup and the family walks
};

// Reads the PAF files of one DataSet by record number. The files are read into
// memory when the reader is opened (INDIV2.DAT whole, the other two as far as
// a 16-bit link reaches) and never written. A record that does not lie wholly
// inside its file (a link past the end, or the partial record at the end)
// reads as all zeros.
//
// As a family database, an individual's id and number are its Rin (in the
// complete run, its slot, which may lie past 65535); a family is a marriage
// link; a list of own families is a marriage chain and a list of children a
// sibling chain, positions being the links themselves.
class PafReader : public FamilyDatabase {
 public:
  PafReader() = default;

  // data_set is the DataSet directory, with or without its closing separator;
  // the file names are matched without regard to case. Fails naming the first
  // file that cannot be read.
  static Result<PafReader> Open(std::string_view data_set, PafFiles files);

  // A reader over file contents already in memory.
  static PafReader FromContents(std::string individuals, std::string names, std::string marriages);

  // Whole 92-byte records of INDIV2.DAT; a partial record at the end is not
  // counted.
  std::uint32_t IndividualCount() const {
    return static_cast<std::uint32_t>(individuals_.size() / kIndividualRecordLength);
  }

  // Whole records of NAME2.DAT, slot 0 included.
  std::uint32_t NameCount() const {
    return static_cast<std::uint32_t>(names_.size() / kNameRecordLength);
  }

  IndividualRecord ReadIndividual(Rin rin) const { return ReadIndividualSlot(rin); }
  // Any slot of the file, also past 65535 (the complete walk reads them all).
  IndividualRecord ReadIndividualSlot(std::uint32_t slot) const;
  MarriageRecord ReadMarriage(MarriageLink link) const;
  // The bytes of the name field before its first NUL; all 17 bytes when it has
  // none. The view lives as long as the reader.
  std::string_view ReadNameText(NameLink link) const;

  // Texts of place levels first_level..4 whose links are not 0, joined by ", "
  // (a level with an empty text still gets its ", " when something precedes it).
  std::string PlaceText(const IndividualRecord& record, int first_level) const;
  // The same, appended to out.
  void AppendPlaceText(const IndividualRecord& record, int first_level, std::string& out) const;

  LoadedPerson LoadPerson(Rin rin, int first_level) const;

  void Close();

  std::uint32_t PersonLimit() const override;
  std::uint32_t CompleteCount() const override { return IndividualCount(); }
  PersonId CompletePerson(std::uint32_t index) const override { return index; }
  NumberRule number_rule() const override { return NumberRule::kRin; }
  std::uint32_t PersonNumber(PersonId person) const override { return person; }
  // A typed Rin names an individual when its record lies inside INDIV2.DAT
  // and is not blank (all zeros, as an unused slot is).
  PersonId FindPerson(std::uint32_t number) const override;
  WalkFacts ReadFacts(PersonId person) const override;
  std::uint32_t SurnameKeyLimit() const override { return kLinkLimit; }
  std::string_view SurnameText(std::uint32_t surname_key) const override;
  void AppendBirthPlace(PersonId person, int first_level, std::string& out) const override;
  std::string GivenNames(PersonId person) const override;
  std::string BirthDateText(PersonId person) const override;
  ListPosition NextFamily(ListPosition position, Sex sex) const override;
  FamilyId FamilyAt(ListPosition position) const override { return position; }
  std::uint32_t FamilyPositionLimit() const override { return kLinkLimit; }
  PersonId Husband(FamilyId family) const override;
  PersonId Wife(FamilyId family) const override;
  ListPosition FirstChild(FamilyId family) const override;
  ListPosition NextChild(ListPosition position) const override;
  PersonId ChildAt(ListPosition position) const override { return position; }
  std::uint32_t ChildPositionLimit() const override { return kLinkLimit; }

 private:
  static constexpr std::uint32_t kLinkLimit = 65536;

  std::string individuals_;
  std::string names_;
  std::string marriages_;
};

}  // namespace kinfold
