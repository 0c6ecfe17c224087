#include "dialogs/ttcomm.h"

namespace kinfold {

TtComm::TtComm(Application& app, MainWindowAccess& main) : Form(app, "TtComm"), main_(main) {
  set_caption("Submitters Communications Service");
  Move(3, 9, 17, 52);
  set_control_box(true);
  Label1.Move(8, 2, 6, 29);
  Label1.set_border(true);
  Label1.set_caption(
      "Optional.  Generally these lines will be in the form \"Name of Service/Telephone Number.\"");
  Command1.Move(7, 37, 3, 10);
  Command1.set_caption("E&xit");
  Command2.Move(11, 37, 3, 10);
  boxes_.Attach(*this, 2);
}

}  // namespace kinfold
