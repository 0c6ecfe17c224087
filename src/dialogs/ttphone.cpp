#include "dialogs/ttphone.h"

#include "dialogs/header_boxes.h"
#include "document/entry_fields.h"

namespace kinfold {

Ttphone::Ttphone(Application& app, MainWindowAccess& main) : Form(app, "Ttphone"), main_(main) {
  set_caption("Submitters Phone Number");
  Move(5, 15, 13, 48);
  set_control_box(true);
  Label1.Move(5, 2, 5, 24);
  Label1.set_border(true);
  Label1.set_caption("Optional.  The phone number of the person submitting the data.");
  Command1.Move(4, 33, 3, 10);
  Command2.Move(7, 33, 3, 10);
  AttachSingleBox(
      *this, main_, Text1, Command1, Command2, [this] { return Slot(); }, SlotBoxText);
}

int Ttphone::Slot() const { return SlotForCode(main_, 'T'); }

}  // namespace kinfold
