#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kinfold {

// An individual of a family database, as the database numbers them inside:
// 0 is "no one" wherever it stands for a link, and any id below PersonLimit()
// reads as an individual (a missing one reads as empty).
using PersonId = std::uint32_t;
// A family (a marriage): 0 is none.
using FamilyId = std::uint32_t;
// A place in one individual's list of own families, or in one family's list
// of children; 0 ends the list.
using ListPosition = std::uint32_t;

enum class Sex : std::uint8_t { kMale, kFemale, kUnknown };

// How a typed record number reads: as a PAF Rin (16 bits, a number above
// 65536 reading as 1) or as any 32-bit number.
enum class NumberRule { kRin, kWide };

// A BirthPlaceRef of a database that keeps no place numbers.
inline constexpr std::uint32_t kPlaceText = 0xFFFFFFFFu;

// What the walks read of one individual at once.
struct WalkFacts {
  std::uint32_t surname_key = 0;  // equal keys, equal surname texts
  int birth_year = 0;             // 0 = unknown
  Sex sex = Sex::kUnknown;
  FamilyId parents = 0;
  // The first of the individual's own families, in the list the sex reads.
  ListPosition first_family = 0;
};

// The family database that the generation walks, the person lookup and the
// person selection read: a PAF DataSet or a GEDCOM file. Texts are bytes of
// code page 437.
class FamilyDatabase {
 public:
  virtual ~FamilyDatabase() = default;

  // Ids are below this; the walks size their marks by it.
  virtual std::uint32_t PersonLimit() const = 0;
  // The individuals of the complete run, in its order.
  virtual std::uint32_t CompleteCount() const = 0;
  virtual PersonId CompletePerson(std::uint32_t index) const = 0;

  virtual NumberRule number_rule() const = 0;
  // The number a user types for an individual and the one shown beside a
  // relative, and the individual a number stands for.
  virtual std::uint32_t PersonNumber(PersonId person) const = 0;
  virtual PersonId FindPerson(std::uint32_t number) const = 0;

  virtual WalkFacts ReadFacts(PersonId person) const = 0;
  virtual std::uint32_t SurnameKeyLimit() const = 0;
  virtual std::string_view SurnameText(std::uint32_t surname_key) const = 0;
  // Whether the surname of a key is not empty, which a database may know
  // without reading the text.
  virtual bool HasSurname(std::uint32_t surname_key) const {
    return !SurnameText(surname_key).empty();
  }
  // The birth place levels first_level..4 that are present, joined by ", ",
  // appended to out.
  virtual void AppendBirthPlace(PersonId person, int first_level, std::string& out) const = 0;
  // A database that holds its texts may let a walk keep a number for an
  // individual's birth place levels 2-4 and ask for the text only for the
  // lines that show it (the database then stays open until the lines are
  // made): the number, 0 when those levels hold nothing, or kPlaceText when
  // the database keeps no such numbers and the place is read as text (asked
  // of individual 0, whom no database has, it says which).
  virtual std::uint32_t BirthPlaceRef(PersonId /*person*/) const { return kPlaceText; }
  // Levels 2-4 of the place of a number, as AppendBirthPlace appends them.
  // A walk asks for them in the order of the numbers.
  virtual void AppendPlaceOfRef(std::uint32_t /*ref*/, std::string& /*out*/) const {}
  // Whether the database's files changed under it since it was opened, so
  // that what was read since may not be theirs.
  virtual bool Changed() const { return false; }

  // The given names, one blank between them, and the birth date as shown.
  virtual std::string GivenNames(PersonId person) const = 0;
  virtual std::string BirthDateText(PersonId person) const = 0;

  // Own families: the list that starts at WalkFacts::first_family, read for
  // the sex it was started with. Positions are below FamilyPositionLimit().
  virtual ListPosition NextFamily(ListPosition position, Sex sex) const = 0;
  virtual FamilyId FamilyAt(ListPosition position) const = 0;
  virtual std::uint32_t FamilyPositionLimit() const = 0;

  virtual PersonId Husband(FamilyId family) const = 0;
  virtual PersonId Wife(FamilyId family) const = 0;

  // Children in order. Two families may share the tail of one list (a
  // sibling chain): a position met a second time goes on as it did before.
  virtual ListPosition FirstChild(FamilyId family) const = 0;
  virtual ListPosition NextChild(ListPosition position) const = 0;
  virtual PersonId ChildAt(ListPosition position) const = 0;
  virtual std::uint32_t ChildPositionLimit() const = 0;
};

// A DataSet is a directory (PAF) or a file whose name ends in ".ged" in any
// case (GEDCOM).
bool IsGedcomDataSet(std::string_view path);

}  // namespace kinfold
