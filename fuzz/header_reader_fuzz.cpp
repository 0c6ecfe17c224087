// Any bytes as a header file: loading fills at most the 20 slots, keeps the
// data lines, and recounts them into the count line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/header_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kinfold;
  TafelDocument doc;
  doc.AddLine("S530 1780 1900 SMITH");
  LoadHeaderText(doc, std::string_view(reinterpret_cast<const char*>(data), size));
  if (doc.LineCount() != 1 || !doc.Header(19).starts_with("Z 1 ")) std::abort();
  return 0;
}
