#include "document/header_file.h"

#include "host/files.h"
#include "host/lines.h"

namespace kinfold {

Status SaveHeaderFile(const TafelDocument& doc, std::string_view path) {
  std::string out;
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) out.append(doc.Header(i)).append("\r\n");
  return ReplaceFile(path, out);
}

void LoadHeaderText(TafelDocument& doc, std::string_view text) {
  // Lines go to the slots by position, their codes not compared: a file that
  // lists the slots in another order fills them in that order.
  std::vector<std::string_view> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size() && i < TafelDocument::kSlotCount; ++i) {
    doc.SetHeader(static_cast<int>(i), std::string(lines[i]));
  }
  UpdateCountLine(doc);
}

Status LoadHeaderFile(TafelDocument& doc, std::string_view path) {
  Result<std::string> text = ReadFile(path);
  if (!text) return text.error();
  LoadHeaderText(doc, *text);
  return {};
}

}  // namespace kinfold
