#include "document/tafel_document.h"

namespace kinfold {
TafelDocument::TafelDocument() { ClearTafel(*this); }

std::string TafelDocument::SlotCode(int slot) {
  return std::string(1, kSlotCodes[static_cast<std::size_t>(slot)]) + ' ';
}

void ClearTafel(TafelDocument& doc) {
  doc.SetFileName("");
  doc.RemoveAllLines();
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) doc.SetHeader(i, TafelDocument::SlotCode(i));
  doc.SetHeader(TafelDocument::kCountSlot, "Z 0 " + std::string(TafelDocument::kDefaultCountText));
}

std::string CountLine(std::string_view count_line, std::size_t count) {
  std::string_view trailing;
  if (count_line.size() > 2) {
    std::size_t blank = count_line.find(' ', 2);
    if (blank != std::string_view::npos) trailing = count_line.substr(blank + 1);
  }
  return "Z " + std::to_string(count) + " " + std::string(trailing);
}

void UpdateCountLine(TafelDocument& doc) {
  doc.SetHeader(TafelDocument::kCountSlot,
                CountLine(doc.Header(TafelDocument::kCountSlot), doc.LineCount()));
}

bool PlaceHeaderLine(TafelDocument& doc, std::string_view line, PlaceCounters& counters) {
  auto place = [&](int slot) {
    doc.SetHeader(slot, std::string(line));
    return false;
  };
  // A run of slots of one kind: the counter picks the next one, and a line
  // past the last has no slot.
  auto place_in_run = [&](int& counter, int first_slot, int run_length) {
    if (counter < run_length) place(first_slot + counter++);
    return false;
  };
  if (line.size() >= 2 && line[1] == ' ') {
    switch (line[0]) {
      case 'N':
        return place(0);
      case 'A':
        return place_in_run(counters.address, 1, 5);
      case 'T':
        return place(6);
      case 'S':
        return place_in_run(counters.service, 7, 5);
      case 'B':
        return place(12);
      case 'C':
        return place(13);
      case 'D':
        return place(14);
      case 'F':
        return place(15);
      case 'R':
        return place_in_run(counters.remark, 16, 3);
      case 'Z':
        return place(TafelDocument::kCountSlot);
      case 'W':
        return false;
      default:
        break;
    }
  }
  return line.size() >= 5 && line[4] == ' ';
}

void PlaceTafelLine(TafelDocument& doc, std::string line, PlaceCounters& counters) {
  if (PlaceHeaderLine(doc, line, counters)) doc.AddLine(line);
}

}  // namespace kinfold
