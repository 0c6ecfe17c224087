#include "dialogs/ttcomm.h"

namespace kinfold {

TtComm::TtComm(Application& app, MainWindowAccess& main) : Form(app, "TtComm"), main_(main) {
  set_caption("Submitters Communications Service");
  Move(3, 9, 17, 52);
  set_control_box(true);
  Text1.Move(1, 2, 1, 42);
  StyleStackedBox(Text1);
  Text2.Move(2, 2, 1, 42);
  StyleStackedBox(Text2);
  Text3.Move(3, 2, 1, 42);
  StyleStackedBox(Text3);
  Text4.Move(4, 2, 1, 42);
  StyleStackedBox(Text4);
  Text5.Move(5, 2, 1, 42);
  StyleStackedBox(Text5);
  Label1.Move(8, 2, 6, 29);
  Label1.set_border(true);
  Label1.set_caption(
      "Optional.  Generally these lines will be in the form \"Name of Service/Telephone Number.\"");
  Command1.Move(7, 37, 3, 10);
  Command1.set_caption("E&xit");
  Command1.on_click = [this] {
    boxes_.Write();
    Unload();
  };
  Command2.Move(11, 37, 3, 10);
  Command2.set_caption("Cancel");
  Command2.set_cancel(true);
  Command2.on_click = [this] { Unload(); };
  on_load = [this] { boxes_.Fill(); };
  on_paint = [this] { boxes_.FocusSelectedSlot(); };
}

}  // namespace kinfold
