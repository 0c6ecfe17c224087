#include "document/line_list.h"

#include <algorithm>
#include <limits>
#include <new>

namespace kinfold {
namespace {

constexpr std::size_t kNoBlock = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kBlockLimit = std::numeric_limits<std::uint32_t>::max();
// Single lines go into blocks of this size.
constexpr std::size_t kEditBlockSize = std::size_t{1} << 16;

// Eight bytes of a text from offset from on, as a number that orders like
// them.
std::uint64_t OrderKey(std::string_view text, std::size_t from) {
  std::uint64_t key = 0;
  for (std::size_t i = from; i < from + 8; ++i) {
    key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  return key;
}

}  // namespace

LineList::Span LineList::Store(std::string_view line) {
  if (edit_block_ == kNoBlock ||
      blocks_[edit_block_].size() + line.size() > blocks_[edit_block_].capacity()) {
    // The line is copied before the new block joins the others: it may lie
    // in one of them.
    std::string block;
    block.reserve(std::max(kEditBlockSize, line.size()));
    block.append(line);
    blocks_.push_back(std::move(block));
    edit_block_ = blocks_.size() - 1;
  } else {
    blocks_[edit_block_].append(line);
  }
  const std::string& block = blocks_[edit_block_];
  held_bytes_ += line.size();
  line_bytes_ += line.size();
  return Span{static_cast<std::uint32_t>(edit_block_),
              static_cast<std::uint32_t>(block.size() - line.size()),
              static_cast<std::uint32_t>(line.size())};
}

std::size_t LineList::Add(std::string_view line) {
  const Span span = Store(line);
  const std::string_view text = Text(span);
  std::size_t pos = 0;
  while (pos < spans_.size() && !(Text(spans_[pos]) > text)) ++pos;
  spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(pos), span);
  ShiftMarks(pos);
  return pos;
}

void LineList::ShiftMarks(std::size_t at) {
  for (MarkEntry& mark : marks_) {
    if (mark.index != npos && mark.index >= at) ++mark.index;
  }
}

LineList::MarkId LineList::Mark(std::size_t i) {
  const MarkId id = next_mark_++;
  marks_.push_back(MarkEntry{id, i < spans_.size() ? i : npos});
  return id;
}

std::size_t LineList::Marked(MarkId mark) const {
  for (const MarkEntry& entry : marks_) {
    if (entry.id == mark) return entry.index;
  }
  return npos;
}

void LineList::Unmark(MarkId mark) {
  std::erase_if(marks_, [mark](const MarkEntry& entry) { return entry.id == mark; });
}

void LineList::AddMany(const std::vector<std::string>& lines, std::vector<std::size_t>* places) {
  if (lines.empty()) return;
  std::size_t total = 0;
  for (const std::string& line : lines) total += line.size();
  // Everything is built aside first, so that running out of memory leaves
  // the list as it was.
  std::vector<std::string> blocks;
  std::vector<Span> batch;
  batch.reserve(lines.size());
  std::string block;
  block.reserve(std::min(total, kBlockLimit));
  for (const std::string& line : lines) {
    if (block.size() + line.size() > kBlockLimit) {
      blocks.push_back(std::move(block));
      block = std::string();
      block.reserve(std::min(total, kBlockLimit));
    }
    total -= line.size();
    batch.push_back(Span{static_cast<std::uint32_t>(blocks_.size() + blocks.size()),
                         static_cast<std::uint32_t>(block.size()),
                         static_cast<std::uint32_t>(line.size())});
    block.append(line);
  }
  blocks.push_back(std::move(block));
  blocks_.reserve(blocks_.size() + blocks.size());
  const std::size_t first_new = blocks_.size();
  std::size_t added = 0;
  for (std::string& b : blocks) {
    added += b.size();
    blocks_.push_back(std::move(b));
  }
  try {
    SortStably(batch);
    Merge(std::move(batch), places);
  } catch (const std::bad_alloc&) {
    blocks_.resize(first_new);
    throw;
  }
  held_bytes_ += added;
  line_bytes_ += added;
}

void LineList::AddPieces(std::string text, std::vector<Piece> pieces,
                         std::vector<std::size_t>* places) {
  if (pieces.empty()) return;
  std::vector<Span> batch;
  batch.reserve(pieces.size());
  std::size_t added = 0;
  const auto block = static_cast<std::uint32_t>(blocks_.size());
  for (const Piece& piece : pieces) {
    batch.push_back(Span{block, piece.offset, piece.length});
    added += piece.length;
  }
  std::vector<Piece>().swap(pieces);
  const std::size_t held = text.size();
  blocks_.push_back(std::move(text));
  try {
    SortStably(batch);
    Merge(std::move(batch), places);
  } catch (const std::bad_alloc&) {
    blocks_.pop_back();
    throw;
  }
  held_bytes_ += held;
  line_bytes_ += added;
  // A file of few lines among much else is not kept whole.
  CompactIfWasteful();
}

void LineList::Replace(std::size_t i, std::string_view line) {
  const std::size_t old_length = spans_[i].length;
  spans_[i] = Store(line);
  line_bytes_ -= old_length;
  CompactIfWasteful();
}

void LineList::Erase(std::size_t i) {
  line_bytes_ -= spans_[i].length;
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(i));
  for (MarkEntry& mark : marks_) {
    if (mark.index == i) {
      mark.index = npos;
    } else if (mark.index != npos && mark.index > i) {
      --mark.index;
    }
  }
  CompactIfWasteful();
}

void LineList::EraseAt(const std::vector<std::size_t>& places) {
  std::size_t kept = 0;
  std::size_t p = 0;
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    if (p < places.size() && places[p] == i) {
      line_bytes_ -= spans_[i].length;
      ++p;
      continue;
    }
    spans_[kept++] = spans_[i];
  }
  spans_.resize(kept);
  // A mark on an erased line is gone; the others move up past those erased
  // before them.
  for (MarkEntry& mark : marks_) {
    if (mark.index == npos) continue;
    const auto before = std::lower_bound(places.begin(), places.end(), mark.index);
    if (before != places.end() && *before == mark.index) {
      mark.index = npos;
    } else {
      mark.index -= static_cast<std::size_t>(before - places.begin());
    }
  }
  CompactIfWasteful();
}

void LineList::InsertAt(const std::vector<std::size_t>& places,
                        const std::vector<std::string>& lines) {
  std::vector<Span> merged;
  merged.reserve(spans_.size() + lines.size());
  std::size_t old = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    while (merged.size() < places[k] && old < spans_.size()) merged.push_back(spans_[old++]);
    merged.push_back(Store(lines[k]));
  }
  while (old < spans_.size()) merged.push_back(spans_[old++]);
  spans_ = std::move(merged);
  // A marked line moves down past the lines put back before it: its old
  // index plus those that now stand before it.
  for (MarkEntry& mark : marks_) {
    if (mark.index == npos) continue;
    std::size_t index = mark.index;
    for (std::size_t place : places) {
      if (place <= index) {
        ++index;
      } else {
        break;
      }
    }
    mark.index = index;
  }
}

void LineList::Clear() {
  std::vector<std::string>().swap(blocks_);
  std::vector<Span>().swap(spans_);
  for (MarkEntry& mark : marks_) mark.index = npos;
  held_bytes_ = 0;
  line_bytes_ = 0;
  edit_block_ = kNoBlock;
}

// Sorts in ascending byte order, equal texts in their original order. Most
// comparisons are settled by the first twelve bytes held as numbers beside
// the index, sixteen bytes a line, so that sorting a large file costs little
// memory; a text read back in order is left as it is.
void LineList::SortStably(std::vector<Span>& spans) const {
  auto less = [this](const Span& a, const Span& b) { return Text(a) < Text(b); };
  if (std::is_sorted(spans.begin(), spans.end(), less)) return;
  struct Key {
    std::uint64_t head;
    std::uint32_t next;
    std::uint32_t index;
  };
  std::vector<Key> keys(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const std::string_view text = Text(spans[i]);
    keys[i] = {OrderKey(text, 0), static_cast<std::uint32_t>(OrderKey(text, 8) >> 32),
               static_cast<std::uint32_t>(i)};
  }
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    int order = Text(spans[a.index]).compare(Text(spans[b.index]));
    return order != 0 ? order < 0 : a.index < b.index;
  });
  // Position i takes the span at keys[i].index. The spans move along the
  // cycles of that permutation in place, so sorting needs no second list of
  // spans; a key whose index is its own position is done.
  for (std::size_t start = 0; start < keys.size(); ++start) {
    if (keys[start].index == start) continue;
    const Span first = spans[start];
    std::size_t at = start;
    for (;;) {
      const std::size_t from = keys[at].index;
      keys[at].index = static_cast<std::uint32_t>(at);
      if (from == start) {
        spans[at] = first;
        break;
      }
      spans[at] = spans[from];
      at = from;
    }
  }
}

// Merges a sorted batch into the lines so that the result equals adding the
// batch one line at a time. Since every line goes before the first greater
// one, an added line never changes where a later, not smaller line goes, so
// positions can be found in one pass over the running maximum of the existing
// lines.
void LineList::Merge(std::vector<Span> batch, std::vector<std::size_t>* places) {
  if (batch.empty()) return;
  if (places) places->reserve(places->size() + batch.size());
  if (spans_.empty()) {
    if (places) {
      for (std::size_t i = 0; i < batch.size(); ++i) places->push_back(i);
    }
    spans_ = std::move(batch);
    return;
  }
  std::vector<Span> merged;
  merged.reserve(spans_.size() + batch.size());
  std::size_t b = 0;
  std::string_view running_max;
  // The marks' new places, found as their lines are passed.
  std::vector<std::size_t> moved(marks_.size(), npos);
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    const std::string_view text = Text(spans_[i]);
    if (i == 0 || text > running_max) running_max = text;
    // spans_[i] is the first line greater than every batch line still
    // smaller than the running maximum reached here.
    while (b < batch.size() && running_max > Text(batch[b])) {
      if (places) places->push_back(merged.size());
      merged.push_back(batch[b++]);
    }
    for (std::size_t m = 0; m < marks_.size(); ++m) {
      if (marks_[m].index == i) moved[m] = merged.size();
    }
    merged.push_back(spans_[i]);
  }
  while (b < batch.size()) {
    if (places) places->push_back(merged.size());
    merged.push_back(batch[b++]);
  }
  spans_ = std::move(merged);
  for (std::size_t m = 0; m < marks_.size(); ++m) marks_[m].index = moved[m];
}

void LineList::CompactIfWasteful() {
  if (held_bytes_ <= 2 * line_bytes_ + kEditBlockSize * 16) return;
  try {
    std::vector<std::string> blocks;
    std::vector<Span> spans(spans_.size());
    std::string block;
    block.reserve(std::min(line_bytes_, kBlockLimit));
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      const std::string_view text = Text(spans_[i]);
      if (block.size() + text.size() > kBlockLimit) {
        blocks.push_back(std::move(block));
        block = std::string();
        block.reserve(std::min(line_bytes_, kBlockLimit));
      }
      spans[i] = Span{static_cast<std::uint32_t>(blocks.size()),
                      static_cast<std::uint32_t>(block.size()), spans_[i].length};
      block.append(text);
    }
    blocks.push_back(std::move(block));
    blocks_ = std::move(blocks);
    spans_ = std::move(spans);
    held_bytes_ = line_bytes_;
    edit_block_ = kNoBlock;
  } catch (const std::bad_alloc&) {
    // Without the memory for a compact copy the lines stay where they are.
  }
}

}  // namespace kinfold
