// Any bytes as a Tiny Tafel file: reading never fails, every data line keeps
// the data line shape, and what Save writes reads back to the same bytes,
// every header line of it finding its slot.
#include <algorithm>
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
  LinesWithoutSlot without_slot;
  LoadTafelText(doc, std::string(text), &without_slot);
  if (without_slot.first.size() != std::min(without_slot.count, LinesWithoutSlot::kShown)) {
    std::abort();
  }
  for (std::string_view line : doc.Lines()) {
    if (line.size() < 5 || line[4] != ' ') std::abort();
  }
  const CalendarDate date{1994, 3, 5};
  std::string saved = FormatTafelFile(doc, date);
  TafelDocument back;
  LinesWithoutSlot back_without_slot;
  LoadTafelText(back, saved, &back_without_slot);
  if (FormatTafelFile(back, date) != saved || back_without_slot.count != 0) std::abort();
  return 0;
}
