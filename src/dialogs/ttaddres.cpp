#include "dialogs/ttaddres.h"

namespace kinfold {

Ttaddres::Ttaddres(Application& app, MainWindowAccess& main) : Form(app, "Ttaddres"), main_(main) {
  set_caption("Submitters Address");
  Move(3, 9, 17, 59);
  set_control_box(true);
  Label1.Move(8, 2, 6, 38);
  Label1.set_border(true);
  Label1.set_caption(
      "Optional.  Data Entry is free form text.  It is a good idea to include a address so others "
      "may be able to contact you to exchange information.");
  Command1.Move(8, 45, 3, 10);
  Command1.set_caption("E&xit");
  Command2.Move(11, 45, 3, 10);
  boxes_.Attach(*this, 2);
}

}  // namespace kinfold
