/*
 * Loads the record files of a data set whole into memory and decodes single records from them on
 * demand, by record number. Records refer to each other through 16-bit numbers in which 0 means no
 * link, so families and children are walked by following one link after another until 0 comes
 * back. Opening reports files that cannot be read; after that a number past the end of a file
 * gives a default record or empty text instead of an error.
 */
#include "paf/paf_reader.h"

#include <cstring>
#include <utility>

#include "host/files.h"

namespace kinfold {
namespace {

// Low byte first: the bytes 0x34 0x12 give 0x1234. Reading byte by byte lets fields stand at odd
// offsets, such as 15 or 23.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The record at number n of a file of fixed-length records, or nullptr when it
// does not lie wholly inside the file.
const std::uint8_t* RecordAt(const std::string& file, std::uint64_t n, std::size_t length) {
  // Callers pass at most 32 bits for n, so the 64-bit product cannot wrap. With 10-byte records in
  // a 35-byte file, record 3 would end at 40 and is refused, though half of it is there.
  const std::uint64_t offset = n * length;
  if (offset + length > file.size()) return nullptr;
  return reinterpret_cast<const std::uint8_t*>(file.data()) + offset;
}

// Links and record numbers are 16-bit, so no record past number 65535 of a
// record file can ever be read: only that much of an oversized (or endless)
// file is loaded.
Result<std::string> ReadLinkedFile(const std::string& path, std::size_t record_length) {
  // 65536 records, not 65535, because record n starts at n * length and number 0 takes up room
  // too.
  return ReadFileStart(path, 65536 * record_length);
}

}  // namespace

// Needs at least 80 readable bytes, the last link being bytes 78-79. The date is copied undecoded
// because its bytes run high to low, unlike the links.
IndividualRecord ParseIndividualRecord(const std::uint8_t* bytes) {
  IndividualRecord r;
  r.surname = Le16(bytes + 0);
  for (int i = 0; i < 3; ++i) r.given_names[i] = Le16(bytes + 2 + 2 * i);
  r.further_name = Le16(bytes + 8);
  r.sex = bytes[10];
  std::memcpy(r.birth_date.data(), bytes + 11, 4);
  for (int i = 0; i < 4; ++i) r.birth_place[i] = Le16(bytes + 15 + 2 * i);
  r.next_sibling = Le16(bytes + 74);
  r.first_marriage = Le16(bytes + 76);
  r.parents_marriage = Le16(bytes + 78);
  return r;
}

// Needs at least 27 readable bytes. Husband and wife each have a link to a next marriage, so one
// record can stand in two chains.
MarriageRecord ParseMarriageRecord(const std::uint8_t* bytes) {
  MarriageRecord m;
  m.husband = Le16(bytes + 0);
  m.wife = Le16(bytes + 2);
  m.first_child = Le16(bytes + 4);
  m.husband_next = Le16(bytes + 23);
  m.wife_next = Le16(bytes + 25);
  return m;
}

Result<PafReader> PafReader::Open(std::string_view data_set, PafFiles files) {
  PafReader reader;
  Result<std::string> individuals =
      ReadLinkedFile(JoinPath(data_set, kIndividualFileName), kIndividualRecordLength);
  if (!individuals) return individuals.error();
  Result<std::string> names = ReadLinkedFile(JoinPath(data_set, kNameFileName), kNameRecordLength);
  if (!names) return names.error();
  reader.individuals_ = std::move(individuals).value();
  reader.names_ = std::move(names).value();
  // Without kAll the marriage file is not opened, and ReadMarriage then finds no record for any
  // link.
  if (files == PafFiles::kAll) {
    Result<std::string> marriages =
        ReadLinkedFile(JoinPath(data_set, kMarriageFileName), kMarriageRecordLength);
    if (!marriages) return marriages.error();
    reader.marriages_ = std::move(marriages).value();
  }
  return reader;
}

PafReader PafReader::FromContents(std::string individuals, std::string names,
                                  std::string marriages) {
  PafReader reader;
  reader.individuals_ = std::move(individuals);
  reader.names_ = std::move(names);
  reader.marriages_ = std::move(marriages);
  return reader;
}

IndividualRecord PafReader::ReadIndividualSlot(std::uint32_t slot) const {
  const std::uint8_t* bytes = RecordAt(individuals_, slot, kIndividualRecordLength);
  return bytes ? ParseIndividualRecord(bytes) : IndividualRecord{};
}

MarriageRecord PafReader::ReadMarriage(MarriageLink link) const {
  // Number 0 has a place in the file, but as a link it means none, so it must not be looked up.
  if (link == 0) return {};
  const std::uint8_t* bytes = RecordAt(marriages_, link, kMarriageRecordLength);
  return bytes ? ParseMarriageRecord(bytes) : MarriageRecord{};
}

// The view points into names_ and must not be used once the reader is closed or destroyed.
std::string_view PafReader::ReadNameText(NameLink link) const {
  if (link == 0) return {};
  const std::uint8_t* bytes = RecordAt(names_, link, kNameRecordLength);
  if (!bytes) return {};
  // The text field is bytes 2-18 of the record.
  const char* field = reinterpret_cast<const char*>(bytes + 2);
  // A text that fills the field has no terminating zero, so the search stops at the field's end
  // and does not run into the next record.
  const void* nul = std::memchr(field, 0, kNameTextLength);
  const std::size_t length =
      nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : kNameTextLength;
  return std::string_view(field, length);
}

std::string PafReader::PlaceText(const IndividualRecord& record, int first_level) const {
  std::string text;
  AppendPlaceText(record, first_level, text);
  return text;
}

// Levels count from 1, and first_level must not be lower; above 4 nothing is appended. With levels
// 2 and 4 set and 3 empty, starting at 2 gives "Salem, Utah".
void PafReader::AppendPlaceText(const IndividualRecord& record, int first_level,
                                std::string& out) const {
  const std::size_t start = out.size();
  for (int level = first_level; level <= 4; ++level) {
    const NameLink link = record.birth_place[level - 1];
    if (link == 0) continue;
    // Compared with start, not with empty, so text the caller already had in out gets no comma
    // after it.
    if (out.size() != start) out += ", ";
    out += ReadNameText(link);
  }
}

LoadedPerson PafReader::LoadPerson(Rin rin, int first_level) const {
  LoadedPerson person;
  person.record = ReadIndividual(rin);
  const IndividualRecord& r = person.record;
  person.summary.surname = std::string(ReadNameText(r.surname));
  for (NameLink link : r.given_names) {
    if (link == 0) continue;
    if (!person.summary.given_names.empty()) person.summary.given_names += ' ';
    person.summary.given_names += ReadNameText(link);
  }
  person.summary.birth_date = r.birth_date;
  person.summary.birth_place = PlaceText(r, first_level);
  return person;
}

// Returns the number itself when its record holds at least one nonzero byte; a blank record counts
// as nobody.
PersonId PafReader::FindPerson(std::uint32_t number) const {
  if (number == 0 || number >= kLinkLimit) return 0;
  const std::uint8_t* bytes = RecordAt(individuals_, number, kIndividualRecordLength);
  if (bytes == nullptr) return 0;
  for (std::size_t i = 0; i < kIndividualRecordLength; ++i) {
    if (bytes[i] != 0) return number;
  }
  return 0;
}

std::uint32_t PafReader::PersonLimit() const { return std::max(kLinkLimit, IndividualCount()); }

// The surname key is the link to the name record, not its text; SurnameText turns it back into
// text.
WalkFacts PafReader::ReadFacts(PersonId person) const {
  const IndividualRecord r = ReadIndividualSlot(person);
  WalkFacts facts;
  facts.surname_key = r.surname;
  facts.birth_year = DecodeBirthYear(r.birth_date);
  facts.sex = r.sex == 'M' ? Sex::kMale : r.sex == 'F' ? Sex::kFemale : Sex::kUnknown;
  facts.parents = r.parents_marriage;
  facts.first_family = r.first_marriage;
  return facts;
}

// The limit is tested before the cast, which would cut a wider key to 16 bits: 65541 would become
// 5 and give another name.
std::string_view PafReader::SurnameText(std::uint32_t surname_key) const {
  return surname_key < kLinkLimit ? ReadNameText(static_cast<NameLink>(surname_key))
                                  : std::string_view();
}

void PafReader::AppendBirthPlace(PersonId person, int first_level, std::string& out) const {
  AppendPlaceText(ReadIndividualSlot(person), first_level, out);
}

std::string PafReader::GivenNames(PersonId person) const {
  const IndividualRecord r = ReadIndividualSlot(person);
  std::string names;
  for (NameLink link : r.given_names) {
    if (link == 0) continue;
    if (!names.empty()) names += ' ';
    names += ReadNameText(link);
  }
  return names;
}

std::string PafReader::BirthDateText(PersonId person) const {
  return FormatPafDate(ReadIndividualSlot(person).birth_date);
}

// A position here is a marriage number, beginning with first_family from ReadFacts. The sex picks
// which spouse's chain to follow; when it is unknown the walk ends after the first family.
ListPosition PafReader::NextFamily(ListPosition position, Sex sex) const {
  if (position >= kLinkLimit) return 0;
  const MarriageRecord m = ReadMarriage(static_cast<MarriageLink>(position));
  switch (sex) {
    case Sex::kMale:
      return m.husband_next;
    case Sex::kFemale:
      return m.wife_next;
    case Sex::kUnknown:
      break;
  }
  return 0;
}

PersonId PafReader::Husband(FamilyId family) const {
  return family < kLinkLimit ? ReadMarriage(static_cast<MarriageLink>(family)).husband : 0;
}

PersonId PafReader::Wife(FamilyId family) const {
  return family < kLinkLimit ? ReadMarriage(static_cast<MarriageLink>(family)).wife : 0;
}

ListPosition PafReader::FirstChild(FamilyId family) const {
  return family < kLinkLimit ? ReadMarriage(static_cast<MarriageLink>(family)).first_child : 0;
}

// A child's position is its own person number, as FirstChild gives it. The sibling link lies in
// the individual's record, so a person stands in one list of children only.
ListPosition PafReader::NextChild(ListPosition position) const {
  return ReadIndividualSlot(position).next_sibling;
}

// Later lookups find empty files and give default records and empty texts.
void PafReader::Close() {
  individuals_ = {};
  names_ = {};
  marriages_ = {};
}

}  // namespace kinfold
