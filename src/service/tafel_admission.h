#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "service/tafel_store.h"

namespace kinfold {

inline constexpr std::size_t kMaxTafelBytes = 64 * 1024;
inline constexpr int kMaxTafelDataLines = 1000;

// A reason for refusing a tafel, or a warning about one that is stored.
struct AdmissionFinding {
  std::size_t line = 0;  // from 1; 0 for the file as a whole
  std::string rule;      // a rule of the checker, or "size", "lines"
  std::string message;
};

struct Admission {
  std::vector<AdmissionFinding> reasons;   // empty when the tafel may be stored
  std::vector<AdmissionFinding> warnings;  // what the checker finds beyond them
  NewTafel tafel;                          // filled when it may be stored
  bool accepted() const { return reasons.empty(); }
};

// Decides whether the bytes may be stored as a tafel: at most 64 KiB and
// 1,000 data lines, an N line, a data line at least, no control bytes, and
// every data line's code a letter and three digits that is the Soundex of
// its surname, with years of four digits, the first not later than the
// last. The checker's other findings are warnings. Lists of reasons and
// warnings stop at 200 each.
Admission AdmitTafel(std::string_view bytes, bool hidden);

// The same for a library its operator loads (tafeld import): a code that is
// not the Soundex of its surname is a warning there, so that an old
// library's tafels are stored as they stand and match as `tafel match`
// matches them.
Admission AdmitLibraryTafel(std::string_view bytes);

// The text of a tafel's first N line after "N ", as UTF-8.
std::string TafelName(std::string_view bytes);

// The data lines of a tafel as the store keeps them.
std::vector<StoredLine> StoredLines(std::string_view bytes);

}  // namespace kinfold
