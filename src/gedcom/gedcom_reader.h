#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "family/family_database.h"
#include "gedcom/gedcom_place.h"
#include "gedcom/gedcom_text.h"
#include "host/error.h"
#include "host/files.h"

namespace kinfold {

inline constexpr std::size_t kGedcomSurnameWidth = 17;
inline constexpr std::size_t kGedcomPlaceWidth = 64;
inline constexpr std::size_t kGedcomDateWidth = 16;

// What a reader keeps: the individuals alone (the complete run), also the
// family links (the family walks), or also where the texts the person
// selection shows stand (the given names and the birth date).
enum class GedcomTexts { kIndividuals, kFamilies, kDisplay };

// A GEDCOM 5.5, 5.5.1 or 7.0 file read as a family database. The file is
// read whole when the reader is opened (converted to UTF-8 only when it is
// in UTF-16 or Windows-1252) and kept while the reader lives; each distinct
// surname is brought into code page 437 once, a birth place each time it is
// asked for.
//
// Individuals are numbered by the digits of their xrefs ("@I123@" is 123)
// when every individual's xref ends in its own number other than 0 after its
// letters; otherwise 1, 2, 3 ... in file order. Ids are 1, 2, 3 ... in file
// order; a second record with an xref already used is ignored, and a pointer
// to a record that does not exist (or is of the other kind) is absent.
class GedcomReader : public FamilyDatabase {
 public:
  GedcomReader() = default;

  // Fails naming the file when it cannot be read (a file past the read limit
  // among them), holds no individual, or needs more memory than there is.
  // With may_map a run that reads the file once maps it instead of copying
  // it; when another program cuts the file short meanwhile, the read is the
  // error "FILE changed while it was read".
  static Result<GedcomReader> Open(std::string_view path, GedcomTexts texts = GedcomTexts::kDisplay,
                                   bool may_map = false);
  // A reader over file contents already in memory; nothing when they hold no
  // individual record.
  static std::optional<GedcomReader> FromContents(std::string bytes,
                                                  GedcomTexts texts = GedcomTexts::kDisplay) {
    return FromBytes(FileBytes(std::move(bytes)), texts, nullptr);
  }

  std::uint32_t IndividualCount() const { return static_cast<std::uint32_t>(people_.size() - 1); }

  std::uint32_t PersonLimit() const override { return static_cast<std::uint32_t>(people_.size()); }
  std::uint32_t CompleteCount() const override { return IndividualCount(); }
  PersonId CompletePerson(std::uint32_t index) const override { return index + 1; }
  NumberRule number_rule() const override { return NumberRule::kWide; }
  std::uint32_t PersonNumber(PersonId person) const override;
  PersonId FindPerson(std::uint32_t number) const override;
  WalkFacts ReadFacts(PersonId person) const override;
  std::uint32_t SurnameKeyLimit() const override {
    return static_cast<std::uint32_t>(surname_records_.size() / (kGedcomSurnameWidth + 1) + 1);
  }
  std::string_view SurnameText(std::uint32_t surname_key) const override;
  // Every surname kept is not empty: key 0 is none.
  bool HasSurname(std::uint32_t surname_key) const override {
    return surname_key != 0 && surname_key < SurnameKeyLimit();
  }
  void AppendBirthPlace(PersonId person, int first_level, std::string& out) const override;
  // A place is read from the file's text when it is asked for: its number
  // is where its value stands.
  std::uint32_t BirthPlaceRef(PersonId person) const override;
  void AppendPlaceOfRef(std::uint32_t ref, std::string& out) const override;
  // Whether the mapped file was cut short since it was opened: the places
  // read since are not the file's.
  bool Changed() const override { return file_.Changed(); }
  // Empty when the reader keeps no display texts.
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
  // A link with this bit is the code of a numbered xref (its run of letters
  // in the next 3 bits, its number in the rest), found in code_arrays_.
  static constexpr std::uint32_t kCodeBit = 0x80000000u;

  struct Person {
    std::uint32_t place = 0;  // 1 + the offset in the text of the PLAC value; 0 is none
    std::uint32_t surname_key = 0;
    std::uint32_t parents = 0;   // a family id
    std::uint32_t families = 0;  // position in family_lists_
    std::int16_t birth_year = 0;
    Sex sex = Sex::kUnknown;
    // Whether the place's last part holds a printable byte other than a
    // blank, so that its levels 2-4 hold text whatever the character set.
    bool place_shows = false;
  };
  struct Family {
    std::uint32_t husband = 0;
    std::uint32_t wife = 0;
    std::uint32_t children = 0;  // position in child_lists_
  };
  friend class GedcomParser;

  // Sets *changed when the file was cut short while it was read.
  static std::optional<GedcomReader> FromBytes(FileBytes bytes, GedcomTexts texts, bool* changed);
  std::string_view Text() const { return text_.In(file_.view()); }
  // Lets the mapped pages of the text between two offsets go (they are
  // mapped again when read).
  void LetTextGo(std::size_t begin, std::size_t end) const {
    if (!text_.converted) file_.LetPagesGo(text_.start + begin, text_.start + end);
  }
  // The id a link (a family when family) stands for: itself, or 0 when it is
  // the code of an xref of no record of its kind.
  std::uint32_t Found(std::uint32_t link, bool family) const;
  std::string_view ValueAt(const std::vector<std::uint32_t>& offsets, PersonId person) const;
  // The PLAC value at 1 + offset in the text, empty for 0.
  std::string_view PlaceValue(std::uint32_t place) const;
  void AppendPlace(std::uint32_t place, int first_level, std::string& out) const;

  // The file, whose text holds the places and the display texts.
  FileBytes file_;
  // How far the places, read front to back, have let the text go.
  mutable std::size_t places_let_go_ = 0;
  GedcomText text_;
  std::vector<Person> people_{1};
  std::vector<Family> families_{1};
  // Lists of ids, each ended by kNone; position 0 is an empty list.
  std::vector<std::uint32_t> family_lists_{kNone};
  std::vector<std::uint32_t> child_lists_{kNone};
  // The links are ids, or codes when every xref of the file is numbered.
  std::vector<std::vector<std::uint32_t>> code_arrays_;
  // The surnames in records of a length byte and kGedcomSurnameWidth bytes,
  // key k (from 1) in the k-th.
  std::string surname_records_;
  // Where each individual's NAME and birth DATE values stand in text_, for
  // display; kNone when absent.
  std::vector<std::uint32_t> name_offsets_;
  std::vector<std::uint32_t> date_offsets_;
  // Where each shown birth date came from, beside date_offsets_.
  enum class DateKind : std::uint8_t { kBirth, kChristening, kBaptism };
  std::vector<DateKind> date_kinds_;
  // The numbers by id, and (number, id) sorted, when the numbers are the
  // xrefs' and not the ids.
  std::vector<std::uint32_t> numbers_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ids_by_number_;
};

// For tests: called as the reader leaves the first individual record of a
// file, so that a test can change the file in mid-read.
void SetGedcomReadPause(std::function<void()> pause);

// For tests: a text is read in this many parts at once whatever its size
// (0: as its size and the machine's cores say; a large text is read in
// parts on threads of their own, a small one in one piece).
void SetGedcomReadParts(std::size_t parts);

// The number of "0 @...@ INDI" lines of a GEDCOM file, read in pieces so that
// the file is never held whole; nothing when it cannot be read, is larger
// than the read limit (no reader takes it: it is not read at all) or does
// not begin as a GEDCOM file does.
std::optional<std::uint32_t> CountGedcomIndividuals(std::string_view path);
// The same of a file open for reading (read from where it stands, left open).
// keep_going is asked after each mebibyte read; when it says no, the count
// stops there and is nothing.
std::optional<std::uint32_t> CountGedcomIndividualsIn(int fd,
                                                      const std::function<bool()>& keep_going = {});

}  // namespace kinfold
