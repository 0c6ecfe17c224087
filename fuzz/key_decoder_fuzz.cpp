// Any bytes from the terminal: decoded in one read or byte by byte, they give
// the same keys and clicks, and once the pause has passed nothing waits.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "forms/key_decoder.h"

namespace {

using kinfold::Event;
using kinfold::KeyDecoder;

bool Same(const Event& a, const Event& b) {
  return a.kind == b.kind && a.key == b.key && a.mouse.row == b.mouse.row &&
         a.mouse.col == b.mouse.col && a.mouse.action == b.mouse.action;
}

void Append(std::vector<Event>& to, std::vector<Event> more) {
  for (Event& e : more) to.push_back(std::move(e));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const KeyDecoder::TimePoint t{std::chrono::seconds(1)};
  const KeyDecoder::TimePoint later = t + KeyDecoder::kEscapeWait;

  KeyDecoder whole;
  std::vector<Event> at_once = whole.Feed(bytes, t);
  Append(at_once, whole.Flush(later));

  KeyDecoder split;
  std::vector<Event> one_by_one;
  for (char c : bytes) Append(one_by_one, split.Feed(std::string_view(&c, 1), t));
  Append(one_by_one, split.Flush(later));

  if (whole.HasPending() || split.HasPending()) std::abort();
  if (whole.TakeRefused() != split.TakeRefused()) std::abort();
  if (at_once.size() != one_by_one.size()) std::abort();
  for (size_t i = 0; i < at_once.size(); ++i) {
    if (!Same(at_once[i], one_by_one[i])) std::abort();
    const Event& e = at_once[i];
    if (e.kind == kinfold::EventKind::kMouse && (e.mouse.row < 0 || e.mouse.col < 0)) std::abort();
    // A typed character is never a control byte, which would act as a key.
    if (e.kind == kinfold::EventKind::kKey && e.key.ch > 0 && e.key.ch < 0x20 &&
        e.key.code == 0x100 + e.key.ch) {
      std::abort();
    }
  }
  return 0;
}
