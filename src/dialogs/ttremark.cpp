/*
 * Builds the remarks form: it places the label and the two buttons, captions the first one OK and
 * attaches the HeaderBoxes member that serves the three text boxes.
 */
#include "dialogs/ttremark.h"

namespace kinfold {

Ttremark::Ttremark(Application& app, MainWindowAccess& main)
    : EntryDialog(app, "Ttremark"), main_(main) {
  set_caption("Submitters Remarks");
  Move(5, 15, 13, 47);
  set_control_box(true);
  PlaceControls({
      {Label1, 5, 1, 5, 29},
      {Command1, 5, 34, 3, 10},
      {Command2, 8, 34, 3, 10},
  });
  Label1.set_border(true);
  Label1.set_caption(
      "Optional.  Any remarks that would be helpful to anyone reading the Tiny Tafel.");
  Command1.set_caption("OK");
  boxes_.Attach(*this, 1);
}

}  // namespace kinfold
