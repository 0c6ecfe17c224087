#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kinfold {

// A list of text lines kept in ascending byte order as the document adds
// them: an added line goes before the first line that is greater than it
// (plain unsigned byte comparison), so equal lines keep the order they were
// added in. Replacing a line keeps its index even where its new text would
// sort elsewhere.
//
// The bytes of the lines lie in a few large blocks and each line is its place
// in them, twelve bytes, so a million lines cost little more than their text.
// A file read in becomes a block as it is: its lines are never copied.
class LineList {
 public:
  // Where a line lies in a block of text.
  struct Piece {
    std::uint32_t offset;
    std::uint32_t length;
  };

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    Iterator() = default;
    Iterator(const LineList* list, std::size_t index) : list_(list), index_(index) {}
    std::string_view operator*() const { return (*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const LineList* list_ = nullptr;
    std::size_t index_ = 0;
  };
  using const_iterator = Iterator;
  using iterator = Iterator;
  using value_type = std::string_view;

  std::size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  std::string_view operator[](std::size_t i) const { return Text(spans_[i]); }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, spans_.size()); }

  // Adds one line where it belongs; a linear scan, since replacements may
  // have left the list out of order. Returns the index it took.
  std::size_t Add(std::string_view line);
  // Adds many lines: the same order as adding them one by one, in
  // O(n log n). With places, the indices the added lines took, ascending.
  void AddMany(const std::vector<std::string>& lines, std::vector<std::size_t>* places = nullptr);
  // The same for lines that are pieces of text, which the list takes over
  // as one of its blocks.
  void AddPieces(std::string text, std::vector<Piece> pieces,
                 std::vector<std::size_t>* places = nullptr);

  void Replace(std::size_t i, std::string_view line);
  void Erase(std::size_t i);
  void Clear();
  // Removes the lines at the indices (ascending, distinct), in O(n).
  void EraseAt(const std::vector<std::size_t>& places);
  // Puts the lines back so that line k stands at places[k] (ascending)
  // afterwards: the inverse of EraseAt, in O(n).
  void InsertAt(const std::vector<std::size_t>& places, const std::vector<std::string>& lines);

  // A mark follows one line while others are added before it or removed, so
  // that whoever holds it finds the line again; it is gone with its line (a
  // removal, or Clear). Replacing the line keeps it.
  using MarkId = std::uint32_t;
  MarkId Mark(std::size_t i);
  // The line's index now, or npos once it is gone or the mark unknown.
  std::size_t Marked(MarkId mark) const;
  void Unmark(MarkId mark);
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::vector<std::string> ToVector() const { return std::vector<std::string>(begin(), end()); }
  friend bool operator==(const LineList& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const LineList& a, const LineList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  // The bytes the blocks hold, lines and what edits left behind, for
  // measuring.
  std::size_t HeldBytes() const { return held_bytes_; }

 private:
  struct Span {
    std::uint32_t block;
    std::uint32_t offset;
    std::uint32_t length;
  };

  std::string_view Text(const Span& span) const {
    return std::string_view(blocks_[span.block].data() + span.offset, span.length);
  }
  // Copies a line into the block that takes edits.
  Span Store(std::string_view line);
  // Puts the batch, sorted, among the lines as adding it line by line would,
  // noting the indices it took when places is given.
  void Merge(std::vector<Span> batch, std::vector<std::size_t>* places);
  void SortStably(std::vector<Span>& spans) const;
  // Copies the lines into one block, dropping what edits left behind, once
  // that is more than the lines themselves.
  void CompactIfWasteful();

  // Moves the marks at or after `at` on by one: a line went in there.
  void ShiftMarks(std::size_t at);

  struct MarkEntry {
    MarkId id;
    std::size_t index;  // npos once the line is gone
  };

  std::vector<std::string> blocks_;
  std::vector<Span> spans_;
  // Few: one for each open editor of a line.
  std::vector<MarkEntry> marks_;
  MarkId next_mark_ = 1;
  std::size_t held_bytes_ = 0;
  std::size_t line_bytes_ = 0;
  // The block that takes single lines, or none (the largest size_t).
  std::size_t edit_block_ = static_cast<std::size_t>(-1);
};

}  // namespace kinfold
