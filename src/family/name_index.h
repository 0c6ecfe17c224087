#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "family/family_database.h"

namespace kinfold {

// The individuals of a family database in name order, built once when the
// database has been read, so that a search by the start of a name costs a
// binary search and the rows it shows, not a pass over the database.
//
// Names are compared as folded by `fold` (the program passes the upper-casing
// of its Soundex, so case and the letters of code page 437 fold alike).
// Individuals are ordered by surname, then given names, then birth year
// (unknown first), then number; only those a number can be typed for, with a
// surname or a given name, are in it.
class NameIndex {
 public:
  using Fold = unsigned char (*)(unsigned char);

  // The individuals a search found: positions in the index, in its order.
  class Found {
   public:
    std::size_t size() const { return picked_ ? picks_.size() : end_ - begin_; }
    bool empty() const { return size() == 0; }
    std::uint32_t operator[](std::size_t i) const {
      return picked_ ? picks_[i] : begin_ + static_cast<std::uint32_t>(i);
    }

   private:
    friend class NameIndex;
    std::uint32_t begin_ = 0;
    std::uint32_t end_ = 0;
    bool picked_ = false;
    std::vector<std::uint32_t> picks_;
  };

  NameIndex() = default;
  static NameIndex Build(const FamilyDatabase& db, Fold fold);

  std::size_t size() const { return entries_.size(); }
  // Distinct surnames, as folded.
  std::size_t surname_count() const { return surnames_.size(); }
  // The individuals whose surname starts with surname and whose given names
  // start with given; nothing when both are empty.
  Found Find(std::string_view surname, std::string_view given) const;

  PersonId Person(std::uint32_t position) const { return entries_[position].person; }
  // The row a list shows: the number to type, "SURNAME, Given Names", the
  // birth year (blank when unknown) and the birth place.
  std::string RowText(const FamilyDatabase& db, std::uint32_t position) const;

 private:
  struct Entry {
    std::uint32_t surname_rank;  // place of the folded surname among all of them
    std::uint32_t given_offset;  // the folded given names in given_text_
    std::uint32_t given_length;
    std::int32_t birth_year;
    std::uint32_t number;
    PersonId person;
  };
  std::string Folded(std::string_view text) const;
  std::string_view Given(const Entry& e) const {
    return std::string_view(given_text_).substr(e.given_offset, e.given_length);
  }

  Fold fold_ = nullptr;
  std::vector<std::string> surnames_;  // folded, sorted, distinct
  std::string given_text_;
  std::vector<Entry> entries_;
  // Where each surname's entries begin, and one past the last surname's end.
  std::vector<std::uint32_t> rank_begin_;
  // The positions ordered by given names, for a search by given names alone.
  std::vector<std::uint32_t> by_given_;
};

}  // namespace kinfold
