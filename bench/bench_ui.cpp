// The main window at the size of a large Tiny Tafel: a keystroke in the data
// lines of a document of 100,000 lines, screen presented, on a terminal of
// 80x25 and of 200x60 (the list then shows 45 rows of 198 columns).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "generate/generation.h"
#include "support/paf_builder.h"
#include "ui/ttmain.h"

namespace kinfold {
namespace {

// Two keys pressed in turns in the surname list of a main window holding
// `lines`, with the screen presented after each, on a screen of the
// benchmark's rows and columns.
void KeystrokesInTheMainList(benchmark::State& state, std::vector<std::string> lines, int first_key,
                             int second_key) {
  HeadlessBackend backend(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Application app(backend);
  Ttmain& main = app.Load<Ttmain>("");
  main.document().AddLines(std::move(lines));
  main.LinesChanged();
  main.Show();
  main.List2.SetFocus();
  main.List2.set_list_index(50000);
  app.Run();
  bool first = true;
  for (auto _ : state) {
    backend.Press(first ? first_key : second_key);
    first = !first;
    app.Run();
  }
  benchmark::DoNotOptimize(backend.present_count());
}

void BM_KeystrokeInDataLinesOf100k(benchmark::State& state) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) {
    char text[96];
    std::snprintf(text, sizeof text, "S%03d 1820.1950 SURNAME%06d\\Kent/Sussex", i % 1000, i);
    lines.push_back(text);
  }
  KeystrokesInTheMainList(state, std::move(lines), keys::kDown, keys::kUp);
}
BENCHMARK(BM_KeystrokeInDataLinesOf100k)
    ->ArgNames({"rows", "cols"})
    ->Args({25, 80})
    ->Args({60, 200})
    ->Unit(benchmark::kMicrosecond);

// The worst case of the same: End and Home, so that every row of the list
// changes each keystroke, over 100,000 lines of the longest legal length
// (79 characters, 1,000 codes, distinct surnames, long place lists).
void BM_EndHomeKeystrokeInLongLinesOf100k(benchmark::State& state) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "S%03d 1820 1950 SURNAME%06d\\Kent, Canterbury/Sussex, Lewes, St Anne", i % 1000,
                  i);
    std::string line = text;
    line.resize(79, 'X');
    lines.push_back(std::move(line));
  }
  KeystrokesInTheMainList(state, std::move(lines), keys::kEnd, keys::kHome);
}
BENCHMARK(BM_EndHomeKeystrokeInLongLinesOf100k)
    ->ArgNames({"rows", "cols"})
    ->Args({25, 80})
    ->Args({60, 200})
    ->Unit(benchmark::kMicrosecond);

// The synthetic DataSet of 65,535 individuals, written once.
const std::string& SyntheticDataSet() {
  static const std::string dir = [] {
    std::string path = "/tmp/kinfold-bench-ui-paf";
    std::filesystem::create_directories(path);
    (void)testing::MakeSyntheticDataSet({.seed = 7, .individuals = 65535}).WriteTo(path);
    return path + "/";
  }();
  return dir;
}

// A complete generation as the menu runs it, with the progress box, against
// the same run called directly: the difference is what the screen costs.
void BM_CompleteGenerationFromTheMenu(benchmark::State& state) {
  const std::string& data_set = SyntheticDataSet();
  for (auto _ : state) {
    state.PauseTiming();
    HeadlessBackend backend;
    Application app(backend);
    Ttmain& main = app.Load<Ttmain>("");
    main.SetDefaultDataSet(data_set);
    main.Show();
    app.Run();
    state.ResumeTiming();
    main.RunGeneration(GenerationKind::kComplete, 0);
    app.Run();
    benchmark::DoNotOptimize(main.document().LineCount());
  }
}
BENCHMARK(BM_CompleteGenerationFromTheMenu)->Unit(benchmark::kMillisecond);

void BM_CompleteGenerationDirect(benchmark::State& state) {
  const std::string& data_set = SyntheticDataSet();
  for (auto _ : state) {
    TafelDocument doc;
    benchmark::DoNotOptimize(GenerateComplete(data_set, doc, {}).ok());
    UpdateCountLine(doc);
    benchmark::DoNotOptimize(doc.LineCount());
  }
}
BENCHMARK(BM_CompleteGenerationDirect)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kinfold

BENCHMARK_MAIN();
