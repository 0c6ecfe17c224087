/*
 * Turns scripted input into a queue of events and keeps a copy of the last presented screen, so
 * that forms run without a terminal. The input methods append at the back while WaitEvent and
 * PollEvent take from the front, so events arrive in script order.
 */
#include "forms/headless_backend.h"

#include <cstdio>
#include <cstdlib>

namespace kinfold {

HeadlessBackend::HeadlessBackend()
    : on_starved_([] {
        std::fprintf(stderr, "HeadlessBackend: a modal loop waits on an empty input queue\n");
        std::abort();
      }) {}

HeadlessBackend::HeadlessBackend(int rows, int cols) : HeadlessBackend() {
  rows_ = rows;
  cols_ = cols;
}

void HeadlessBackend::Press(const Key& key) {
  Event e;
  e.kind = EventKind::kKey;
  e.key = key;
  queue_.push_back(std::move(e));
}

void HeadlessBackend::Type(std::string_view text) {
  // The cast keeps bytes from 0x80 up positive where char is signed: 0xE9 gives 233, not -23.
  for (char c : text) Press(Key::Char(static_cast<unsigned char>(c)));
}

namespace {
Event MouseAt(int row, int col, MouseAction action) {
  Event e;
  e.kind = EventKind::kMouse;
  e.mouse = MouseEvent{row, col, action};
  return e;
}
}  // namespace

void HeadlessBackend::Click(int row, int col) {
  queue_.push_back(MouseAt(row, col, MouseAction::kClick));
}

void HeadlessBackend::DoubleClick(int row, int col) {
  // The first press arrives as a plain click, as KeyDecoder::Click reports it.
  queue_.push_back(MouseAt(row, col, MouseAction::kClick));
  queue_.push_back(MouseAt(row, col, MouseAction::kDoubleClick));
}

void HeadlessBackend::Wheel(int row, int col, bool up) {
  queue_.push_back(MouseAt(row, col, up ? MouseAction::kWheelUp : MouseAction::kWheelDown));
}

void HeadlessBackend::Resize(int width, int height) {
  Event e;
  e.kind = EventKind::kResize;
  e.width = width;
  e.height = height;
  queue_.push_back(std::move(e));
}

void HeadlessBackend::Then(std::function<void()> step) {
  Event e;
  e.kind = EventKind::kCall;
  e.call = std::move(step);
  queue_.push_back(std::move(e));
}

bool HeadlessBackend::Shows(std::string_view text) const {
  return Text().find(text) != std::string::npos;
}

void HeadlessBackend::Present(const Screen& screen) {
  // Change counts compare only within one grid; another grid is copied whole. The old shown_count_
  // is needed here, so it is updated afterwards.
  if (screen.grid() == shown_grid_) {
    screen_.TakeRowsChangedSince(screen, shown_count_);
  } else {
    screen_ = screen;
  }
  shown_grid_ = screen.grid();
  shown_count_ = screen.change_count();
  ++present_count_;
}

std::optional<Event> HeadlessBackend::WaitEvent(bool nested) {
  if (queue_.empty()) {
    // Should the handler return, the caller still gets nothing, even if the handler queued events.
    if (nested && on_starved_) on_starved_();
    return std::nullopt;
  }
  Event e = std::move(queue_.front());
  queue_.pop_front();
  return e;
}

std::optional<Event> HeadlessBackend::PollEvent() {
  // A step at the front also holds back the keys behind it: after Press, Then, Press, polling
  // yields one key.
  if (queue_.empty() || queue_.front().kind == EventKind::kCall) return std::nullopt;
  Event e = std::move(queue_.front());
  queue_.pop_front();
  return e;
}

}  // namespace kinfold
