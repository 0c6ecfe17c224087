// Writes a large synthetic GEDCOM file: make_synthetic_gedcom COUNT OUT.GED
//
// Generations of 50,000 individuals (fewer when COUNT is small); each
// generation after the first is the children of couples drawn at random from
// the one before, two children a couple, so an individual of the last
// generation has ancestors in every earlier one and one of the first has
// descendants in every later one. Prints the individuals the ancestor walk of
// the last individual and the descendant walk of the first one with a family reach.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_synthetic_gedcom COUNT OUT.GED\n");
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
  for (std::uint32_t i = 1; i <= count; ++i) {
    const int year =
        1500 + static_cast<int>((i - 1) / generation) * 25 + static_cast<int>(random.Next(20));
    std::fprintf(out, "0 @I%u@ INDI\n1 NAME %s /%s/\n1 SEX %c\n1 BIRT\n2 DATE %u %s %d\n", i,
                 kGiven[random.Next(12)], kSurnames[random.Next(56)], male[i] ? 'M' : 'F',
                 1 + random.Next(28), kMonths[random.Next(12)], year);
    std::fprintf(out, "2 PLAC %s, %s, England\n", kTowns[random.Next(7)],
                 kCounties[random.Next(4)]);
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
