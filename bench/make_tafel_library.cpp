// Writes a synthetic library of Tiny Tafels for the matching figures:
// DIR/MINE.TT and COUNT tafels under DIR/LIB (a hundred to a directory),
// each of LINES data lines drawn from one pool of surnames and places.
// SHAPE is "spread" (the default: codes spread over all 26,000, so a tafel
// shares a few lines with mine) or "dense" (half of every tafel's lines take
// a code of mine, with years that mostly overlap mine and places from a
// small pool, so that every tafel meets mine hundreds of times).
// Usage: make_tafel_library DIR COUNT LINES SEED [SHAPE]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kSyllables[] = {"AB",  "BER", "CAR", "DEN", "EL",  "FOR", "GAR", "HAL",  "IN",
                                  "JOR", "KEL", "LAN", "MOR", "NEL", "OS",  "PER", "QUIN", "ROS",
                                  "SAN", "TOR", "UL",  "VAN", "WEL", "YOR", "ZEL"};

std::string Word(std::mt19937& rng, int syllables) {
  std::uniform_int_distribution<int> pick(0, std::size(kSyllables) - 1);
  std::string word;
  for (int i = 0; i < syllables; ++i) word += kSyllables[pick(rng)];
  return word;
}

// The codes of my lines in the dense shape, and how many of them.
constexpr int kDenseCodes = 250;

class Pools {
 public:
  Pools(std::mt19937& rng, bool dense) : dense_(dense) {
    for (int i = 0; i < 20000; ++i) surnames_.push_back(Word(rng, 2 + i % 3));
    for (int i = 0; i < 3000; ++i) places_.push_back(Word(rng, 2 + i % 2));
    if (!dense) return;  // the spread shape's library stays as it was
    std::uniform_int_distribution<int> code_letter(0, 25), code_number(0, 999);
    for (int i = 0; i < kDenseCodes; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%c%03d", 'A' + code_letter(rng), code_number(rng));
      dense_codes_.push_back(code);
      // A few surnames per code, so that lines of one code are often the
      // same surname.
      for (int k = 0; k < 3; ++k) dense_surnames_.push_back(surnames_[i * 3 + k]);
    }
  }

  // One data line; mine tells the dense shape's own tafel from the others.
  std::string Line(std::mt19937& rng, bool mine) const {
    std::uniform_int_distribution<int> kind(0, 9), half(0, 1);
    if (dense_ && (mine || half(rng) == 0)) return DenseLine(rng);
    std::uniform_int_distribution<std::size_t> surname(0, surnames_.size() - 1);
    std::uniform_int_distribution<std::size_t> place(0, places_.size() - 1);
    std::uniform_int_distribution<int> year(1500, 1950), span(0, 150);
    std::uniform_int_distribution<int> code_letter(0, 25), code_number(0, 999);
    const std::string& name = surnames_[surname(rng)];
    char years[32];
    if (kind(rng) == 0) {
      std::snprintf(years, sizeof years, "0000 0000");
    } else {
      const int from = year(rng);
      std::snprintf(years, sizeof years, "%04d %04d", from, std::min(from + span(rng), 1999));
    }
    // Codes spread over all 26,000, as a library of many researchers has
    // them; the Soundex of these few syllables would crowd a few hundred.
    char code[8];
    std::snprintf(code, sizeof code, "%c%03d", 'A' + code_letter(rng), code_number(rng));
    return code + (" " + std::string(years)) + " " + name + "\\" + places_[place(rng)] + "/" +
           places_[place(rng)];
  }

 private:
  // A line of one of my codes: wide years around the 1800s, a surname of
  // that code's few and places of the first hundred.
  std::string DenseLine(std::mt19937& rng) const {
    std::uniform_int_distribution<int> pick(0, kDenseCodes - 1), which(0, 2), kind(0, 19);
    std::uniform_int_distribution<int> year(1650, 1850), span(40, 200), place(0, 99);
    const int code = pick(rng);
    char years[32];
    if (kind(rng) == 0) {
      std::snprintf(years, sizeof years, "0000 0000");
    } else {
      const int from = year(rng);
      std::snprintf(years, sizeof years, "%04d %04d", from, std::min(from + span(rng), 1999));
    }
    return dense_codes_[code] + " " + years + " " + dense_surnames_[code * 3 + which(rng)] + "\\" +
           places_[place(rng)] + "/" + places_[place(rng)];
  }

  bool dense_;
  std::vector<std::string> surnames_, places_, dense_codes_, dense_surnames_;
};

void WriteTafel(const std::filesystem::path& path, const Pools& pools, std::mt19937& rng, int lines,
                int number) {
  std::ofstream out(path, std::ios::binary);
  out << "N Researcher " << number << "\r\nA " << number << " Any Street\r\nT 555 "
      << number % 10000 << "\r\nS Some BBS\r\nZ " << lines << " synthetic\r\n";
  for (int i = 0; i < lines; ++i) out << pools.Line(rng, number == 0) << "\r\n";
  out << "W 24 Dec 1994\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: make_tafel_library DIR COUNT LINES SEED [spread|dense]\n");
    return 2;
  }
  const bool dense = argc == 6 && std::strcmp(argv[5], "dense") == 0;
  if (argc == 6 && !dense && std::strcmp(argv[5], "spread") != 0) {
    std::fprintf(stderr, "make_tafel_library: the shape is spread or dense\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const int count = std::atoi(argv[2]), lines = std::atoi(argv[3]);
  std::mt19937 rng(static_cast<unsigned>(std::atoi(argv[4])));
  const Pools pools(rng, dense);
  std::filesystem::create_directories(dir / "LIB");
  WriteTafel(dir / "MINE.TT", pools, rng, lines, 0);
  for (int i = 0; i < count; ++i) {
    char sub[16], name[32];
    std::snprintf(sub, sizeof sub, "%03d", i / 100);
    std::snprintf(name, sizeof name, "T%05d.TT", i);
    std::filesystem::create_directories(dir / "LIB" / sub);
    WriteTafel(dir / "LIB" / sub / name, pools, rng, lines, i + 1);
  }
  return 0;
}
