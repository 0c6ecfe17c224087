/*
 * Builds the software form around one text box, which AttachSingleBox connects to the buttons and
 * to the slot given by Slot.
 */
#include "dialogs/ttsoftwa.h"

#include "dialogs/header_boxes.h"
#include "document/entry_fields.h"
#include "document/tafel_document.h"

namespace kinfold {

Ttsoftwa::Ttsoftwa(Application& app, MainWindowAccess& main)
    : EntryDialog(app, "Ttsoftwa"), main_(main) {
  set_caption("Submitters Software");
  Move(4, 15, 13, 47);
  set_control_box(true);
  PlaceControls({
      {Label1, 5, 2, 6, 24},
      {Command1, 5, 34, 3, 10},
      {Command2, 8, 34, 3, 10},
  });
  Label1.set_border(true);
  Label1.set_caption(
      "Optional.  This should contain the Name and version number of the software you use.");
  AttachSingleBox(
      *this, main_, Text1, Command1, Command2, [this] { return Slot(); }, SlotBoxText);
}

// The slot follows from the code letter alone, the first one for F, so the main window is not
// consulted.
int Ttsoftwa::Slot() const { return SlotsOf('F').first; }

}  // namespace kinfold
