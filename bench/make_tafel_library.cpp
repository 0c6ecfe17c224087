// Writes a synthetic library of Tiny Tafels for the matching figures:
// DIR/MINE.TT and COUNT tafels under DIR/LIB (a hundred to a directory),
// each of LINES data lines drawn from one pool of surnames and places.
// Usage: make_tafel_library DIR COUNT LINES SEED
#include <cstdio>
#include <cstdlib>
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

class Pools {
 public:
  explicit Pools(std::mt19937& rng) {
    for (int i = 0; i < 20000; ++i) surnames_.push_back(Word(rng, 2 + i % 3));
    for (int i = 0; i < 3000; ++i) places_.push_back(Word(rng, 2 + i % 2));
  }

  std::string Line(std::mt19937& rng) const {
    std::uniform_int_distribution<std::size_t> surname(0, surnames_.size() - 1);
    std::uniform_int_distribution<std::size_t> place(0, places_.size() - 1);
    std::uniform_int_distribution<int> year(1500, 1950), span(0, 150), kind(0, 9);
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
  std::vector<std::string> surnames_, places_;
};

void WriteTafel(const std::filesystem::path& path, const Pools& pools, std::mt19937& rng, int lines,
                int number) {
  std::ofstream out(path, std::ios::binary);
  out << "N Researcher " << number << "\r\nA " << number << " Any Street\r\nT 555 "
      << number % 10000 << "\r\nS Some BBS\r\nZ " << lines << " synthetic\r\n";
  for (int i = 0; i < lines; ++i) out << pools.Line(rng) << "\r\n";
  out << "W 24 Dec 1994\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_tafel_library DIR COUNT LINES SEED\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const int count = std::atoi(argv[2]), lines = std::atoi(argv[3]);
  std::mt19937 rng(static_cast<unsigned>(std::atoi(argv[4])));
  const Pools pools(rng);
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
