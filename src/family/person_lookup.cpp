#include "family/person_lookup.h"

#include <limits>

#include "host/lines.h"

namespace kinfold {
namespace {

constexpr std::uint32_t kRecordNumberLimit = 65536;

std::string_view TrimLeft(std::string_view text) { return TrimLeadingBlanks(text); }

std::string_view TrimRight(std::string_view text) { return TrimTrailingBlanks(text); }

// Takes the next word of the given names: the text before the first space,
// trailing spaces removed; rest becomes the text after it, leading spaces
// removed.
std::string_view NextWord(std::string_view& rest) {
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) {
    std::string_view word = rest;
    rest = {};
    return word;
  }
  std::string_view word = TrimRight(rest.substr(0, space));
  rest = TrimLeft(rest.substr(space + 1));
  return word;
}

// The digits a text begins with after leading blanks, as a 64-bit number that
// saturates past 32 bits.
std::uint64_t WideValue(std::string_view text) {
  return LeadingDigitsValue(TrimLeft(text), std::numeric_limits<std::uint32_t>::max());
}

std::string RelativeLineOf(const FamilyDatabase& db, PersonId person) {
  if (person == 0) return {};
  return RelativeLine(db.GivenNames(person), db.SurnameText(db.ReadFacts(person).surname_key),
                      db.PersonNumber(person));
}

}  // namespace

std::uint32_t RecordNumberValue(std::string_view text) {
  // Saturate: any value past the limit is treated alike.
  return static_cast<std::uint32_t>(LeadingDigitsValue(TrimLeft(text), kRecordNumberLimit));
}

std::uint16_t RinFromRecordText(std::string_view text) {
  const std::uint32_t value = RecordNumberValue(text);
  if (value > kRecordNumberLimit) return 1;
  return static_cast<std::uint16_t>(value % kRecordNumberLimit);
}

std::uint32_t NumberFromRecordText(std::string_view text, NumberRule rule) {
  if (rule == NumberRule::kRin) return RinFromRecordText(text);
  const std::uint64_t value = WideValue(text);
  return value > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(value);
}

std::string RelativeLine(std::string_view given_names, std::string_view surname,
                         std::uint32_t number) {
  std::string line(given_names);
  line += ' ';
  line += surname;
  line += '-';
  line += std::to_string(number);
  return line;
}

std::string NoPersonMessage(std::string_view number) {
  return "No person has record number " + std::string(number) + ".";
}

PersonFields LookUpPerson(const FamilyDatabase* database, std::string_view text) {
  PersonFields fields;
  fields.record_text = std::string(text);
  if (database == nullptr) return fields;
  const NumberRule rule = database->number_rule();
  if (rule == NumberRule::kRin && RecordNumberValue(text) > kRecordNumberLimit) {
    fields.record_text = "1";
  }
  const std::uint32_t number = NumberFromRecordText(text, rule);
  const PersonId person = number == 0 ? 0 : database->FindPerson(number);
  if (person == 0) {
    // The number as typed, without its leading zeros: a number too wide for
    // the database reads as 0 but is named as the user wrote it.
    std::string_view digits = TrimLeft(text);
    std::size_t n = 0;
    while (n < digits.size() && digits[n] >= '0' && digits[n] <= '9') ++n;
    digits = digits.substr(0, n);
    if (!digits.empty()) {
      while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
      fields.message = NoPersonMessage(digits);
    }
    return fields;
  }
  const FamilyDatabase& db = *database;
  const WalkFacts facts = db.ReadFacts(person);

  const PersonId father = db.Husband(facts.parents);
  const PersonId mother = db.Wife(facts.parents);
  fields.father = RelativeLineOf(db, father);
  fields.mother = RelativeLineOf(db, mother);
  fields.father_number = father == 0 ? 0 : db.PersonNumber(father);
  fields.mother_number = mother == 0 ? 0 : db.PersonNumber(mother);

  // At most three own families are shown; a family without the spouse still
  // takes its line. Unknown sex reads as a woman's: the husband is shown.
  const Sex list_sex = facts.sex == Sex::kMale ? Sex::kMale : Sex::kFemale;
  ListPosition p = facts.first_family;
  for (std::size_t n = 0; p != 0 && n < fields.spouses.size(); ++n) {
    const FamilyId family = db.FamilyAt(p);
    const PersonId spouse = list_sex == Sex::kMale ? db.Wife(family) : db.Husband(family);
    fields.spouses[n] = RelativeLineOf(db, spouse);
    fields.spouse_numbers[n] = spouse == 0 ? 0 : db.PersonNumber(spouse);
    p = db.NextFamily(p, list_sex);
  }

  fields.surname = std::string(db.SurnameText(facts.surname_key));
  const std::string given = db.GivenNames(person);
  std::string_view rest = given;
  fields.first_name = std::string(NextWord(rest));
  fields.middle1_name = std::string(NextWord(rest));
  if (!rest.empty()) {
    const std::string_view third = NextWord(rest);
    fields.middle2_name = std::string(third) + " " + std::string(rest);
  }
  fields.birth_date = db.BirthDateText(person);
  db.AppendBirthPlace(person, 1, fields.birth_place);
  return fields;
}

}  // namespace kinfold
