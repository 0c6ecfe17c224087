// Writes a large synthetic GEDCOM file: make_synthetic_gedcom COUNT OUT.GED [SHAPE]
//
// Generations of 50,000 individuals (fewer when COUNT is small); each
// generation after the first is the children of couples drawn at random from
// the one before, two children a couple, so an individual of the last
// generation has ancestors in every earlier one and one of the first has
// descendants in every later one. Prints the individuals the ancestor walk of
// the last individual and the descendant walk of the first one with a family reach.
//
// SHAPE is how the names, places and dates are drawn:
//   few        (the default) 56 surnames and 28 places, every individual
//              born on a "D MON YYYY" date;
//   realistic  surnames drawn from 50,000 and four-level places from
//              500,000, both Zipf-distributed (the k-th most common about
//              1/k as often as the first), as a real file of many families
//              holds them; 15% of the individuals without a birth, 10% with
//              a christening only, some births without a place or a date;
//              dates in the forms real files use ("12 MAR 1843", "MAR 1843",
//              "1843", "ABT 1843", "BEF", "AFT", "EST", "BET 1840 AND 1845",
//              Julian dates, phrases); deaths with their own places and
//              source citations, which a reader passes over;
//   uniform    surnames drawn evenly from 50,000, and every individual born
//              in a four-level place of its own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Random {
  std::uint64_t state;
  std::uint32_t Next(std::uint32_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((state >> 33) % n);
  }
};

constexpr const char* kSurnames[] = {
    "SMITH",   "JONES",    "BROWN",   "TAYLOR",    "WILSON",   "DAVIES",   "EVANS",  "THOMAS",
    "JOHNSON", "ROBERTS",  "WALKER",  "WRIGHT",    "ROBINSON", "THOMPSON", "WHITE",  "HUGHES",
    "EDWARDS", "GREEN",    "HALL",    "WOOD",      "HARRIS",   "LEWIS",    "MARTIN", "JACKSON",
    "CLARKE",  "CLARK",    "TURNER",  "HILL",      "SCOTT",    "COOPER",   "MORRIS", "WARD",
    "MOORE",   "KING",     "WATSON",  "BAKER",     "HARRISON", "MORGAN",   "PATEL",  "YOUNG",
    "ALLEN",   "MITCHELL", "JAMES",   "ANDERSON",  "PHILLIPS", "LEE",      "BELL",   "PARKER",
    "DAVIS",   "MULLER",   "SCHMIDT", "SCHNEIDER", "FISCHER",  "WEBER",    "MEYER",  "WAGNER"};
constexpr const char* kGiven[] = {"John",   "Mary",  "William", "Elizabeth", "James", "Anne",
                                  "Thomas", "Sarah", "George",  "Jane",      "Henry", "Margaret"};
constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kTowns[] = {"Leeds", "York", "Bath", "Hull", "Derby", "Ely", "Wells"};
constexpr const char* kCounties[] = {"Yorkshire", "Somerset", "Derbyshire", "Cambridgeshire"};

constexpr const char* kOnsets[] = {"B", "Br", "C", "Ch", "D", "F",   "G",  "H", "K", "L",
                                   "M", "N",  "P", "R",  "S", "Sch", "St", "T", "V", "W"};
constexpr const char* kVowels[] = {"a", "e", "i", "o", "u", "au", "ei", "ie", "oo", "y"};
constexpr const char* kCodas[] = {"",   "n",  "r",  "s", "t",  "ck", "ll", "nd",
                                  "rt", "sh", "th", "m", "ng", "ss", "rk", "ld"};
constexpr const char* kSuffixes[] = {"",    "er",   "son",  "man",  "ley",  "ton",   "mann", "ski",
                                     "sen", "well", "ford", "wood", "berg", "stein", "ini",  "ez"};
constexpr const char* kCountries[] = {
    "England", "Scotland",    "Wales",       "Ireland", "Germany", "Norway", "Sweden", "Denmark",
    "France",  "Netherlands", "Switzerland", "Italy",   "Poland",  "USA",    "Canada", "Australia"};

// A made-up name from the number k, different for different k below the
// count the syllables allow (20 x 10 x 16 each, then a suffix).
std::string MadeName(std::uint32_t k, int syllables) {
  std::string name;
  for (int i = 0; i < syllables; ++i) {
    name += kOnsets[k % 20];
    k /= 20;
    name += kVowels[k % 10];
    k /= 10;
    name += kCodas[k % 16];
    k /= 16;
  }
  name += kSuffixes[k % 16];
  return name;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The four levels of place k of 500,000 (or of as many as asked): a town of
// its own, in one of 20,000 counties, 500 states and 16 countries.
std::string FourLevelPlace(std::uint32_t k) {
  const std::uint32_t county = k % 20000, state = county % 500, country = state % 16;
  return MadeName(k, 2) + ", " + MadeName(county + 7, 1) + " County, " + MadeName(state + 3, 1) +
         "land, " + kCountries[country];
}

// Ranks 0..n-1 drawn with weight 1/(rank + 1).
class Zipf {
 public:
  explicit Zipf(std::uint32_t n) : cumulative_(n) {
    double sum = 0;
    for (std::uint32_t k = 0; k < n; ++k) cumulative_[k] = sum += 1.0 / (k + 1);
  }
  std::uint32_t Draw(Random& random) const {
    const double u = (random.Next(1u << 30) + 0.5) / (1u << 30) * cumulative_.back();
    return static_cast<std::uint32_t>(std::lower_bound(cumulative_.begin(), cumulative_.end(), u) -
                                      cumulative_.begin());
  }

 private:
  std::vector<double> cumulative_;
};

// A date of the year in one of the forms real files use, most of them
// "D MON YYYY".
std::string RealDate(Random& random, int year) {
  const std::string month = kMonths[random.Next(12)];
  const std::string day = std::to_string(1 + random.Next(28));
  const std::string y = std::to_string(year);
  const std::uint32_t form = random.Next(100);
  if (form < 62) return day + " " + month + " " + y;
  if (form < 72) return month + " " + y;
  if (form < 80) return y;
  if (form < 86) return "ABT " + y;
  if (form < 88) return "BEF " + y;
  if (form < 90) return "AFT " + y;
  if (form < 92) return "EST " + y;
  if (form < 94) return "CAL " + y;
  if (form < 97) return "BET " + y + " AND " + std::to_string(year + 5);
  if (form < 98) return "@#DJULIAN@ " + day + " " + month + " " + y;
  if (form < 99) return "INT " + y + " (about " + y + ")";
  return "(before the war)";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string shape = argc == 4 ? argv[3] : "few";
  if ((argc != 3 && argc != 4) || (shape != "few" && shape != "realistic" && shape != "uniform")) {
    std::fprintf(stderr, "usage: make_synthetic_gedcom COUNT OUT.GED [few|realistic|uniform]\n");
    return 2;
  }
  const std::uint32_t count = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const std::uint32_t generation = count < 100000 ? (count + 9) / 10 : 50000;
  Random random{20261224};
  // Individuals 1..count; families numbered from 1.
  std::vector<std::uint32_t> parents(count + 1, 0);
  std::vector<std::vector<std::uint32_t>> own(count + 1);
  std::vector<std::uint32_t> husband{0}, wife{0};
  std::vector<std::uint32_t> first_child{0};
  std::vector<bool> male(count + 1);
  for (std::uint32_t i = 1; i <= count; ++i) male[i] = random.Next(2) == 0;
  for (std::uint32_t start = generation + 1; start <= count; start += generation) {
    const std::uint32_t previous = start - generation;
    for (std::uint32_t child = start; child <= count && child < start + generation; child += 2) {
      std::uint32_t h = previous + random.Next(generation), w = previous + random.Next(generation);
      const auto family = static_cast<std::uint32_t>(husband.size());
      husband.push_back(h);
      wife.push_back(w);
      first_child.push_back(child);
      own[h].push_back(family);
      own[w].push_back(family);
      parents[child] = family;
      if (child + 1 <= count) parents[child + 1] = family;
    }
  }
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  std::fputs("0 HEAD\n1 SOUR KINFOLD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n",
             out);
  const bool few = shape == "few";
  const std::uint32_t surname_count = 50000, place_count = 500000;
  std::vector<std::string> surnames, places;
  std::optional<Zipf> surname_rank, place_rank;
  if (!few) {
    for (std::uint32_t k = 0; k < surname_count; ++k) surnames.push_back(Upper(MadeName(k, 1)));
    surname_rank.emplace(surname_count);
    if (shape == "realistic") {
      for (std::uint32_t k = 0; k < place_count; ++k) places.push_back(FourLevelPlace(k));
      place_rank.emplace(place_count);
    }
  }
  for (std::uint32_t i = 1; i <= count; ++i) {
    const int year =
        1500 + static_cast<int>((i - 1) / generation) * 25 + static_cast<int>(random.Next(20));
    if (few) {
      std::fprintf(out, "0 @I%u@ INDI\n1 NAME %s /%s/\n1 SEX %c\n1 BIRT\n2 DATE %u %s %d\n", i,
                   kGiven[random.Next(12)], kSurnames[random.Next(56)], male[i] ? 'M' : 'F',
                   1 + random.Next(28), kMonths[random.Next(12)], year);
      std::fprintf(out, "2 PLAC %s, %s, England\n", kTowns[random.Next(7)],
                   kCounties[random.Next(4)]);
    } else {
      const bool realistic = shape == "realistic";
      const std::string& surname =
          surnames[realistic ? surname_rank->Draw(random) : random.Next(surname_count)];
      std::fprintf(out, "0 @I%u@ INDI\n1 NAME %s /%s/\n1 SEX %c\n", i, kGiven[random.Next(12)],
                   surname.c_str(), male[i] ? 'M' : 'F');
      const std::uint32_t kind = realistic ? random.Next(100) : 50;
      const auto place = [&] {
        return realistic ? places[place_rank->Draw(random)] : FourLevelPlace(i);
      };
      if (kind >= 25) {  // a birth, now and then without its place or its date
        std::fputs("1 BIRT\n", out);
        if (kind % 10 != 3) std::fprintf(out, "2 DATE %s\n", RealDate(random, year).c_str());
        if (kind % 10 != 7) std::fprintf(out, "2 PLAC %s\n", place().c_str());
      } else if (kind >= 15) {  // a christening only
        std::fprintf(out, "1 CHR\n2 DATE %s\n2 PLAC %s\n", RealDate(random, year).c_str(),
                     place().c_str());
      }
      if (realistic && random.Next(2) == 0) {
        std::fprintf(out, "1 DEAT\n2 DATE %s\n2 PLAC %s\n2 SOUR @S%u@\n3 PAGE p. %u\n",
                     RealDate(random, year + 60).c_str(), place().c_str(), 1 + random.Next(900),
                     1 + random.Next(400));
      }
    }
    if (parents[i] != 0) std::fprintf(out, "1 FAMC @F%u@\n", parents[i]);
    for (std::uint32_t f : own[i]) std::fprintf(out, "1 FAMS @F%u@\n", f);
  }
  for (std::uint32_t f = 1; f < husband.size(); ++f) {
    std::fprintf(out, "0 @F%u@ FAM\n1 HUSB @I%u@\n1 WIFE @I%u@\n1 CHIL @I%u@\n", f, husband[f],
                 wife[f], first_child[f]);
    if (first_child[f] + 1 <= count) std::fprintf(out, "1 CHIL @I%u@\n", first_child[f] + 1);
  }
  std::fputs("0 TRLR\n", out);
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }

  // The reach of the two walks the benchmark runs.
  std::vector<bool> seen(count + 1);
  std::deque<std::uint32_t> queue{count};
  seen[count] = true;
  std::uint32_t ancestors = 0;
  while (!queue.empty()) {
    const std::uint32_t p = queue.front();
    queue.pop_front();
    ++ancestors;
    if (parents[p] == 0) continue;
    for (std::uint32_t q : {husband[parents[p]], wife[parents[p]]}) {
      if (!seen[q]) seen[q] = true, queue.push_back(q);
    }
  }
  std::uint32_t root = 1;
  while (root < count && own[root].empty()) ++root;
  seen.assign(count + 1, false);
  queue = {root};
  seen[root] = true;
  std::uint32_t descendants = 0;
  while (!queue.empty()) {
    const std::uint32_t p = queue.front();
    queue.pop_front();
    ++descendants;
    for (std::uint32_t f : own[p]) {
      for (std::uint32_t c = first_child[f]; c <= count && c < first_child[f] + 2; ++c) {
        if (!seen[c]) seen[c] = true, queue.push_back(c);
      }
    }
  }
  std::printf(
      "%u individuals, %zu families; ancestors of %u reach %u; descendants of %u reach %u\n", count,
      husband.size() - 1, count, ancestors, root, descendants);
  return 0;
}
