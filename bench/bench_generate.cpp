// Generation and person lookup on a synthetic DataSet of 65,535 individuals.
// The family walks start from the individual who reaches the most people
// among a few candidates; the counter "reached" says how many.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "document/tafel_document.h"
#include "family/person_lookup.h"
#include "generate/generation.h"
#include "support/paf_builder.h"

namespace kinfold {
namespace {

// Times three kinds of generation and a lookup by number against one data set on disk. The first
// benchmark to run builds it through TheFixture, which writes the files, keeps a reader and picks
// a start for each family walk; later benchmarks reuse the result. Each generation reads from the
// directory, is given a work directory below it and fills a fresh document, while the lookup uses
// the shared reader.
struct Fixture {
  std::string dir;
  std::string work;
  PafReader reader;
  Rin ancestor_start = 0;
  Rin descendant_start = 0;
  std::uint32_t ancestors_reached = 0;
  std::uint32_t descendants_reached = 0;
};

std::uint32_t Reached(const PafReader& reader, Rin start, bool ancestors) {
  SurnameTable table;
  PersonQueue queue;
  if (ancestors) {
    WalkAncestors(reader, start, table, queue, {});
  } else {
    WalkDescendants(reader, start, table, queue, {});
  }
  // The result is at least 1 even when the walk queues nobody, so the first candidate tried always
  // replaces the zero start in the fixture.
  return queue.Length() + 1;
}

Fixture& TheFixture() {
  // The static initialiser runs once per process, and the fixture is never deleted, so references
  // to it stay valid until exit.
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    f->dir = (std::filesystem::temp_directory_path() / "kinfold-bench-paf").string() + "/";
    f->work = f->dir + "work/";
    // This also creates the parent directory, which must exist before WriteTo puts the data set
    // there.
    std::filesystem::create_directories(f->work);
    const auto builder = testing::MakeSyntheticDataSet({.seed = 7, .individuals = 65535});
    if (!builder.WriteTo(f->dir)) std::abort();
    f->reader = builder.Reader();
    // Tries the 200 highest numbers, 65535 down to 65336. The strict comparison keeps the first of
    // equals, here the higher number.
    for (Rin r = 65535; r > 65535 - 200; --r) {
      const std::uint32_t n = Reached(f->reader, r, true);
      if (n > f->ancestors_reached) f->ancestors_reached = n, f->ancestor_start = r;
    }
    for (Rin r = 1; r <= 60; ++r) {
      const std::uint32_t n = Reached(f->reader, r, false);
      if (n > f->descendants_reached) f->descendants_reached = n, f->descendant_start = r;
    }
    return f;
  }();
  return *fixture;
}

void BM_GenerateComplete(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    TafelDocument doc;
    if (!GenerateComplete(f.dir, doc, {}, {f.work})) state.SkipWithError("generation failed");
    benchmark::DoNotOptimize(doc.LineCount());
  }
}
BENCHMARK(BM_GenerateComplete)->Unit(benchmark::kMillisecond);

void BM_GenerateAncestors(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    TafelDocument doc;
    if (!GenerateAncestors(f.dir, f.ancestor_start, doc, {}, {f.work})) {
      state.SkipWithError("generation failed");
    }
    benchmark::DoNotOptimize(doc.LineCount());
  }
  // Set after the loop, so reporting which start was used and how far it reached costs no measured
  // time.
  state.counters["reached"] = f.ancestors_reached;
  state.counters["start"] = f.ancestor_start;
}
BENCHMARK(BM_GenerateAncestors)->Unit(benchmark::kMillisecond);

void BM_GenerateDescendants(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    TafelDocument doc;
    if (!GenerateDescendants(f.dir, f.descendant_start, doc, {}, {f.work})) {
      state.SkipWithError("generation failed");
    }
    benchmark::DoNotOptimize(doc.LineCount());
  }
  state.counters["reached"] = f.descendants_reached;
  state.counters["start"] = f.descendant_start;
}
BENCHMARK(BM_GenerateDescendants)->Unit(benchmark::kMillisecond);

void BM_PersonLookup(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::uint32_t n = 0;
  for (auto _ : state) {
    // Steps through the numbers in scattered order: n = 0, 1 and 9 give 1, 7920 and 5737. Since
    // 7919 shares no factor with 65535, the first 65,535 lookups hit every number from 1 to 65535
    // once.
    const std::string text = std::to_string(1 + (n++ * 7919u) % 65535u);
    benchmark::DoNotOptimize(LookUpPerson(&f.reader, text));
  }
}
BENCHMARK(BM_PersonLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kinfold

BENCHMARK_MAIN();
