/*
 * Builds the phone number form around one text box, which AttachSingleBox connects to the buttons
 * and to the slot that Slot finds for code T through the main window.
 */
#include "dialogs/ttphone.h"

#include "dialogs/header_boxes.h"
#include "document/entry_fields.h"

namespace kinfold {

Ttphone::Ttphone(Application& app, MainWindowAccess& main)
    : EntryDialog(app, "Ttphone"), main_(main) {
  set_caption("Submitters Phone Number");
  Move(5, 15, 13, 48);
  set_control_box(true);
  PlaceControls({
      {Label1, 5, 2, 5, 24},
      {Command1, 4, 33, 3, 10},
      {Command2, 7, 33, 3, 10},
  });
  Label1.set_border(true);
  Label1.set_caption("Optional.  The phone number of the person submitting the data.");
  // The lambda captures this form, so it must not be called after the form is gone.
  AttachSingleBox(
      *this, main_, Text1, Command1, Command2, [this] { return Slot(); }, SlotBoxText);
}

int Ttphone::Slot() const { return SlotForCode(main_, 'T'); }

}  // namespace kinfold
