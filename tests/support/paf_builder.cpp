/*
 * Builds PAF individuals, names and marriages as tables in memory, where a record's index is its
 * number, and lays them out as the bytes of the three database files. Adding a marriage or child
 * also links the records, and chain_ends_ and last_child_ remember where a chain stops, so an
 * append needs no walk. A link of 0 means none. The generator makes the same calls from one seeded
 * engine: founders first, then couples and their children, until the target count is reached.
 */
#include "support/paf_builder.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

#include "host/files.h"

namespace kinfold::testing {
namespace {

// Stores the low byte first: 0x1234 at offset 74 puts 0x34 in byte 74 and 0x12 in byte 75. The
// string isn't grown, so it must already hold both bytes.
void Put16(std::string& out, std::size_t offset, std::uint16_t value) {
  out[offset] = static_cast<char>(value & 0xFF);
  out[offset + 1] = static_cast<char>(value >> 8);
}

}  // namespace

// Packs 12 bits of year, 5 of month, 5 of day, 2 of qualifier and 8 of second-year difference,
// high byte first, unlike Put16. Year 1843, month 3, day 12, difference 0 gives 0x73, 0x31, 0xB0
// plus the qualifier, 0x00. The qualifier isn't masked, so its value must stay below 4 or it would
// run into the day.
PafDate MakePafDate(int year, int month, int day, DateQualifier qualifier,
                    int second_year_difference) {
  const std::uint32_t packed = (static_cast<std::uint32_t>(year) & 0xFFF) << 20 |
                               (static_cast<std::uint32_t>(month) & 0x1F) << 15 |
                               (static_cast<std::uint32_t>(day) & 0x1F) << 10 |
                               static_cast<std::uint32_t>(qualifier) << 8 |
                               (static_cast<std::uint32_t>(second_year_difference) & 0xFF);
  return {static_cast<std::uint8_t>(packed >> 24), static_cast<std::uint8_t>(packed >> 16),
          static_cast<std::uint8_t>(packed >> 8), static_cast<std::uint8_t>(packed)};
}

Rin PafBuilder::Add(const PersonDescription& person) {
  return AddAt(static_cast<Rin>(individuals_.size()), person);
}

Rin PafBuilder::AddAt(Rin rin, const PersonDescription& person) {
  if (individuals_.size() <= rin) individuals_.resize(rin + 1u);
  IndividualRecord& r = individuals_[rin];
  r.surname = person.surname.empty() ? 0 : Name(person.surname);
  for (int i = 0; i < 3; ++i)
    r.given_names[i] = person.given[i].empty() ? 0 : Name(person.given[i]);
  r.sex = static_cast<std::uint8_t>(person.sex);
  r.birth_date = person.birth;
  for (int i = 0; i < 4; ++i)
    r.birth_place[i] = person.place[i].empty() ? 0 : Name(person.place[i]);
  return rin;
}

// A person's marriages form a linked list that starts at first_marriage and goes on through the
// marriage records. For a husband with marriages 1 and then 3, first_marriage becomes 1,
// husband_next of marriage 1 becomes 3 and the end moves to 3. An unknown spouse, 0, has no chain.
void PafBuilder::AppendToChain(Rin spouse, MarriageLink link, bool as_husband) {
  if (spouse == 0) return;
  ChainEnd& end = chain_ends_[spouse];
  if (end.last == 0) {
    Individual(spouse).first_marriage = link;
  } else if (end.as_husband) {
    // The field is picked by the role in the earlier marriage, since that record holds the link;
    // the role in the new one is kept for the next append.
    marriages_[end.last].husband_next = link;
  } else {
    marriages_[end.last].wife_next = link;
  }
  end = {link, as_husband};
}

MarriageLink PafBuilder::AddMarriage(Rin husband, Rin wife, const std::vector<Rin>& children) {
  const auto link = static_cast<MarriageLink>(marriages_.size());
  marriages_.push_back({});
  marriages_[link].husband = husband;
  marriages_[link].wife = wife;
  AppendToChain(husband, link, true);
  AppendToChain(wife, link, false);
  for (Rin child : children) AddChild(link, child);
  return link;
}

// Children 7 and 9 give first_child 7 and next_sibling 9 on individual 7, both pointing back
// through parents_marriage. An individual has a single next_sibling, so adding one to a second
// marriage would tangle the two sibling chains.
void PafBuilder::AddChild(MarriageLink marriage, Rin child) {
  Rin& last = last_child_[marriage];
  if (last == 0) {
    marriages_[marriage].first_child = child;
  } else {
    Individual(last).next_sibling = child;
  }
  Individual(child).parents_marriage = marriage;
  last = child;
}

// Repeated texts share one record. The lookup key is the full text, not the cut one, so two long
// texts that agree in their first kNameTextLength characters get a record each.
NameLink PafBuilder::Name(std::string_view text) {
  if (auto it = name_links_.find(text); it != name_links_.end()) return it->second;
  std::string field(text.substr(0, kNameTextLength));
  field.resize(kNameTextLength, '\0');
  const NameLink link = RawName(field);
  name_links_.emplace(std::string(text), link);
  return link;
}

// Appends a record even when an equal one exists, and doesn't enter it in name_links_. The zero
// padding gives NameBytes the fixed length it copies.
NameLink PafBuilder::RawName(std::string_view field17) {
  std::string field(field17.substr(0, kNameTextLength));
  field.resize(kNameTextLength, '\0');
  name_fields_.push_back(std::move(field));
  return static_cast<NameLink>(name_fields_.size() - 1);
}

// Grows the table on demand, so don't keep the reference across a call with a higher number. Links
// written through it bypass chain_ends_ and last_child_, and later appends won't take them into
// account.
IndividualRecord& PafBuilder::Individual(Rin rin) {
  if (individuals_.size() <= rin) individuals_.resize(rin + 1u);
  return individuals_[rin];
}

MarriageRecord& PafBuilder::Marriage(MarriageLink link) {
  if (marriages_.size() <= link) marriages_.resize(link + 1u);
  return marriages_[link];
}

// Record n starts at n times the record length, and its fields are placed by byte offset, some of
// them odd. Bytes that get no field, such as 23 to 73, stay zero.
std::string PafBuilder::IndividualBytes() const {
  std::string out(individuals_.size() * kIndividualRecordLength, '\0');
  for (std::size_t n = 0; n < individuals_.size(); ++n) {
    const IndividualRecord& r = individuals_[n];
    const std::size_t base = n * kIndividualRecordLength;
    Put16(out, base + 0, r.surname);
    for (int i = 0; i < 3; ++i) Put16(out, base + 2 + 2 * i, r.given_names[i]);
    Put16(out, base + 8, r.further_name);
    out[base + 10] = static_cast<char>(r.sex);
    std::memcpy(out.data() + base + 11, r.birth_date.data(), 4);
    for (int i = 0; i < 4; ++i) Put16(out, base + 15 + 2 * i, r.birth_place[i]);
    Put16(out, base + 74, r.next_sibling);
    Put16(out, base + 76, r.first_marriage);
    Put16(out, base + 78, r.parents_marriage);
  }
  return out;
}

std::string PafBuilder::NameBytes() const {
  std::string out(name_fields_.size() * kNameRecordLength, '\0');
  for (std::size_t n = 0; n < name_fields_.size(); ++n) {
    std::memcpy(out.data() + n * kNameRecordLength + 2, name_fields_[n].data(), kNameTextLength);
  }
  return out;
}

std::string PafBuilder::MarriageBytes() const {
  std::string out(marriages_.size() * kMarriageRecordLength, '\0');
  for (std::size_t n = 0; n < marriages_.size(); ++n) {
    const MarriageRecord& m = marriages_[n];
    const std::size_t base = n * kMarriageRecordLength;
    Put16(out, base + 0, m.husband);
    Put16(out, base + 2, m.wife);
    Put16(out, base + 4, m.first_child);
    Put16(out, base + 23, m.husband_next);
    Put16(out, base + 25, m.wife_next);
  }
  return out;
}

PafReader PafBuilder::Reader() const {
  return PafReader::FromContents(IndividualBytes(), NameBytes(), MarriageBytes());
}

// Stops at the first failure, so files replaced before it keep their new contents.
Status PafBuilder::WriteTo(std::string_view dir) const {
  if (Status s = ReplaceFile(JoinPath(dir, kIndividualFileName), IndividualBytes()); !s) return s;
  if (Status s = ReplaceFile(JoinPath(dir, kNameFileName), NameBytes()); !s) return s;
  return ReplaceFile(JoinPath(dir, kMarriageFileName), MarriageBytes());
}

namespace {

// A fixed-seed source of everything random in the synthetic database. The
// generator's algorithm is fixed by the standard, so a seed gives the same
// database everywhere.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : engine_(seed) {}
  // 0 to n-1
  int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }

 private:
  // All draws advance this one engine, so adding or dropping a single draw changes what is
  // generated after it for the same seed.
  std::mt19937 engine_;
};

// Invented words from syllables, in capitals as PAF stores names; similar
// syllables give many words that share a Soundex code.
std::string MakeWord(Dice& dice, int syllables) {
  static const std::vector<std::string> kOnsets = {
      "B", "BR", "C",  "CH", "D", "DR",  "F",  "G",  "GR", "H",  "J", "K", "KR", "L", "M",
      "N", "P",  "PR", "R",  "S", "SCH", "SH", "ST", "T",  "TR", "V", "W", "Z",  ""};
  static const std::vector<std::string> kVowels = {"A",  "E",  "I",  "O",  "U",
                                                   "AU", "EI", "OO", "IE", "Y"};
  static const std::vector<std::string> kCodas = {"",   "",   "N",  "R",  "L",  "S", "M",
                                                  "CK", "TT", "RD", "NS", "LD", "X"};
  std::string word;
  for (int i = 0; i < syllables; ++i) {
    word += dice.Pick(kOnsets);
    word += dice.Pick(kVowels);
    if (i + 1 == syllables || dice.Chance(30)) word += dice.Pick(kCodas);
  }
  return word.substr(0, kNameTextLength);
}

// Returns at most count distinct words and gives up after 20 tries per word asked for, so the list
// can be shorter; callers go by its size.
std::vector<std::string> MakeWords(Dice& dice, int count, int min_syllables, int max_syllables,
                                   std::string_view suffix = {}) {
  std::vector<std::string> words;
  std::map<std::string, bool> seen;
  for (int tries = 0; static_cast<int>(words.size()) < count && tries < count * 20; ++tries) {
    std::string word =
        MakeWord(dice, min_syllables + dice.Below(max_syllables - min_syllables + 1));
    word = (word + std::string(suffix)).substr(0, kNameTextLength);
    // Duplicates are looked for after the suffix and the cut, since the cut can make two different
    // words equal.
    if (seen.emplace(word, true).second) words.push_back(word);
  }
  return words;
}

struct Place {
  std::array<std::string, 4> levels;
};

struct SyntheticWorld {
  std::vector<std::string> surnames;
  std::vector<std::string> male_names;
  std::vector<std::string> female_names;
  std::vector<Place> places;
};

SyntheticWorld MakeWorld(Dice& dice, int individuals) {
  SyntheticWorld world;
  world.surnames = MakeWords(dice, std::clamp(individuals / 8, 40, 6000), 1, 3);
  world.male_names = MakeWords(dice, 300, 1, 2, "");
  world.female_names = MakeWords(dice, 300, 1, 2, "A");
  const auto countries = MakeWords(dice, 12, 2, 3, "IA");
  const auto states = MakeWords(dice, 120, 2, 3);
  const auto counties = MakeWords(dice, 1200, 2, 3, "SHIRE");
  const auto towns = MakeWords(dice, std::clamp(individuals / 8, 50, 6000), 1, 3, "TON");
  // Each town lies in one county, state and country.
  for (std::size_t i = 0; i < towns.size(); ++i) {
    Place p;
    // At full pool sizes of 1200, 120 and 12 a county stays in one state and a state in one
    // country, because the sizes divide evenly: towns 5 and 1205 both get county 5, state 35 and
    // country 5.
    p.levels = {towns[i], counties[i % counties.size()], states[(i * 7) % states.size()],
                countries[(i * 13) % countries.size()]};
    world.places.push_back(p);
  }
  return world;
}

struct Person {
  Rin rin = 0;
  std::string surname;
  char sex = 'M';
  int birth_year = 0;
  MarriageLink parents = 0;
};

PersonDescription MakePerson(Dice& dice, const SyntheticWorld& world, const std::string& surname,
                             char sex, int year) {
  PersonDescription described;
  described.surname = dice.Chance(2) ? std::string() : surname;
  const auto& names = sex == 'F' ? world.female_names : world.male_names;
  const int given = dice.Chance(10) ? 3 : dice.Chance(50) ? 2 : 1;
  for (int i = 0; i < given; ++i) described.given[i] = dice.Pick(names);
  described.sex = dice.Chance(1) ? '?' : sex;
  // Birth data: most exact dates, some about/before/after a year, some
  // double-dated winter dates, some nothing at all.
  const int kind = dice.Below(100);
  if (kind < 60) {
    const int month = 1 + dice.Below(12);
    const int second = (month <= 3 && dice.Chance(15)) ? 1 : 0;
    described.birth = MakePafDate(year, month, 1 + dice.Below(28), DateQualifier::kExact, second);
  } else if (kind < 72) {
    described.birth = MakePafDate(year, 0, 0, DateQualifier::kAbout);
  } else if (kind < 78) {
    described.birth = MakePafDate(year, 0, 0, DateQualifier::kBefore);
  } else if (kind < 82) {
    described.birth = MakePafDate(year, dice.Below(13), 0, DateQualifier::kAfter);
  }
  // Undated births go in half the time, and 12 percent of those that go in get no place, so about
  // (82 + 9) x 0.88 = 80 percent of individuals have one.
  if (kind < 82 || dice.Chance(50)) {
    if (!dice.Chance(12)) {
      const Place& place = dice.Pick(world.places);
      const int depth = 1 + dice.Below(4);  // one to four levels, from the town up
      for (int level = 0; level < depth; ++level) described.place[level] = place.levels[level];
    }
  }
  return described;
}

}  // namespace

PafBuilder MakeSyntheticDataSet(const SyntheticOptions& options) {
  Dice dice(options.seed);
  // Record numbers are stored in 16 bits, so 65535 is the highest a file can hold.
  const int target = std::clamp(options.individuals, 1, 65535);
  const SyntheticWorld world = MakeWorld(dice, target);
  PafBuilder builder;
  // Calls to add are guarded by this test, so the count stops at the target.
  auto full = [&] { return static_cast<int>(builder.LastRin()) >= target; };
  auto add = [&](const std::string& surname, char sex, int year, std::vector<Person>& into) {
    Person p;
    p.sex = sex;
    p.birth_year = year;
    const PersonDescription described = MakePerson(dice, world, surname, sex, year);
    p.surname = described.surname;
    p.rin = builder.Add(described);
    into.push_back(p);
    return p;
  };

  // Founders: a generation of unrelated people.
  std::vector<Person> generation;
  // Each generation stays near the founders' number, so a full database spans
  // some thirty generations and a late-born individual has thousands of
  // distinct ancestors.
  const int founders = std::clamp(target / 36, 2, 5000);
  for (int i = 0; i < founders && !full(); ++i) {
    add(dice.Pick(world.surnames), i % 2 ? 'F' : 'M', 1100 + dice.Below(30), generation);
  }

  while (!full()) {
    std::vector<Person> men, women, next;
    for (const Person& p : generation) (p.sex == 'F' ? women : men).push_back(p);
    // A Fisher-Yates shuffle on the dice, because std::shuffle may use the engine differently from
    // one library to another and the seed would no longer fix the result.
    for (std::size_t i = women.size(); i > 1; --i) {
      std::swap(women[i - 1], women[static_cast<std::size_t>(dice.Below(static_cast<int>(i)))]);
    }
    // Couples pair a man and a woman of one generation who are not siblings;
    // cousins may meet. Some marry a newcomer instead, some marry twice.
    std::vector<std::pair<Person, Person>> couples;
    std::size_t w = 0;
    for (const Person& man : men) {
      if (full()) break;
      if (dice.Chance(15)) continue;  // stays single
      Person wife;
      if (w < women.size() && !dice.Chance(20)) {
        wife = women[w++];
        if (wife.parents != 0 && wife.parents == man.parents) {
          if (w >= women.size()) continue;
          std::swap(wife, women[w]);
        }
      } else {
        std::vector<Person> ignored;
        wife = add(dice.Pick(world.surnames), 'F', man.birth_year + dice.Below(9) - 4, ignored);
      }
      couples.emplace_back(man, wife);
      if (dice.Chance(8) && !full()) {
        std::vector<Person> ignored;
        Person second =
            add(dice.Pick(world.surnames), 'F', man.birth_year + 5 + dice.Below(10), ignored);
        couples.emplace_back(man, second);
      }
    }
    for (; w < women.size() && !full(); ++w) {
      if (!dice.Chance(30)) continue;
      std::vector<Person> ignored;
      Person husband =
          add(dice.Pick(world.surnames), 'M', women[w].birth_year + dice.Below(9) - 4, ignored);
      couples.emplace_back(husband, women[w]);
    }
    if (couples.empty()) {
      // The line died out: newcomers start the next generation.
      for (int i = 0; i < 4 && !full(); ++i) {
        // With no couples there are no children, and an empty next generation would keep the outer
        // loop from ever reaching the target.
        add(dice.Pick(world.surnames), i % 2 ? 'F' : 'M', 1100 + dice.Below(700), next);
      }
    }
    // Children per couple average what keeps the generation at its size.
    const int mean_x100 =
        couples.empty() ? 0
                        : std::clamp(founders * 100 / static_cast<int>(couples.size()), 100, 400);
    for (const auto& [husband, wife] : couples) {
      if (full()) break;
      const MarriageLink m = builder.AddMarriage(husband.rin, wife.rin);
      // Draws evenly from 0 to twice the mean and rounds to whole children: a mean of 200 gives 0
      // to 400, so 0 to 4 children, 2 on average.
      const int children = (dice.Below(2 * mean_x100 + 1) + 50) / 100;
      const std::string& surname = husband.surname;
      for (int c = 0; c < children && !full(); ++c) {
        const char sex = dice.Chance(50) ? 'M' : 'F';
        // A father without a surname leaves the choice to a fresh draw per child. Birth years
        // start 22 to 25 after his and shift by 2 with each child.
        Person child = add(surname.empty() ? dice.Pick(world.surnames) : surname, sex,
                           husband.birth_year + 22 + 2 * c + dice.Below(4), next);
        // The stored copy is the one that pairing reads for siblings in the next round; `child` is
        // a separate copy.
        next.back().parents = m;
        builder.AddChild(m, child.rin);
      }
    }
    generation = std::move(next);
  }
  return builder;
}

}  // namespace kinfold::testing
