/*
 * Tells a GEDCOM file from a PAF directory by the path text alone, without touching the disk.
 */
#include "family/family_database.h"

namespace kinfold {

bool IsGedcomDataSet(std::string_view path) {
  constexpr std::string_view kExtension = ".ged";
  // A bare ".ged" has no name before it and fails.
  if (path.size() <= kExtension.size()) return false;
  const std::string_view end = path.substr(path.size() - kExtension.size());
  for (std::size_t i = 0; i < kExtension.size(); ++i) {
    const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
    if (c != kExtension[i]) return false;
  }
  return true;
}

}  // namespace kinfold
