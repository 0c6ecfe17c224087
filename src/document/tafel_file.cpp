#include "document/tafel_file.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>

#include "host/files.h"
#include "host/lines.h"

namespace kinfold {

void LoadTafelText(TafelDocument& doc, std::string text, LinesWithoutSlot* without_slot) {
  // The header lines are placed in a copy and the data lines added in one
  // batch that keeps the text they lie in, so a large file costs little more
  // than its size; the document changes only once nothing can fail.
  TafelDocument staged;
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) staged.SetHeader(i, doc.Header(i));
  PlaceCounters counters;
  std::vector<LineList::Piece> pieces;
  std::vector<std::string> copied;  // text beyond what a piece can point into
  ForEachLine(text, [&](std::string_view line, std::size_t offset) {
    if (!PlaceHeaderLine(staged, line, counters)) return;
    if (offset + line.size() <= UINT32_MAX) {
      pieces.push_back(
          {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(line.size())});
    } else {
      copied.emplace_back(line);
    }
  });
  std::array<std::string, TafelDocument::kSlotCount> slots;
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) slots[i] = staged.Header(i);
  slots[TafelDocument::kCountSlot] =
      CountLine(slots[TafelDocument::kCountSlot], doc.LineCount() + pieces.size() + copied.size());
  if (!copied.empty()) {
    // Only text held in memory reaches this size; a file read is smaller.
    std::vector<std::string> lines;
    lines.reserve(pieces.size() + copied.size());
    for (const LineList::Piece& piece : pieces)
      lines.emplace_back(text, piece.offset, piece.length);
    for (std::string& line : copied) lines.push_back(std::move(line));
    doc.AddLines(std::move(lines));
  } else {
    doc.AddLinePieces(std::move(text), std::move(pieces));
  }
  // A slot the file left as it was is not written, so that reading marks the
  // document modified only where it changed it.
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) {
    if (slots[i] != doc.Header(i)) doc.SetHeader(i, std::move(slots[i]));
  }
  if (without_slot) *without_slot = std::move(counters.without_slot);
}

Status LoadTafelFile(TafelDocument& doc, std::string_view path, LinesWithoutSlot* without_slot) {
  Result<std::string> text = ReadFile(path);
  if (!text) return text.error();
  try {
    LoadTafelText(doc, std::move(text).value(), without_slot);
  } catch (const std::bad_alloc&) {
    return ErrnoError("read", std::string(path), ENOMEM);
  }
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
void WriteLines(const TafelDocument& doc, const CalendarDate& date, std::size_t line_limit,
                ByteSink& out) {
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) {
    const std::string& slot = doc.Header(i);
    if (slot.size() > 2) {
      out.Write(slot);
      out.Write("\r\n");
    }
  }
  for (std::string_view line : doc.Lines()) {
    out.Write(line.substr(0, line_limit));
    out.Write("\r\n");
  }
  out.Write(DateLine(date));
  out.Write("\r\n");
}

}  // namespace

void WriteTafelFile(const TafelDocument& doc, const CalendarDate& date, ByteSink& out) {
  WriteLines(doc, date, TafelDocument::kFileLineLength, out);
}

std::string FormatTafelFile(const TafelDocument& doc, const CalendarDate& date) {
  std::string out;
  StringSink sink(out);
  WriteTafelFile(doc, date, sink);
  return out;
}

std::string FormatPrintout(const TafelDocument& doc, const CalendarDate& date) {
  std::string out;
  StringSink sink(out);
  WriteLines(doc, date, std::string::npos, sink);
  return out + "\f\f";
}

Status SaveTafelFile(const TafelDocument& doc, std::string_view path) {
  const CalendarDate today = Today();
  return ReplaceFile(path, [&](ByteSink& out) { WriteTafelFile(doc, today, out); });
}

}  // namespace kinfold
