// Writes a synthetic PAF DataSet: make_paf_dataset SEED COUNT DIR
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/paf_builder.h"

// Turns the seed and count into options, builds the database in memory, writes it to the directory
// and prints its size; a count that isn't a number reads as 0, which the generator raises to one
// individual.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_paf_dataset SEED COUNT DIR\n");
    return 2;
  }
  kinfold::testing::SyntheticOptions options;
  options.seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  options.individuals = std::atoi(argv[2]);
  const auto builder = kinfold::testing::MakeSyntheticDataSet(options);
  if (kinfold::Status s = builder.WriteTo(argv[3]); !s) {
    std::fprintf(stderr, "make_paf_dataset: %s\n", s.error().Describe().c_str());
    return 1;
  }
  std::printf("%u individuals, %zu marriages\n", builder.LastRin(), builder.MarriageCount());
  return 0;
}
