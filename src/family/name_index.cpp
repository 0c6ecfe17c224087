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
    if (number == 0 || db.FindPerson(number) != person) continue;
    const WalkFacts facts = db.ReadFacts(person);
    const std::string given = index.Folded(db.GivenNames(person));
    const bool named = !db.SurnameText(facts.surname_key).empty();
    if (!named && given.empty()) continue;
    if (facts.surname_key < rank_of_key.size() && rank_of_key[facts.surname_key] == kNoRank) {
      rank_of_key[facts.surname_key] = 0;
      keys.push_back(facts.surname_key);
    }
    index.entries_.push_back(
        Entry{facts.surname_key, static_cast<std::uint32_t>(index.given_text_.size()),
              static_cast<std::uint32_t>(given.size()), facts.birth_year, number, person});
    index.given_text_ += given;
  }
  std::vector<std::pair<std::string, std::uint32_t>> folded;
  folded.reserve(keys.size());
  for (std::uint32_t key : keys) folded.emplace_back(index.Folded(db.SurnameText(key)), key);
  std::sort(folded.begin(), folded.end());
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
  return index;
}

NameIndex::Found NameIndex::Find(std::string_view surname, std::string_view given) const {
  Found found;
  if (surname.empty() && given.empty()) return found;
  const std::string s = Folded(surname);
  const std::string g = Folded(given);
  // The surnames that start with s lie together from the first not less than s.
  const auto first = std::lower_bound(surnames_.begin(), surnames_.end(), s);
  const auto last = std::partition_point(first, surnames_.end(),
                                         [&](const std::string& t) { return t.starts_with(s); });
  const auto rank_first = static_cast<std::uint32_t>(first - surnames_.begin());
  const auto rank_last = static_cast<std::uint32_t>(last - surnames_.begin());
  const auto begin = std::partition_point(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.surname_rank < rank_first;
  });
  const auto end = std::partition_point(begin, entries_.end(),
                                        [&](const Entry& e) { return e.surname_rank < rank_last; });
  found.begin_ = static_cast<std::uint32_t>(begin - entries_.begin());
  found.end_ = static_cast<std::uint32_t>(end - entries_.begin());
  if (g.empty()) return found;
  found.picked_ = true;
  for (auto it = begin; it != end; ++it) {
    if (Given(*it).starts_with(g)) {
      found.picks_.push_back(static_cast<std::uint32_t>(it - entries_.begin()));
    }
  }
  return found;
}

std::string NameIndex::RowText(const FamilyDatabase& db, std::uint32_t position) const {
  const Entry& e = entries_[position];
  std::string row = std::to_string(e.number);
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
