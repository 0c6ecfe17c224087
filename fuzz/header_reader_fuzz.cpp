// Any bytes as a header file: loading fills at most the 20 slots and keeps the
// data lines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/header_file.h"
#include "host/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kinfold;
  static const std::string path = [] {
    char dir[] = "/tmp/kinfold-header-fuzz-XXXXXX";
    return std::string(mkdtemp(dir)) + "/Tafel.Hdr";
  }();
  if (!ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(data), size))) {
    std::abort();
  }
  TafelDocument doc;
  doc.AddLine("S530 1780 1900 SMITH");
  if (!LoadHeaderFile(doc, path)) std::abort();
  if (doc.LineCount() != 1 || !doc.Header(19).starts_with("Z 1 ")) std::abort();
  return 0;
}
