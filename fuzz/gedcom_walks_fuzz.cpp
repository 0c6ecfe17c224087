// Any bytes as a GEDCOM file: the reader, the person lookup and all three
// walks end, stay within their bounds and assemble lines. The start is the
// first individual, and the one of number 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "family/person_lookup.h"
#include "gedcom/gedcom_reader.h"
#include "generate/generation.h"
#include "walk_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kinfold;
  using fuzzing::CheckLines;
  std::optional<GedcomReader> reader =
      GedcomReader::FromContents(std::string(reinterpret_cast<const char*>(data), size));
  if (!reader) return 0;
  const std::uint32_t count = reader->IndividualCount();
  if (count == 0 || count > size) std::abort();

  for (const char* text : {"1", "0", "4294967295"}) {
    const PersonFields fields = LookUpPerson(&*reader, text);
    if (fields.surname.size() > kGedcomSurnameWidth) std::abort();
    if (fields.birth_date.size() > kGedcomDateWidth) std::abort();
    if (fields.birth_place.size() > kGedcomPlaceWidth) std::abort();
  }
  const std::uint32_t first_number = reader->PersonNumber(1);
  if (reader->FindPerson(first_number) != 1) std::abort();

  SurnameTable complete;
  WalkComplete(*reader, complete, {});
  if (complete.RowCount() > count) std::abort();
  CheckLines(complete, true);

  for (const PersonId start : {PersonId{1}, reader->FindPerson(1)}) {
    SurnameTable ancestors;
    PersonQueue up;
    WalkAncestors(*reader, start, ancestors, up, {});
    // Each individual is queued once and the start counts as queued.
    if (up.Length() > count || ancestors.RowCount() != up.Length() + 1u) std::abort();
    CheckLines(ancestors, false);

    SurnameTable descendants;
    PersonQueue down;
    WalkDescendants(*reader, start, descendants, down, {});
    // Each visited individual, plus at most one spouse per family listed.
    if (down.Length() > count ||
        descendants.RowCount() > down.Length() + 1u + reader->FamilyPositionLimit()) {
      std::abort();
    }
    CheckLines(descendants, false);
  }
  return 0;
}
