/*
 * Builds a sorted list of a database's individuals and answers searches by the start of a surname,
 * of the given names, or of both. Build folds the names once, turns surnames into ranks and sorts
 * the entries, then records where each rank begins; Find folds the typed text with the same
 * function and narrows sorted ranges by binary search. Positions from Find go to RowText, which
 * needs the same database again for the unfolded names. Build has to come first, since it sets the
 * fold function and the rank table.
 */
#include "family/name_index.h"

#include <algorithm>
#include <limits>

namespace kinfold {
namespace {

constexpr std::uint32_t kNoRank = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::string NameIndex::Folded(std::string_view text) const {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(fold_(static_cast<unsigned char>(c)));
  return out;
}

NameIndex NameIndex::Build(const FamilyDatabase& db, Fold fold) {
  NameIndex index;
  index.fold_ = fold;
  // Each surname key is folded once; keys whose texts fold alike share a
  // rank.
  std::vector<std::uint32_t> rank_of_key(db.SurnameKeyLimit(), kNoRank);
  std::vector<std::uint32_t> keys;
  const std::uint32_t count = db.CompleteCount();
  index.entries_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const PersonId person = db.CompletePerson(i);
    const std::uint32_t number = db.PersonNumber(person);
    // A person is kept only when the number leads back to that same person; otherwise a row would
    // show a number that opens someone else or no one.
    if (number == 0 || db.FindPerson(number) != person) continue;
    const WalkFacts facts = db.ReadFacts(person);
    const std::string given = index.Folded(db.GivenNames(person));
    const bool named = !db.SurnameText(facts.surname_key).empty();
    if (!named && given.empty()) continue;
    if (facts.surname_key < rank_of_key.size() && rank_of_key[facts.surname_key] == kNoRank) {
      // The 0 only marks the key as seen, so it enters keys once; the real rank is written after
      // the surnames are sorted.
      rank_of_key[facts.surname_key] = 0;
      keys.push_back(facts.surname_key);
    }
    // Until the ranks are known, surname_rank carries the raw surname key. The offset is taken
    // before the names are appended, so it points at their start in given_text_.
    index.entries_.push_back(
        Entry{facts.surname_key, static_cast<std::uint32_t>(index.given_text_.size()),
              static_cast<std::uint32_t>(given.size()), facts.birth_year, number, person});
    index.given_text_ += given;
  }
  std::vector<std::pair<std::string, std::uint32_t>> folded;
  folded.reserve(keys.size());
  for (std::uint32_t key : keys) folded.emplace_back(index.Folded(db.SurnameText(key)), key);
  std::sort(folded.begin(), folded.end());
  // Sorting puts equal texts side by side, so comparing with the last surname is enough: keys for
  // Smith and SMITH, under an upper-casing fold, get one entry and one rank.
  for (const auto& [text, key] : folded) {
    if (index.surnames_.empty() || index.surnames_.back() != text) index.surnames_.push_back(text);
    rank_of_key[key] = static_cast<std::uint32_t>(index.surnames_.size() - 1);
  }
  for (Entry& e : index.entries_) {
    e.surname_rank = e.surname_rank < rank_of_key.size() ? rank_of_key[e.surname_rank] : 0;
  }
  std::sort(index.entries_.begin(), index.entries_.end(), [&](const Entry& a, const Entry& b) {
    if (a.surname_rank != b.surname_rank) return a.surname_rank < b.surname_rank;
    const int given = index.Given(a).compare(index.Given(b));
    if (given != 0) return given < 0;
    if (a.birth_year != b.birth_year) return a.birth_year < b.birth_year;
    return a.number < b.number;
  });
  // Entry ranks 0, 0, 1 give 0, 2, 3: rank r owns the positions from slot r up to slot r + 1, and
  // the extra slot closes the last rank.
  index.rank_begin_.assign(index.surnames_.size() + 1, 0);
  std::uint32_t position = 0;
  for (std::uint32_t rank = 0; rank <= index.surnames_.size(); ++rank) {
    while (position < index.entries_.size() && index.entries_[position].surname_rank < rank) {
      ++position;
    }
    index.rank_begin_[rank] = position;
  }
  index.by_given_.resize(index.entries_.size());
  for (std::uint32_t i = 0; i < index.by_given_.size(); ++i) index.by_given_[i] = i;
  std::sort(index.by_given_.begin(), index.by_given_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int given = index.Given(index.entries_[a]).compare(index.Given(index.entries_[b]));
    return given != 0 ? given < 0 : a < b;
  });
  return index;
}

NameIndex::Found NameIndex::Find(std::string_view surname, std::string_view given) const {
  Found found;
  if (surname.empty() && given.empty()) return found;
  const std::string s = Folded(surname);
  const std::string g = Folded(given);
  // The surnames that start with s lie together from the first not less than s.
  const auto first = std::lower_bound(surnames_.begin(), surnames_.end(), s);
  // An empty s matches every surname, giving the whole index. With SLATER, SMITH, SMYTH and SNOW,
  // s = SM gives ranks 1 up to but not including 3.
  const auto last = std::partition_point(first, surnames_.end(),
                                         [&](const std::string& t) { return t.starts_with(s); });
  const auto rank_first = static_cast<std::uint32_t>(first - surnames_.begin());
  const auto rank_last = static_cast<std::uint32_t>(last - surnames_.begin());
  found.begin_ = rank_begin_[rank_first];
  found.end_ = rank_begin_[rank_last];
  if (g.empty()) return found;
  found.picked_ = true;
  if (s.empty()) {
    // Given names alone: their own order finds them, shown in the index's.
    const auto from = std::partition_point(by_given_.begin(), by_given_.end(),
                                           [&](std::uint32_t p) { return Given(entries_[p]) < g; });
    const auto to = std::partition_point(
        from, by_given_.end(), [&](std::uint32_t p) { return Given(entries_[p]).starts_with(g); });
    found.picks_.assign(from, to);
    // The picks arrive in order of given names; sorting the positions brings back surname order.
    std::sort(found.picks_.begin(), found.picks_.end());
    return found;
  }
  // Within one surname the entries are in order of given names.
  const auto base = entries_.begin();
  // Ranks rise and positions rise within each, so these picks need no sort.
  for (std::uint32_t rank = rank_first; rank < rank_last; ++rank) {
    const auto end = base + rank_begin_[rank + 1];
    const auto from = std::partition_point(base + rank_begin_[rank], end,
                                           [&](const Entry& e) { return Given(e) < g; });
    const auto to =
        std::partition_point(from, end, [&](const Entry& e) { return Given(e).starts_with(g); });
    for (auto it = from; it != to; ++it) {
      found.picks_.push_back(static_cast<std::uint32_t>(it - base));
    }
  }
  return found;
}

std::string NameIndex::RowText(const FamilyDatabase& db, std::uint32_t position) const {
  const Entry& e = entries_[position];
  std::string row = std::to_string(e.number);
  // 412 becomes four blanks and 412; a number of seven or more digits is left whole.
  if (row.size() < 7) row.insert(0, 7 - row.size(), ' ');
  row += "  ";
  std::string name(db.SurnameText(db.ReadFacts(e.person).surname_key));
  const std::string given = db.GivenNames(e.person);
  if (!given.empty()) name += (name.empty() ? "" : ", ") + given;
  if (name.size() < 34) name.resize(34, ' ');
  row += name;
  row += "  ";
  row += e.birth_year > 0 ? std::to_string(e.birth_year) : std::string("    ");
  std::string place;
  db.AppendBirthPlace(e.person, 1, place);
  if (!place.empty()) row += "  " + place;
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

}  // namespace kinfold
