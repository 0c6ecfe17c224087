/*
 * Builds the submitter's name form and leaves its one text box and two buttons to AttachSingleBox,
 * which gets the slot and the function for the box's text from here.
 */
#include "dialogs/ttname.h"

#include "dialogs/header_boxes.h"
#include "document/entry_fields.h"

namespace kinfold {

Ttname::Ttname(Application& app, MainWindowAccess& main) : EntryDialog(app, "Ttname"), main_(main) {
  set_caption("Submitters Name");
  Move(4, 7, 15, 63);
  set_control_box(true);
  PlaceControls({
      {Label1, 5, 2, 7, 42},
      {Command1, 1, 50, 3, 10},
      {Command2, 5, 50, 3, 10},
  });
  Label1.set_border(true);
  Label1.set_caption(
      "This item is mandatory.   Data Entry is free form text. If submitting to the Tafel Matching "
      "System (TMS) you MUST spell your name the same as it is on the BBS.");
  // The slot goes in as a callable, so Slot can be evaluated later than construction.
  AttachSingleBox(
      *this, main_, Text1, Command1, Command2, [this] { return Slot(); }, NameBoxText);
}

int Ttname::Slot() const { return SlotForCode(main_, 'N'); }

}  // namespace kinfold
