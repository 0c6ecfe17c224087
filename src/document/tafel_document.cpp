#include "document/tafel_document.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace kinfold {
namespace {

// The index before which an added item goes: the first item greater than it.
// Replacements can leave the list out of order, so this scans rather than
// searching by halves.
std::size_t InsertPosition(const std::vector<std::string>& items, const std::string& item) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] > item) return i;
  }
  return items.size();
}

void InsertOne(std::vector<std::string>& items, std::string item) {
  std::size_t pos = InsertPosition(items, item);
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(item));
}

// Eight bytes of a text from offset on, as a number that orders like them.
std::uint64_t OrderKey(const std::string& text, std::size_t offset) {
  std::uint64_t key = 0;
  for (std::size_t i = offset; i < offset + 8; ++i) {
    key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  return key;
}

// Sorts in ascending byte order, equal texts in their original order. Most
// comparisons are settled by the first sixteen bytes held as numbers, which
// matters at the size of a generation run; a text read back in order is
// left as it is.
void SortStably(std::vector<std::string>& texts) {
  if (std::is_sorted(texts.begin(), texts.end())) return;
  struct Key {
    std::uint64_t head;
    std::uint64_t next;
    const std::string* text;
    std::uint32_t index;
  };
  std::vector<Key> keys(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    keys[i] = {OrderKey(texts[i], 0), OrderKey(texts[i], 8), &texts[i],
               static_cast<std::uint32_t>(i)};
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    int order = a.text->compare(*b.text);
    return order != 0 ? order < 0 : a.index < b.index;
  });
  std::vector<std::string> sorted;
  sorted.reserve(texts.size());
  for (const Key& k : keys) sorted.push_back(std::move(texts[k.index]));
  texts = std::move(sorted);
}

// Merges a batch into items so that the result equals adding the batch one
// item at a time. Sorting the batch stably keeps equal items in batch order;
// since every item goes before the first greater one, an added item never
// changes where a later, not smaller item goes, so positions can be found in
// one pass over the running maximum of the existing items.
void InsertMany(std::vector<std::string>& items, std::vector<std::string> batch) {
  if (batch.empty()) return;
  SortStably(batch);
  if (items.empty()) {
    items = std::move(batch);
    return;
  }
  std::vector<std::string> merged;
  merged.reserve(items.size() + batch.size());
  std::size_t b = 0;
  const std::string* running_max = nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (running_max == nullptr || items[i] > *running_max) running_max = &items[i];
    // items[i] is the first item greater than every batch item still smaller
    // than the running maximum reached here.
    while (b < batch.size() && *running_max > batch[b]) merged.push_back(std::move(batch[b++]));
    merged.push_back(std::move(items[i]));
  }
  while (b < batch.size()) merged.push_back(std::move(batch[b++]));
  items = std::move(merged);
}

}  // namespace

TafelDocument::TafelDocument() { ClearTafel(*this); }

std::string TafelDocument::SlotCode(int slot) {
  return std::string(1, kSlotCodes[static_cast<std::size_t>(slot)]) + ' ';
}

void TafelDocument::AddLine(std::string line) {
  InsertOne(lines_, std::move(line));
  modified_ = true;
}

void TafelDocument::AddLines(std::vector<std::string> lines) {
  if (lines.empty()) return;
  InsertMany(lines_, std::move(lines));
  modified_ = true;
}

void TafelDocument::AddLinesNotPresent(std::vector<std::string> lines) {
  auto kept = [](const std::string& line) {
    return std::string_view(line).substr(0, kFileLineLength);
  };
  std::vector<std::string> added;
  {
    std::unordered_set<std::string_view> present;
    present.reserve(lines_.size());
    for (const std::string& line : lines_) present.insert(kept(line));
    added.reserve(lines.size());
    for (std::string& line : lines) {
      if (!present.contains(kept(line))) added.push_back(std::move(line));
    }
  }
  AddLines(std::move(added));
}

void TafelDocument::RemoveLine(std::size_t i) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
  modified_ = true;
}

void TafelDocument::RemoveAllLines() {
  lines_.clear();
  modified_ = true;
}

void TafelDocument::AddNotAdded(std::string entry) { InsertOne(not_added_, std::move(entry)); }

void TafelDocument::AddNotAddedEntries(std::vector<std::string> entries) {
  InsertMany(not_added_, std::move(entries));
}

void TafelDocument::RemoveNotAdded(std::size_t i) {
  not_added_.erase(not_added_.begin() + static_cast<std::ptrdiff_t>(i));
}

void ClearTafel(TafelDocument& doc) {
  doc.SetFileName("");
  doc.RemoveAllLines();
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) doc.SetHeader(i, TafelDocument::SlotCode(i));
  doc.SetHeader(TafelDocument::kCountSlot,
                "Z 0 " + std::string(TafelDocument::kDefaultCountText));
  doc.set_modified(false);
}

void UpdateCountLine(TafelDocument& doc) {
  const std::string& z = doc.Header(TafelDocument::kCountSlot);
  std::string trailing;
  if (z.size() > 2) {
    std::size_t blank = z.find(' ', 2);
    if (blank != std::string::npos) trailing = z.substr(blank + 1);
  }
  std::string recounted = "Z " + std::to_string(doc.LineCount()) + " " + trailing;
  if (recounted != z) doc.SetHeader(TafelDocument::kCountSlot, std::move(recounted));
}

void LinesWithoutSlot::Add(std::string line) {
  if (first.size() < kShown) first.push_back(std::move(line));
  ++count;
}

std::vector<std::string> DescribeLinesWithoutSlot(const LinesWithoutSlot& lines) {
  if (lines.count == 0) return {};
  std::vector<std::string> out;
  out.push_back(lines.count == 1
                    ? std::string("1 header line had no slot and was left out:")
                    : std::to_string(lines.count) + " header lines had no slot and were left out:");
  out.insert(out.end(), lines.first.begin(), lines.first.end());
  if (lines.count > lines.first.size()) {
    out.push_back("... and " + std::to_string(lines.count - lines.first.size()) + " more.");
  }
  return out;
}

std::optional<std::string> PlaceHeaderLine(TafelDocument& doc, std::string line,
                                           PlaceCounters& counters) {
  // A slot of its own: a second line of the kind replaces the first, which
  // then has no slot.
  auto place_in_slot = [&](int slot) {
    const std::uint32_t bit = std::uint32_t{1} << slot;
    if (counters.filled_slots & bit) counters.without_slot.Add(doc.Header(slot));
    counters.filled_slots |= bit;
    doc.SetHeader(slot, std::move(line));
    return std::nullopt;
  };
  // A run of slots of one kind: the counter picks the next one, and a line
  // past the last has no slot.
  auto place_in_run = [&](int& counter, int first_slot, int run_length) {
    if (counter < run_length) {
      doc.SetHeader(first_slot + counter++, std::move(line));
    } else {
      counters.without_slot.Add(std::move(line));
    }
    return std::nullopt;
  };
  const bool coded = line.size() >= 2 && line[1] == ' ';
  if (coded) {
    switch (line[0]) {
      case 'N': return place_in_slot(0);
      case 'A': return place_in_run(counters.address, 1, 5);
      case 'T': return place_in_slot(6);
      case 'S': return place_in_run(counters.service, 7, 5);
      case 'B': return place_in_slot(12);
      case 'C': return place_in_slot(13);
      case 'D': return place_in_slot(14);
      case 'F': return place_in_slot(15);
      case 'R': return place_in_run(counters.remark, 16, 3);
      case 'Z': return place_in_slot(TafelDocument::kCountSlot);
      case 'W': return std::nullopt;
      default: break;
    }
  }
  if (line.size() >= 5 && line[4] == ' ') return line;
  const bool letter =
      coded && ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'));
  if (letter) counters.without_slot.Add(std::move(line));
  return std::nullopt;
}

void PlaceTafelLine(TafelDocument& doc, std::string line, PlaceCounters& counters) {
  if (auto data = PlaceHeaderLine(doc, std::move(line), counters)) doc.AddLine(std::move(*data));
}

}  // namespace kinfold
