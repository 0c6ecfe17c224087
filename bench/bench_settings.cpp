// The data set search over deep directory trees: its cost should follow the
// number of directories, not their depth.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "settings/data_sets.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

// A chain of `depth` directories named "a", the deepest holding a DataSet.
void MakeChain(const std::string& root, int depth) {
  std::string path = root;
  for (int i = 0; i < depth; ++i) {
    path += "/a";
    mkdir(path.c_str(), 0755);
  }
  std::ofstream(path + "/INDIV2.DAT", std::ios::binary) << std::string(184, 'x');
}

void BM_SearchDeepTree(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  testing::TempDir root;
  MakeChain(root.path(), depth);
  for (auto _ : state) {
    SearchResult result = FindDataSets(root.path());
    benchmark::DoNotOptimize(result);
    if (result.settings_text.find(",1\r\n") == std::string::npos) {
      state.SkipWithError("the DataSet at the bottom was not found");
    }
  }
  state.counters["levels"] = depth;
}
BENCHMARK(BM_SearchDeepTree)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same number of directories side by side, one level deep.
void BM_SearchWideTree(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  testing::TempDir root;
  for (int i = 0; i < width; ++i) mkdir((root / std::to_string(i)).c_str(), 0755);
  for (auto _ : state) benchmark::DoNotOptimize(FindDataSets(root.path()));
  state.counters["folders"] = width;
}
BENCHMARK(BM_SearchWideTree)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kinfold

BENCHMARK_MAIN();
