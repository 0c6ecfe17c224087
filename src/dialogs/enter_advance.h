#pragma once

#include "forms/control.h"

namespace kinfold {

constexpr int kCharEnter = 13;

// Lets Enter move the focus on as Tab would: `control` (the focused control,
// or the frame that holds it) is disabled, so the engine passes the focus to
// the next tab stop, and is enabled again once the focus has left it.
void EnterAdvance(Control& control);

}  // namespace kinfold
