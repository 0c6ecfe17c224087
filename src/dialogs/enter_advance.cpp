#include "dialogs/enter_advance.h"

namespace kinfold {

void EnterAdvance(Control& control) {
  // Disabling moves the focus at once, so the control can take it again as
  // soon as the call returns.
  control.set_enabled(false);
  control.set_enabled(true);
}

}  // namespace kinfold
