#include "dialogs/ttremark.h"

namespace kinfold {

Ttremark::Ttremark(Application& app, MainWindowAccess& main) : Form(app, "Ttremark"), main_(main) {
  set_caption("Submitters Remarks");
  Move(5, 15, 13, 47);
  set_control_box(true);
  Label1.Move(5, 1, 5, 29);
  Label1.set_border(true);
  Label1.set_caption(
      "Optional.  Any remarks that would be helpful to anyone reading the Tiny Tafel.");
  Command1.Move(5, 34, 3, 10);
  Command1.set_caption("OK");
  Command2.Move(8, 34, 3, 10);
  boxes_.Attach(*this, 1);
}

}  // namespace kinfold
