#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kinfold {

// Two data lines say the same thing, the same lineage, when their codes
// (upper-cased), their surname keys (the surname upper-cased, letters A-Z and
// bytes 128-255 only, as matching compares surnames) and the texts after
// their surnames (the places) are equal: only their years may differ.

// The key equal for lines of the same lineage; nothing for a line that is no
// data line (shorter than 15 characters, or no blank in column 5).
std::optional<std::string> LineageKey(std::string_view line);

// The line `kept` with years that cover both lines: the earlier of the first
// years, the later of the last ones (years that are not known, blank or 0000,
// are left out). Everything else of `kept` stays, its interest marks among
// it.
std::string MergeLineage(std::string_view kept, std::string_view other);

}  // namespace kinfold
