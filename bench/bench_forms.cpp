// The forms engine's two costs that the program leans on: a keystroke in a
// list of 100,000 items, and 65,535 progress texts during long work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "forms/forms.h"

namespace kinfold {
namespace {

class Items : public ListModel {
 public:
  int Count() const override { return 100000; }
  std::string Item(int index) const override {
    char text[96];
    std::snprintf(text, sizeof text, "S%03d 1820.1950 SURNAME%06d\\Kent/Sussex", index % 1000,
                  index);
    return text;
  }
};

class ListForm : public Form {
 public:
  explicit ListForm(Application& app) : Form(app, "Main") {
    set_maximized(true);
    set_caption("Kinfold");
    List1.Move(1, 0, 10, 78);
    List2.Move(11, 0, 10, 78);
    List2.set_model(&items_);
    for (int i = 0; i < 20; ++i) List1.AddItem("N slot " + std::to_string(i));
  }
  ListBox List1{*this, "List1"};
  ListBox List2{*this, "List2"};

 private:
  Items items_;
};

// One key handled and the screen composed and presented, per iteration.
void BM_KeystrokeInHundredThousandItemList(benchmark::State& state) {
  HeadlessBackend backend;
  Application app(backend);
  ListForm& form = app.Load<ListForm>();
  form.Show();
  form.List2.SetFocus();
  form.List2.set_list_index(50000);
  app.Run();
  bool down = true;
  for (auto _ : state) {
    backend.Press(down ? keys::kDown : keys::kUp);
    down = !down;
    app.Run();
  }
  benchmark::DoNotOptimize(backend.present_count());
}
BENCHMARK(BM_KeystrokeInHundredThousandItemList)->Unit(benchmark::kMicrosecond);

// A generation run's progress: 65,535 texts, each followed by the redraw
// request, inside one handler. Compare with the formatting alone below.
void BM_ProgressTexts(benchmark::State& state) {
  HeadlessBackend backend;
  Application app(backend);
  app.Load<ListForm>().Show();
  app.Run();
  for (auto _ : state) {
    ShowPleaseWait(app, "GENERATING TAFEL", "Please wait Generating TAFEL...", 44);
    const auto text = PleaseWaitTextSink(app);
    for (int i = 1; i <= 65535; ++i) {
      text("Please wait Processing Record " + std::to_string(i) + "...");
    }
    HidePleaseWait(app);
  }
}
BENCHMARK(BM_ProgressTexts)->Unit(benchmark::kMillisecond);

void BM_ProgressTextsFormattingOnly(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 1; i <= 65535; ++i) {
      std::string text = "Please wait Processing Record " + std::to_string(i) + "...";
      benchmark::DoNotOptimize(text);
    }
  }
}
BENCHMARK(BM_ProgressTextsFormattingOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kinfold

BENCHMARK_MAIN();
