/*
 * Fills the document from two kinds of input and keeps its count line in form. The lines of a file
 * go one at a time through PlaceHeaderLine, with one PlaceCounters carried from line to line, so
 * each file needs counters of its own. A generated batch goes through AddLinesNotPresent, which
 * merges by lineage where it can. Changes are made through the document's own setters, so that
 * they are noted as modifications. Adding lines leaves the count line as it was until
 * UpdateCountLine is called.
 */
#include "document/tafel_document.h"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "document/lineage.h"

namespace kinfold {
namespace {

// Stands for a lineage that the batch has but no document line has been found for.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

TafelDocument::TafelDocument() { ClearTafel(*this); }

std::string TafelDocument::SlotCode(int slot) {
  return std::string(1, kHeaderSlotCodes[static_cast<std::size_t>(slot)]) + ' ';
}

std::size_t TafelDocument::AddLinesNotPresent(std::vector<std::string> lines) {
  // A document without lines holds none of them and no lineage to merge
  // into: every line goes in, without a key made for each.
  if (lines_.empty()) {
    const std::size_t count = lines.size();
    AddLines(std::move(lines));
    return count;
  }
  auto kept = [](std::string_view line) { return line.substr(0, kFileLineLength); };
  std::vector<std::string> added;
  // Lines of the same lineage as a generated one, by their index: each takes
  // the generated line's years instead of standing beside it.
  std::map<std::size_t, std::string> merged;
  {
    // Only lineages of the batch are entered, so document lines of other lineages cost a lookup
    // and no entry.
    std::unordered_map<std::string, std::size_t> lineages;
    for (const std::string& line : lines) {
      if (std::optional<std::string> key = LineageKey(line))
        lineages.emplace(std::move(*key), kNone);
    }
    // The set holds views into the document's lines, so the block ends before ReplaceLine and
    // AddLines change the list.
    std::unordered_set<std::string_view> present;
    present.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      present.insert(kept(lines_[i]));
      if (lineages.empty()) continue;
      if (std::optional<std::string> key = LineageKey(lines_[i])) {
        auto it = lineages.find(*key);
        // When several document lines share a lineage, the first one takes the years and the
        // others stay as they are.
        if (it != lineages.end() && it->second == kNone) it->second = i;
      }
    }
    added.reserve(lines.size());
    for (std::string& line : lines) {
      if (present.contains(kept(line))) continue;
      const std::optional<std::string> key = LineageKey(line);
      const auto it = key ? lineages.find(*key) : lineages.end();
      if (it == lineages.end() || it->second == kNone) {
        added.push_back(std::move(line));
        continue;
      }
      // A second generated line of the lineage builds on the first merge, not on the document's
      // line: 1850-1900 met by 1830-1880 and then 1870-1920 ends as 1830-1920.
      const auto before = merged.find(it->second);
      const std::string_view old_line =
          before == merged.end() ? lines_[it->second] : std::string_view(before->second);
      std::string both = MergeLineage(old_line, line);
      if (both != lines_[it->second]) merged[it->second] = std::move(both);
    }
  }
  // The indices were taken before anything was added. Replacing keeps them valid, while adding
  // first would shift them.
  for (const auto& [index, line] : merged) ReplaceLine(index, line);
  const std::size_t count = added.size();
  AddLines(std::move(added));
  return count;
}

void ClearTafel(TafelDocument& doc) {
  doc.SetFileName("");
  doc.RemoveAllLines();
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) doc.SetHeader(i, TafelDocument::SlotCode(i));
  doc.SetHeader(TafelDocument::kCountSlot, ComposeCountLine(0, TafelDocument::kDefaultCountText));
  // This comes last because every slot written above counts as a change.
  doc.set_modified(false);
}

std::string CountLineTrailingText(std::string_view count_line) {
  // The search starts at the third character to pass the blank after the code: in "Z 12 My text"
  // it finds the blank at index 4 and leaves "My text".
  const std::size_t blank = count_line.size() > 2 ? count_line.find(' ', 2) : std::string::npos;
  return blank == std::string_view::npos ? std::string()
                                         : std::string(count_line.substr(blank + 1));
}

std::string ComposeCountLine(std::size_t count, std::string_view trailing) {
  return "Z " + std::to_string(count) + " " + std::string(trailing);
}

std::string CountLine(std::string_view count_line, std::size_t count) {
  return ComposeCountLine(count, CountLineTrailingText(count_line));
}

void UpdateCountLine(TafelDocument& doc) {
  const std::string& z = doc.Header(TafelDocument::kCountSlot);
  std::string recounted = CountLine(z, doc.LineCount());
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
  // With 8 lines counted and 5 kept, the last entry reads "... and 3 more."
  if (lines.count > lines.first.size()) {
    out.push_back("... and " + std::to_string(lines.count - lines.first.size()) + " more.");
  }
  return out;
}

bool PlaceHeaderLine(TafelDocument& doc, std::string_view line, PlaceCounters& counters) {
  auto filled = [&](int slot) { return (counters.filled_slots >> slot) & 1u; };
  auto fill = [&](int slot) {
    counters.filled_slots |= std::uint32_t{1} << slot;
    doc.SetHeader(slot, std::string(line));
  };
  const bool coded = line.size() >= 2 && line[1] == ' ';
  // The date line has to go before the test for data lines: "W 05 Mar 1994" has a blank in column
  // 5 and would pass as one.
  if (coded && line[0] == 'W') return false;
  const SlotRun run = coded ? SlotsOf(line[0]) : SlotRun{};
  if (run.count == 1) {
    // A slot of its own: a second line of the kind replaces the first, which
    // then has no slot.
    if (filled(run.first)) counters.without_slot.Add(doc.Header(run.first));
    fill(run.first);
    return false;
  }
  if (run.count > 1) {
    // A run of slots of one kind: the line takes the first this file has not
    // filled, and a line past the last has no slot.
    for (int slot = run.first; slot < run.first + run.count; ++slot) {
      if (filled(slot)) continue;
      fill(slot);
      return false;
    }
    counters.without_slot.Add(std::string(line));
    return false;
  }
  // Known header codes were dealt with above, so a line such as "A 12 Main" stays an address
  // although its fifth character is blank.
  if (line.size() >= 5 && line[4] == ' ') return true;
  const bool letter =
      coded && ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'));
  if (letter) counters.without_slot.Add(std::string(line));
  return false;
}

void PlaceTafelLine(TafelDocument& doc, std::string line, PlaceCounters& counters) {
  if (PlaceHeaderLine(doc, line, counters)) doc.AddLine(line);
}

}  // namespace kinfold
