/*
 * Turns the text of a record number box into the texts of a person's fields. The text is reduced
 * to a Rin, the reader loads that individual, and the links in its record lead on to the parents'
 * marriage and a bounded stretch of the person's own marriages. Each relative found there is
 * loaded in turn for one line of text. The reader belongs to the caller and stays unchanged;
 * without one, only the record number text is filled in.
 */
#include "paf/person_lookup.h"

#include <utility>

#include "host/files.h"

namespace kinfold {
namespace {

// One more than the largest Rin. The tests below use "greater than", so 65536 itself is not yet
// too large.
constexpr std::uint32_t kRecordNumberLimit = 65536;

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Takes the next word of the given names: the text before the first space,
// trailing spaces removed; rest becomes the text after it, leading spaces
// removed.
std::string_view NextWord(std::string_view& rest) {
  const std::size_t space = rest.find(' ');
  // With no space left the whole rest is the word, and rest is emptied so that a further call
  // yields an empty word.
  if (space == std::string_view::npos) {
    std::string_view word = rest;
    rest = {};
    return word;
  }
  std::string_view word = TrimRight(rest.substr(0, space));
  rest = TrimLeft(rest.substr(space + 1));
  return word;
}

std::string RelativeLineOf(const PafReader& reader, Rin rin) {
  // Without this test a missing relative would be shown as " -0" instead of a blank field.
  if (rin == 0) return {};
  return RelativeLine(reader.LoadPerson(rin, 1).summary, rin);
}

}  // namespace

std::uint32_t RecordNumberValue(std::string_view text) {
  text = TrimLeft(text);
  std::uint32_t value = 0;
  // The last step taken is at most 65536 * 10 + 9 = 655369, so value cannot overflow 32 bits
  // however many digits follow.
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Saturate: any value past the limit is treated alike.
    if (value <= kRecordNumberLimit) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

Rin RinFromRecordText(std::string_view text) {
  const std::uint32_t value = RecordNumberValue(text);
  // 65537 gives 1, while 65536 passes this test and wraps to 0 below, which names nobody.
  if (value > kRecordNumberLimit) return 1;
  return static_cast<Rin>(value % kRecordNumberLimit);
}

std::string RelativeLine(const PersonSummary& relative, Rin rin) {
  return relative.given_names + " " + relative.surname + "-" + std::to_string(rin);
}

Result<std::optional<PafReader>> OpenPersonReader(std::string_view data_set) {
  if (!FileExists(JoinPath(data_set, kIndividualFileName))) return std::optional<PafReader>();
  Result<PafReader> reader = PafReader::Open(data_set, PafFiles::kAll);
  if (!reader) return reader.error();
  return std::optional<PafReader>(std::move(reader).value());
}

PersonFields LookUpPerson(const PafReader* reader, std::string_view text) {
  PersonFields fields;
  fields.record_text = std::string(text);
  // The same condition makes RinFromRecordText answer 1, so the box and the person shown agree.
  if (RecordNumberValue(text) > kRecordNumberLimit) fields.record_text = "1";
  const Rin rin = RinFromRecordText(text);
  if (rin == 0 || reader == nullptr) return fields;

  const LoadedPerson person = reader->LoadPerson(rin, 1);
  const IndividualRecord& record = person.record;

  Rin father = 0;
  Rin mother = 0;
  if (record.parents_marriage != 0) {
    const MarriageRecord parents = reader->ReadMarriage(record.parents_marriage);
    father = parents.husband;
    mother = parents.wife;
  }
  fields.father = RelativeLineOf(*reader, father);
  fields.mother = RelativeLineOf(*reader, mother);

  // At most three marriages of the chain are shown; a marriage without the
  // spouse still takes its line. Unknown sex follows the wife's chain.
  MarriageLink m = record.first_marriage;
  // The bound on n also ends a chain whose links lead back to an earlier marriage.
  for (std::size_t n = 0; m != 0 && n < fields.spouses.size(); ++n) {
    const MarriageRecord marriage = reader->ReadMarriage(m);
    Rin spouse;
    if (record.sex == 'M') {
      spouse = marriage.wife;
      m = marriage.husband_next;
    } else {
      spouse = marriage.husband;
      m = marriage.wife_next;
    }
    fields.spouses[n] = RelativeLineOf(*reader, spouse);
  }

  fields.surname = person.summary.surname;
  std::string_view rest = person.summary.given_names;
  fields.first_name = std::string(NextWord(rest));
  fields.middle1_name = std::string(NextWord(rest));
  if (!rest.empty()) {
    const std::string_view third = NextWord(rest);
    fields.middle2_name = std::string(third) + " " + std::string(rest);
  }
  fields.birth_date = FormatPafDate(person.summary.birth_date);
  fields.birth_place = person.summary.birth_place;
  return fields;
}

}  // namespace kinfold
