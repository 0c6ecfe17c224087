#include "document/tafel_file.h"

#include <cstdio>

#include "host/files.h"
#include "host/lines.h"

namespace kinfold {

void LoadTafelText(TafelDocument& doc, std::string_view text, LinesWithoutSlot* without_slot) {
  PlaceCounters counters;
  // Data lines are gathered and added in one batch: the same order as adding
  // them one at a time, without the quadratic cost of inserting each.
  std::vector<std::string> data_lines;
  for (std::string_view line : SplitLines(text)) {
    if (auto data = PlaceHeaderLine(doc, std::string(line), counters)) {
      data_lines.push_back(std::move(*data));
    }
  }
  doc.AddLines(std::move(data_lines));
  UpdateCountLine(doc);
  if (without_slot) *without_slot = std::move(counters.without_slot);
}

Status LoadTafelFile(TafelDocument& doc, std::string_view path, LinesWithoutSlot* without_slot) {
  Result<std::string> text = ReadFile(path);
  if (!text) return text.error();
  LoadTafelText(doc, *text, without_slot);
  return {};
}

std::string DateLine(const CalendarDate& date) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = (date.month >= 1 && date.month <= 12) ? date.month : 1;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "W %02d %s %04d", date.day % 100, kMonths[month - 1],
                date.year % 10000);
  return buffer;
}

namespace {

// Header slots longer than their bare code, the data lines cut to line_limit,
// and the date line.
std::string FormatLines(const TafelDocument& doc, const CalendarDate& date,
                        std::size_t line_limit) {
  std::string out;
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) {
    const std::string& slot = doc.Header(i);
    if (slot.size() > 2) out.append(slot).append("\r\n");
  }
  for (const std::string& line : doc.Lines()) out.append(line, 0, line_limit).append("\r\n");
  out.append(DateLine(date)).append("\r\n");
  return out;
}

}  // namespace

std::string FormatTafelFile(const TafelDocument& doc, const CalendarDate& date) {
  return FormatLines(doc, date, TafelDocument::kFileLineLength);
}

std::string FormatPrintout(const TafelDocument& doc, const CalendarDate& date) {
  return FormatLines(doc, date, std::string::npos) + "\f\f";
}

Status SaveTafelFile(const TafelDocument& doc, std::string_view path) {
  return ReplaceFile(path, FormatTafelFile(doc, Today()));
}

}  // namespace kinfold
