#include "dialogs/ttremark.h"

namespace kinfold {

Ttremark::Ttremark(Application& app, MainWindowAccess& main) : Form(app, "Ttremark"), main_(main) {
  set_caption("Submitters Remarks");
  Move(5, 15, 13, 47);
  set_control_box(true);
  Text1.Move(1, 1, 1, 42);
  StyleStackedBox(Text1);
  Text2.Move(2, 1, 1, 42);
  StyleStackedBox(Text2);
  Text3.Move(3, 1, 1, 42);
  StyleStackedBox(Text3);
  Label1.Move(5, 1, 5, 29);
  Label1.set_border(true);
  Label1.set_caption(
      "Optional.  Any remarks that would be helpful to anyone reading the Tiny Tafel.");
  Command1.Move(5, 34, 3, 10);
  Command1.set_caption("OK");
  Command1.on_click = [this] {
    boxes_.Write();
    Unload();
  };
  Command2.Move(8, 34, 3, 10);
  Command2.set_caption("Cancel");
  Command2.set_cancel(true);
  Command2.on_click = [this] { Unload(); };
  on_load = [this] { boxes_.Fill(); };
  on_paint = [this] { boxes_.FocusSelectedSlot(); };
}

}  // namespace kinfold
