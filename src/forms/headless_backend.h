#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "forms/backend.h"

namespace kinfold {

// A backend for tests: input from a scripted queue, the screen kept to be
// read back as text and colours.
//
//   HeadlessBackend backend;
//   Application app(backend);
//   ... load and show forms ...
//   backend.Type("Smith");
//   backend.Press(Key::Named(keys::kReturn));
//   backend.Then([&] { EXPECT_EQ(backend.Row(3), "..."); });  // mid-script
//   app.Run();  // returns when the queue is empty
//
// A modal loop that waits on an empty queue would wait forever on a
// terminal; here it calls the starved handler (tests make it a failure) and
// every event loop returns at once.
class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  // A terminal of `rows` by `cols` at start.
  HeadlessBackend(int rows, int cols);

  void Press(const Key& key);
  void Press(int named_key) { Press(Key::Named(named_key)); }
  // Each byte of `text` as a typed character.
  void Type(std::string_view text);
  void Click(int row, int col);
  void DoubleClick(int row, int col);
  void Wheel(int row, int col, bool up);
  void Resize(int width, int height);
  // Runs `step` when the loop reaches it, after the screen has been drawn.
  void Then(std::function<void()> step);
  void Push(Event event) { queue_.push_back(std::move(event)); }
  bool empty() const { return queue_.empty(); }
  size_t pending() const { return queue_.size(); }

  // Called when a modal loop waits on the empty queue.
  void set_on_starved(std::function<void()> handler) { on_starved_ = std::move(handler); }

  // The screen as last presented.
  const Screen& screen() const { return screen_; }
  // Row `row` as UTF-8 (box lines and all), trailing blanks kept.
  std::string Row(int row) const { return screen_.RowUtf8(row); }
  // The whole screen as UTF-8 lines.
  std::string Text() const { return screen_.ToUtf8(); }
  // Whether `text` (UTF-8) stands anywhere on the screen.
  bool Shows(std::string_view text) const;
  int present_count() const { return present_count_; }

  void Present(const Screen& screen) override;
  std::optional<Event> WaitEvent(bool nested) override;
  // The next queued key or click; a scripted step is left for the loop.
  std::optional<Event> PollEvent() override;
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }

 private:
  int rows_ = kScreenRows;
  int cols_ = kScreenCols;
  std::deque<Event> queue_;
  std::function<void()> on_starved_;
  Screen screen_;
  // The grid and change count of the screen last presented: a screen of
  // the same grid brings only the rows marked since.
  uint64_t shown_grid_ = 0;
  uint64_t shown_count_ = 0;
  int present_count_ = 0;
};

}  // namespace kinfold
