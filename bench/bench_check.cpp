// Checking a tafel of a million lines in memory, and the Timeline window of
// a 100,000-line document: opened (bars built, first screen presented) and
// one keystroke in it, screen presented.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check/tafel_check.h"
#include "forms/forms.h"
#include "ui/ttmain.h"
#include "ui/tttimeline.h"

namespace kinfold {
namespace {

// Times a check of one large text held in memory, then the opening of a timeline and a keystroke
// in it over a loaded main window. SurnameLines feeds all three: its lines share the code S655 and
// differ by a running surname number. The data is built before each timed loop, so its cost stays
// out of the figures.
std::vector<std::string> SurnameLines(int count) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char text[96];
    std::snprintf(text, sizeof text, "S655 %04d.%04d:SURNAME%06d\\Kent/Sussex", 1500 + i % 300,
                  1800 + i % 200, i);
    lines.push_back(text);
  }
  return lines;
}

void BM_CheckMillionLines(benchmark::State& state) {
  // The count in the Z line must equal the number of lines appended below.
  std::string text = "N Ann Example\r\nZ 1000000 Kinfold\r\n";
  for (const std::string& line : SurnameLines(1000000)) text.append(line).append("\r\n");
  text += "W 05 Mar 1994\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(CheckTafelText(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CheckMillionLines)->Unit(benchmark::kMillisecond);

// Members initialise in declaration order: app needs backend, and main is loaded from app. The
// lines go straight into the document, so LinesChanged has to follow before the window is shown.
struct TimelineFixture {
  HeadlessBackend backend;
  Application app{backend};
  Ttmain& main = app.Load<Ttmain>("");
  TimelineFixture() {
    main.document().AddLines(SurnameLines(100000));
    main.LinesChanged();
    main.Show();
    app.Run();
  }
};

void BM_TimelineOpenOf100k(benchmark::State& state) {
  TimelineFixture f;
  for (auto _ : state) {
    Tttimeline& timeline = f.app.Load<Tttimeline>(f.main.document());
    timeline.Show();
    f.app.Present();
    // Closing is timed too; without it the windows of earlier iterations would pile up.
    timeline.Unload();
    f.app.Run();
  }
}
BENCHMARK(BM_TimelineOpenOf100k)->Unit(benchmark::kMillisecond);

void BM_TimelineKeystrokeOf100k(benchmark::State& state) {
  TimelineFixture f;
  Tttimeline& timeline = f.app.Load<Tttimeline>(f.main.document());
  timeline.Show();
  timeline.List1.set_list_index(50000);
  f.app.Run();
  bool down = true;
  // Down and Up alternate, so the keys work around item 50000 however many iterations run.
  for (auto _ : state) {
    f.backend.Press(down ? keys::kDown : keys::kUp);
    down = !down;
    f.app.Run();
  }
  benchmark::DoNotOptimize(f.backend.present_count());
}
BENCHMARK(BM_TimelineKeystrokeOf100k)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kinfold

BENCHMARK_MAIN();
