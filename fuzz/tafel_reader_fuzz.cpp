// Any bytes as a Tiny Tafel file: reading never fails, every data line keeps
// the data line shape, and what Save writes reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/tafel_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kinfold;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TafelDocument doc;
  LoadTafelText(doc, std::string(text));
  for (std::string_view line : doc.Lines()) {
    if (line.size() < 5 || line[4] != ' ') std::abort();
  }
  const CalendarDate date{1994, 3, 5};
  std::string saved = FormatTafelFile(doc, date);
  TafelDocument back;
  LoadTafelText(back, saved);
  if (FormatTafelFile(back, date) != saved) std::abort();
  return 0;
}
