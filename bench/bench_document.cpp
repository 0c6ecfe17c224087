// The document's costs at the sizes generation and big files reach.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "document/soundex.h"
#include "document/tafel_file.h"
#include "host/files.h"

namespace kinfold {
namespace {

// Times loading a tafel file, merging one large batch of lines into a filled document, and
// computing a Soundex code. All three draw on RandomSurname, which joins one to three fragments.
// RandomLines puts the computed code and two years around such a name, and TafelText wraps those
// lines in a header and a closing W line. Fixed seeds make repeated runs of one build work on the
// same data.
std::string RandomSurname(std::mt19937& random) {
  static const char* kParts[] = {"SM",  "ITH", "JOHN", "SON", "MIL",  "LER", "WA",    "SHING",
                                 "TON", "BR",  "OWN",  "LEE", "KENT", "ASH", "CRAFT", "O'"};
  std::string name;
  int parts = 1 + static_cast<int>(random() % 3);
  // The 16 must stay equal to the number of entries in kParts, or the index runs past the array or
  // misses its end.
  for (int i = 0; i < parts; ++i) name += kParts[random() % 16];
  return name;
}

std::vector<std::string> RandomLines(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> lines;
  lines.reserve(n);
  for (int i = 0; i < n; ++i) {
    std::string surname = RandomSurname(random);
    char years[16];
    std::snprintf(years, sizeof years, " %04d %04d ", 1600 + static_cast<int>(random() % 300),
                  1800 + static_cast<int>(random() % 200));
    lines.push_back(ComputeSoundex(surname) + years + surname + "\\Kent, England/Ohio");
  }
  return lines;
}

std::string TafelText(int n) {
  std::string text = "N Ann Example\r\nA 1 Road\r\nZ 0 Kinfold Generator and Editor\r\n";
  for (const std::string& line : RandomLines(n, 1)) text += line + "\r\n";
  return text + "W 05 Mar 1994\r\n";
}

void BM_LoadTafelFile100k(benchmark::State& state) {
  const std::string path = "/tmp/kinfold-bench-100k.tt";
  // SkipWithError does not return, but it makes the loop below end without running its body.
  if (!ReplaceFile(path, TafelText(100000))) state.SkipWithError("cannot write the file");
  for (auto _ : state) {
    // A fresh document each time, so no load meets lines left by the one before.
    TafelDocument doc;
    benchmark::DoNotOptimize(LoadTafelFile(doc, path).ok());
    benchmark::DoNotOptimize(doc.LineCount());
  }
  (void)RemoveFile(path);
}
BENCHMARK(BM_LoadTafelFile100k)->Unit(benchmark::kMillisecond);

void BM_AddLines100kInto100k(benchmark::State& state) {
  TafelDocument base;
  base.AddLines(RandomLines(100000, 2));
  const std::vector<std::string> batch = RandomLines(100000, 3);
  for (auto _ : state) {
    // AddLines changes the document and consumes the batch, so each iteration needs new copies of
    // both; the pause keeps that copying out of the time.
    state.PauseTiming();
    TafelDocument doc = base;
    std::vector<std::string> lines = batch;
    state.ResumeTiming();
    doc.AddLines(std::move(lines));
    benchmark::DoNotOptimize(doc.LineCount());
  }
}
BENCHMARK(BM_AddLines100kInto100k)->Unit(benchmark::kMillisecond);

void BM_ComputeSoundex(benchmark::State& state) {
  std::mt19937 random(4);
  std::vector<std::string> names;
  for (int i = 0; i < 4096; ++i) names.push_back(RandomSurname(random));
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index because 4096 is a power of two: after 4095 comes 4096 & 4095 = 0.
    // Another table size would need another way to wrap.
    benchmark::DoNotOptimize(ComputeSoundex(names[i++ & 4095]));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ComputeSoundex);

}  // namespace
}  // namespace kinfold

BENCHMARK_MAIN();
