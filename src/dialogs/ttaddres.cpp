/*
 * Builds the submitter's address form: it places the label and the two buttons, then has the
 * HeaderBoxes member, already bound to the five text boxes and both buttons, attach itself to the
 * form.
 */
#include "dialogs/ttaddres.h"

namespace kinfold {

Ttaddres::Ttaddres(Application& app, MainWindowAccess& main)
    : EntryDialog(app, "Ttaddres"), main_(main) {
  set_caption("Submitters Address");
  Move(3, 9, 17, 59);
  set_control_box(true);
  PlaceControls({
      {Label1, 8, 2, 6, 38},
      {Command1, 8, 45, 3, 10},
      {Command2, 11, 45, 3, 10},
  });
  Label1.set_border(true);
  Label1.set_caption(
      "Optional.  Data Entry is free form text.  It is a good idea to include a address so others "
      "may be able to contact you to exchange information.");
  Command1.set_caption("E&xit");
  boxes_.Attach(*this, 2);
}

}  // namespace kinfold
