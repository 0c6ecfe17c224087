#include "gedcom/gedcom_place.h"

#include <vector>

#include "gedcom/gedcom_text.h"

namespace kinfold {

PlaceLevels SplitPlace(std::string_view value) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = value.find(',', start);
    parts.push_back(TrimBlanks(value.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  PlaceLevels levels;
  const std::size_t n = parts.size();
  for (std::size_t k = 0; k < 3 && k < n; ++k) levels[3 - k] = std::string(parts[n - 1 - k]);
  for (std::size_t k = 0; k + 3 < n; ++k) {
    if (parts[k].empty()) continue;
    if (!levels[0].empty()) levels[0] += ", ";
    levels[0] += parts[k];
  }
  return levels;
}

void AppendPlaceLevels(const PlaceLevels& levels, int first_level, std::string& out) {
  const std::size_t start = out.size();
  for (int level = first_level; level <= 4; ++level) {
    const std::string& text = levels[static_cast<std::size_t>(level - 1)];
    if (text.empty()) continue;
    if (out.size() != start) out += ", ";
    out += text;
  }
}

}  // namespace kinfold
