#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "family/family_database.h"
#include "gedcom/gedcom_text.h"
#include "host/error.h"

namespace kinfold {

inline constexpr std::size_t kGedcomSurnameWidth = 17;
inline constexpr std::size_t kGedcomPlaceWidth = 64;
inline constexpr std::size_t kGedcomDateWidth = 16;

// A GEDCOM 5.5, 5.5.1 or 7.0 file read as a family database. The file is
// read whole when the reader is opened and kept, converted to an ASCII-based
// form, while the reader lives; individuals keep where their values stand in
// it, and texts are brought into code page 437 when they are asked for.
//
// Individuals are numbered by the digits of their xrefs ("@I123@" is 123)
// when every individual's xref ends in its own number other than 0 after its
// letters; otherwise 1, 2, 3 ... in file order. Ids are 1, 2, 3 ... in file
// order; a second record with an xref already used is ignored, and a pointer
// to a record that does not exist (or is of the other kind) is absent.
class GedcomReader : public FamilyDatabase {
 public:
  GedcomReader() = default;

  // Fails naming the file when it cannot be read or holds no individual.
  static Result<GedcomReader> Open(std::string_view path);
  // A reader over file contents already in memory; nothing when they hold no
  // individual record.
  static std::optional<GedcomReader> FromContents(std::string bytes);

  std::uint32_t IndividualCount() const { return static_cast<std::uint32_t>(people_.size() - 1); }

  std::uint32_t PersonLimit() const override { return static_cast<std::uint32_t>(people_.size()); }
  std::uint32_t CompleteCount() const override { return IndividualCount(); }
  PersonId CompletePerson(std::uint32_t index) const override { return index + 1; }
  NumberRule number_rule() const override { return NumberRule::kWide; }
  std::uint32_t PersonNumber(PersonId person) const override;
  PersonId FindPerson(std::uint32_t number) const override;
  WalkFacts ReadFacts(PersonId person) const override;
  std::uint32_t SurnameKeyLimit() const override {
    return static_cast<std::uint32_t>(surnames_.size());
  }
  std::string_view SurnameText(std::uint32_t surname_key) const override;
  void AppendBirthPlace(PersonId person, int first_level, std::string& out) const override;
  std::string GivenNames(PersonId person) const override;
  std::string BirthDateText(PersonId person) const override;
  ListPosition NextFamily(ListPosition position, Sex sex) const override;
  FamilyId FamilyAt(ListPosition position) const override;
  std::uint32_t FamilyPositionLimit() const override {
    return static_cast<std::uint32_t>(family_lists_.size());
  }
  PersonId Husband(FamilyId family) const override;
  PersonId Wife(FamilyId family) const override;
  ListPosition FirstChild(FamilyId family) const override;
  ListPosition NextChild(ListPosition position) const override;
  PersonId ChildAt(ListPosition position) const override;
  std::uint32_t ChildPositionLimit() const override {
    return static_cast<std::uint32_t>(child_lists_.size());
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // Offsets are of the value in text_.bytes; kNone when absent.
  struct Person {
    std::uint32_t name = kNone;
    std::uint32_t date = kNone;
    std::uint32_t place = kNone;
    std::uint32_t surname_key = 0;
    std::uint32_t parents = 0;   // a FAM id once resolved
    std::uint32_t families = 0;  // position in family_lists_
    std::uint32_t number = 0;
    std::int16_t birth_year = 0;
    Sex sex = Sex::kUnknown;
  };
  struct Family {
    std::uint32_t husband = 0;
    std::uint32_t wife = 0;
    std::uint32_t children = 0;  // position in child_lists_
  };
  friend class GedcomParser;

  std::string_view ValueAt(std::uint32_t offset) const;

  GedcomText text_;
  std::vector<Person> people_{1};
  std::vector<Family> families_{1};
  // Lists of ids, each ended by kNone; position 0 is an empty list.
  std::vector<std::uint32_t> family_lists_{kNone};
  std::vector<std::uint32_t> child_lists_{kNone};
  std::vector<std::string> surnames_{std::string()};
  // Number to id, when the numbers are the xrefs' and not the ids.
  std::unordered_map<std::uint32_t, std::uint32_t> ids_by_number_;
  bool numbered_by_xref_ = false;
};

// The number of "0 @...@ INDI" lines of a GEDCOM file, read in pieces so that
// the file is never held whole; nothing when it cannot be read or does not
// begin as a GEDCOM file does.
std::optional<std::uint32_t> CountGedcomIndividuals(std::string_view path);

}  // namespace kinfold
