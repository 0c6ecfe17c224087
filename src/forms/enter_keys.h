#pragma once

#include <functional>

#include "forms/control.h"

namespace kinfold {

// The character codes that KeyPress handlers receive for keys that type no
// text (see Key::ch).
namespace chars {
constexpr int kBack = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kDelete = 127;
}  // namespace chars

// Enter in `from` moves the focus to `to`; the key goes no further.
void EnterMovesTo(Control& from, Control& to);

// Enter in `from` moves the focus on as Tab would from `past` (`from`
// itself, or the frame that holds it): `past` is disabled for a moment, so
// the engine passes the focus to the next tab stop after it.
void EnterMovesPast(Control& from, Control& past);

// Enter in `from` runs `action`; the key goes no further.
void EnterRuns(Control& from, std::function<void()> action);

}  // namespace kinfold
