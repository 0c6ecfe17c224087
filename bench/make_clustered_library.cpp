// Writes a library of Tiny Tafels shaped like a real one, for the figures of
// the matching service: DIR/MINE.TT and COUNT tafels under DIR/LIB (a hundred
// to a directory), each of LINES data lines that pass every check.
//
// The shape, "clustered" (the default):
// - 50,000 distinct surnames whose use follows a Zipf law (s = 0.75: the
//   commonest name stands on about 1.8% of all lines, half the lines carry
//   the commonest 2,000 names, and about 18,000 names appear fewer than ten
//   times in 10 million lines). Each code is the surname's own Soundex.
// - 300 counties of 16 towns; counties are researched unevenly (Zipf,
//   s = 0.8), and every surname has a home county, so a name is found
//   mostly where it came from.
// - A researcher works on one home county and one second county, in one
//   era: the centre of their years is normal around 1810 (sd 50). Of their
//   lines 60% come from the home county's names, 15% from the second's,
//   25% from anywhere. A line's first year is normal around that centre
//   (sd 60), its span exponential (mean 40, at most 250), 5% of the lines
//   have no years and 10% a single year; 85% name one or two birth places,
//   towns of the line's county written as "TOWN, COUNTY".
// - One surname in twenty comes twice in a tafel (two lineages).
//
// "dense" is the worst a legal library can be: 400 names (the commonest
// of the list), every line spanning 1500-1950 with places of one county,
// so nearly every line of a tafel matches a line of every other.
//
// Usage: make_clustered_library DIR COUNT LINES SEED [clustered|dense]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/soundex.h"

namespace {

constexpr int kSurnames = 50000;
constexpr int kCounties = 300;
constexpr int kTowns = 16;

const char* const kOnsets[] = {"B",  "BR", "C",   "CH", "CR", "D", "DR", "F", "FL", "G",
                               "GR", "H",  "J",   "K",  "KL", "L", "M",  "N", "P",  "PR",
                               "R",  "S",  "SCH", "SH", "ST", "T", "TR", "V", "W",  "Z"};
const char* const kVowels[] = {"A", "E", "I", "O", "U", "AU", "EI", "IE", "OO", "Y"};
const char* const kCodas[] = {"",   "",   "",  "N",  "R",  "L",  "S", "T",  "CK", "LD",
                              "RN", "ST", "M", "NG", "TT", "RD", "X", "FF", "NS", "LL"};
const char* const kEndings[] = {"",    "",    "",   "ER", "MAN", "SON", "EL", "ING",
                                "TON", "LEY", "KE", "AU", "ICK", "ER",  "EN", "ETT"};

std::string Syllable(std::mt19937& rng) {
  auto pick = [&rng](const auto& list) {
    return std::string(
        list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)]);
  };
  return pick(kOnsets) + pick(kVowels) + pick(kCodas);
}

// Distinct words of one to max_syllables syllables and an ending, at most
// max_length letters.
std::vector<std::string> Words(std::mt19937& rng, int count, int max_syllables,
                               std::size_t max_length) {
  std::vector<std::string> words;
  std::unordered_set<std::string> seen;
  std::discrete_distribution<int> syllables({0, 30, 55, 15});
  std::uniform_int_distribution<std::size_t> ending(0, std::size(kEndings) - 1);
  while (static_cast<int>(words.size()) < count) {
    std::string word;
    for (int n = std::min(syllables(rng), max_syllables); n > 0; --n) word += Syllable(rng);
    word += kEndings[ending(rng)];
    bool triple = false;  // no letter three times in a row
    for (std::size_t i = 2; i < word.size(); ++i)
      triple |= word[i] == word[i - 1] && word[i] == word[i - 2];
    if (triple || word.size() < 3 || word.size() > max_length || !seen.insert(word).second)
      continue;
    words.push_back(word);
  }
  return words;
}

// Ranks 0..n-1 drawn with weight 1 / (rank + 1)^s.
class Zipf {
 public:
  Zipf(int n, double s) : cdf_(n) {
    double sum = 0;
    for (int k = 0; k < n; ++k) cdf_[k] = sum += 1.0 / std::pow(k + 1, s);
    for (double& c : cdf_) c /= sum;
  }
  int operator()(std::mt19937& rng) const {
    const double u = std::uniform_real_distribution<double>(0, 1)(rng);
    const auto it = std::lower_bound(cdf_.begin(), cdf_.end(), u);
    return static_cast<int>(std::min<std::ptrdiff_t>(it - cdf_.begin(), cdf_.size() - 1));
  }
  int size() const { return static_cast<int>(cdf_.size()); }

 private:
  std::vector<double> cdf_;
};

struct County {
  std::string name;
  std::vector<std::string> towns;
  std::vector<int> surnames;  // surname ranks whose home this is, commonest first
};

class Library {
 public:
  Library(std::mt19937& rng, bool dense)
      : dense_(dense),
        surnames_(Words(rng, kSurnames, 3, 13)),
        surname_rank_(kSurnames, 0.75),
        county_rank_(kCounties, 0.8) {
    const std::vector<std::string> names = Words(rng, kCounties * (kTowns + 1), 2, 10);
    counties_.resize(kCounties);
    for (int c = 0; c < kCounties; ++c) {
      counties_[c].name = names[c * (kTowns + 1)] + "SHIRE";
      for (int t = 1; t <= kTowns; ++t) counties_[c].towns.push_back(names[c * (kTowns + 1) + t]);
    }
    home_.resize(kSurnames);
    for (int r = 0; r < kSurnames; ++r) {
      home_[r] = county_rank_(rng);
      counties_[home_[r]].surnames.push_back(r);
    }
    for (County& c : counties_) {
      if (c.surnames.empty()) c.surnames.push_back(0);
      county_names_.emplace_back(static_cast<int>(c.surnames.size()), 0.75);
    }
  }

  // The data lines of one researcher's tafel, sorted as a saved tafel has them.
  std::vector<std::string> Tafel(std::mt19937& rng, int lines) const {
    const int home = county_rank_(rng), second = county_rank_(rng);
    const int centre =
        std::clamp(static_cast<int>(std::normal_distribution<double>(1810, 50)(rng)), 1600, 1900);
    std::set<std::string> out;
    std::set<int> used;
    std::uniform_real_distribution<double> u(0, 1);
    int attempts = 0;
    while (static_cast<int>(out.size()) < lines && attempts++ < lines * 50) {
      int county = home, rank;
      const double which = u(rng);
      if (dense_) {
        rank = std::uniform_int_distribution<int>(0, 399)(rng);
      } else if (which < 0.75) {
        county = which < 0.60 ? home : second;
        const County& c = counties_[county];
        rank = c.surnames[county_names_[county](rng)];
      } else {
        rank = surname_rank_(rng);
        county = u(rng) < 0.5 ? home_[rank] : county_rank_(rng);
      }
      // One surname in twenty is a second lineage of a name already there;
      // the dense shape repeats its few names with other places.
      if (!dense_ && used.count(rank) && u(rng) >= 0.05) continue;
      used.insert(rank);
      out.insert(Line(rng, rank, county, centre));
    }
    return {out.begin(), out.end()};
  }

 private:
  std::string Line(std::mt19937& rng, int rank, int county, int centre) const {
    std::uniform_real_distribution<double> u(0, 1);
    const std::string& surname = surnames_[rank];
    char years[32];
    if (dense_) {
      std::snprintf(years, sizeof years, "1500 1950");
    } else if (u(rng) < 0.05) {
      std::snprintf(years, sizeof years, "0000 0000");
    } else {
      const int from = std::clamp(
          static_cast<int>(std::normal_distribution<double>(centre, 60)(rng)), 1450, 1950);
      const int span =
          u(rng) < 0.10
              ? 0
              : std::min(250,
                         static_cast<int>(std::exponential_distribution<double>(1.0 / 40)(rng)));
      const char marks[] = "  .:*";
      std::snprintf(years, sizeof years, "%04d%c%04d", from,
                    marks[std::uniform_int_distribution<int>(0, 4)(rng)],
                    std::min(from + span, 1990));
    }
    std::string line = kinfold::ComputeSoundex(surname) + " " + years + " " + surname;
    const County& c = counties_[dense_ ? 0 : county];
    std::uniform_int_distribution<int> town(0, kTowns - 1);
    const double places = u(rng);
    if (dense_ || places < 0.85) {
      line += "\\" + c.towns[town(rng)] + ", " + c.name;
      if (dense_ || places < 0.5) {
        std::string last = "/" + c.towns[town(rng)] + ", " + c.name;
        if (line.size() + last.size() > 79) last = "/" + c.towns[town(rng)];
        if (line.size() + last.size() <= 79) line += last;
      }
    }
    return line;
  }

  bool dense_;
  std::vector<std::string> surnames_;
  Zipf surname_rank_, county_rank_;
  std::vector<County> counties_;
  std::vector<Zipf> county_names_;
  std::vector<int> home_;
};

// What the library holds, told once it is written.
class Shape {
 public:
  void Add(const std::vector<std::string>& lines) {
    ++tafels_;
    for (const std::string& line : lines) {
      ++lines_;
      ++codes_[line.substr(0, 4)];
      const std::size_t end = line.find_first_of("\\/", 15);
      ++surnames_[line.substr(15, end == std::string::npos ? end : end - 15)];
      if (line.compare(5, 9, "0000 0000") == 0) ++no_years_;
    }
  }
  void Print() const {
    auto top = [](const std::unordered_map<std::string, long>& counts) {
      std::pair<std::string, long> best;
      for (const auto& c : counts)
        if (c.second > best.second) best = c;
      return best;
    };
    const auto name = top(surnames_), code = top(codes_);
    std::printf(
        "shape: %ld tafels, %ld lines; %zu surnames (the commonest, %s, on %ld lines: %.2f a "
        "tafel); %zu codes (the commonest, %s, %.2f%% of the lines); %.1f%% without years\n",
        tafels_, lines_, surnames_.size(), name.first.c_str(), name.second,
        static_cast<double>(name.second) / tafels_, codes_.size(), code.first.c_str(),
        100.0 * code.second / lines_, 100.0 * no_years_ / lines_);
  }

 private:
  long tafels_ = 0, lines_ = 0, no_years_ = 0;
  std::unordered_map<std::string, long> surnames_, codes_;
};

void WriteTafel(const std::filesystem::path& path, const std::vector<std::string>& lines,
                int number) {
  std::ofstream out(path, std::ios::binary);
  out << "N Researcher " << number << "\r\nA " << number % 997 + 1 << " Any Street\r\nT 555 "
      << number % 10000 << "\r\nS Some BBS\r\nZ " << lines.size() << " generated\r\n";
  for (const std::string& line : lines) out << line << "\r\n";
  out << "W 24 Dec 1994\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: make_clustered_library DIR COUNT LINES SEED [clustered|dense]\n");
    return 2;
  }
  const std::string_view shape = argc == 6 ? argv[5] : "clustered";
  if (shape != "clustered" && shape != "dense") {
    std::fprintf(stderr, "make_clustered_library: the shape is clustered or dense\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const int count = std::atoi(argv[2]), lines = std::atoi(argv[3]);
  std::mt19937 rng(static_cast<unsigned>(std::atoi(argv[4])));
  const Library library(rng, shape == "dense");
  std::filesystem::create_directories(dir / "LIB");
  WriteTafel(dir / "MINE.TT", library.Tafel(rng, lines), 0);
  Shape shape_of_library;
  for (int i = 0; i < count; ++i) {
    char sub[16], name[32];
    std::snprintf(sub, sizeof sub, "%03d", i / 100);
    std::snprintf(name, sizeof name, "R%05d.TT", i);
    std::filesystem::create_directories(dir / "LIB" / sub);
    const std::vector<std::string> tafel = library.Tafel(rng, lines);
    shape_of_library.Add(tafel);
    WriteTafel(dir / "LIB" / sub / name, tafel, i + 1);
  }
  shape_of_library.Print();
  return 0;
}
