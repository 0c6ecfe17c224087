/*
 * Builds the printer port dialog, where OK answers the chosen port's name and Cancel closes
 * without an answer.
 */
#include "ui/printout.h"

namespace kinfold {

Printout::Printout(Application& app) : Dialog(app, "Printout") {
  set_caption("Print");
  Move(6, 17, 9, 31);
  set_control_box(false);
  PlaceControls({
      {Frame2, 1, 2, 5, 13},
      {Command1, 1, 18, 3, 10},
      {Command2, 4, 18, 3, 10},
  });
  Frame2.set_caption("&Location");
  for (int i = 0; i < 3; ++i) {
    Option3[i].Move(i, 0, 1, 9);
    Option3[i].set_caption("LPT&" + std::to_string(i + 1));
  }
  Option3[0].set_value(true);
  Command1.set_caption("OK");
  Command1.set_default(true);
  Command2.set_caption("Cancel");
  Command2.set_cancel(true);

  // Options count from 0 and ports from 1: the second option, index 1, answers "LPT2".
  Command1.on_click = [this] { Done("LPT" + std::to_string(SelectedOption(Frame2) + 1)); };
  Command2.on_click = [this] { Unload(); };
}

}  // namespace kinfold
