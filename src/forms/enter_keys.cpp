#include "forms/enter_keys.h"

#include <utility>

namespace kinfold {
namespace {

void MoveFocusPast(Control& past) {
  // Disabling moves the focus at once, so the control can take it again as
  // soon as the call returns.
  past.set_enabled(false);
  past.set_enabled(true);
}

}  // namespace

void EnterMovesTo(Control& from, Control& to) {
  EnterRuns(from, [&to] { to.SetFocus(); });
}

void EnterMovesPast(Control& from, Control& past) {
  EnterRuns(from, [&past] { MoveFocusPast(past); });
}

void EnterRuns(Control& from, std::function<void()> action) {
  from.on_key_press = [action = std::move(action)](int& key) {
    if (key != chars::kEnter) return;
    key = 0;
    action();
  };
}

}  // namespace kinfold
