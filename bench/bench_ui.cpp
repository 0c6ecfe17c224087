// The main window at the size of a large Tiny Tafel: a keystroke in the data
// lines of a document of 100,000 lines, screen presented.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "ui/ttmain.h"

namespace kinfold {
namespace {

void BM_KeystrokeInDataLinesOf100k(benchmark::State& state) {
  HeadlessBackend backend;
  Application app(backend);
  Ttmain& main = app.Load<Ttmain>("");
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) {
    char text[96];
    std::snprintf(text, sizeof text, "S%03d 1820.1950 SURNAME%06d\\Kent/Sussex", i % 1000, i);
    lines.push_back(text);
  }
  main.document().AddLines(std::move(lines));
  main.LinesChanged();
  main.Show();
  main.List2.SetFocus();
  main.List2.set_list_index(50000);
  app.Run();
  bool down = true;
  for (auto _ : state) {
    backend.Press(down ? keys::kDown : keys::kUp);
    down = !down;
    app.Run();
  }
  benchmark::DoNotOptimize(backend.present_count());
}
BENCHMARK(BM_KeystrokeInDataLinesOf100k)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kinfold

BENCHMARK_MAIN();
