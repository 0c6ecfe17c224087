/*
 * Builds the communications services form: it places the label and the two buttons, then attaches
 * the HeaderBoxes member that ties the five text boxes to their slots.
 */
#include "dialogs/ttcomm.h"

namespace kinfold {

TtComm::TtComm(Application& app, MainWindowAccess& main) : EntryDialog(app, "TtComm"), main_(main) {
  set_caption("Submitters Communications Service");
  Move(3, 9, 17, 52);
  set_control_box(true);
  PlaceControls({
      {Label1, 8, 2, 6, 29},
      {Command1, 7, 37, 3, 10},
      {Command2, 11, 37, 3, 10},
  });
  Label1.set_border(true);
  Label1.set_caption(
      "Optional.  Generally these lines will be in the form \"Name of Service/Telephone Number.\"");
  Command1.set_caption("E&xit");
  boxes_.Attach(*this, 2);
}

}  // namespace kinfold
