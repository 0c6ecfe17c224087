// Any bytes as the three PAF files and a start Rin: the person lookup and all
// three walks end, stay within their bounds and assemble lines.
//
// Input: start Rin (2 bytes, little-endian), the length of INDIV2.DAT and of
// NAME2.DAT (2 bytes each), then the files' bytes; MARR2.DAT is the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "family/person_lookup.h"
#include "generate/generation.h"
#include "walk_checks.h"

namespace {

std::uint16_t Le16(const uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::string Take(const uint8_t*& data, size_t& size, size_t want) {
  const size_t n = std::min(want, size);
  std::string bytes(reinterpret_cast<const char*>(data), n);
  data += n;
  size -= n;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kinfold;
  using fuzzing::CheckLines;
  if (size < 6) return 0;
  const Rin start = Le16(data);
  const size_t indiv_length = Le16(data + 2);
  const size_t name_length = Le16(data + 4);
  data += 6;
  size -= 6;
  std::string indiv = Take(data, size, indiv_length);
  std::string names = Take(data, size, name_length);
  std::string marriages = Take(data, size, size);
  const PafReader reader = PafReader::FromContents(indiv, names, marriages);

  const PersonFields fields = LookUpPerson(&reader, std::to_string(start));
  if (fields.surname.size() > kNameTextLength) std::abort();

  SurnameTable complete;
  WalkComplete(reader, complete, {});
  if (complete.RowCount() > reader.IndividualCount()) std::abort();
  CheckLines(complete, true);

  SurnameTable ancestors;
  PersonQueue up;
  WalkAncestors(reader, start, ancestors, up, {});
  // Each Rin is queued once and the start counts as queued.
  if (up.Length() > 65535 || ancestors.RowCount() != up.Length() + 1u) std::abort();
  CheckLines(ancestors, false);

  SurnameTable descendants;
  PersonQueue down;
  WalkDescendants(reader, start, descendants, down, {});
  // Each visited individual, plus at most one spouse per marriage and side.
  if (down.Length() > 65535 || descendants.RowCount() > down.Length() + 1u + 2u * 65536u) {
    std::abort();
  }
  CheckLines(descendants, false);
  return 0;
}
