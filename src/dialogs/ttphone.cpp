#include "dialogs/ttphone.h"

#include "dialogs/header_boxes.h"
#include "document/entry_fields.h"

namespace kinfold {

Ttphone::Ttphone(Application& app, MainWindowAccess& main) : Form(app, "Ttphone"), main_(main) {
  set_caption("Submitters Phone Number");
  Move(5, 15, 13, 48);
  set_control_box(true);
  Text1.Move(1, 2, 3, 42);
  Text1.set_border(true);
  Label1.Move(5, 2, 5, 24);
  Label1.set_border(true);
  Label1.set_caption("Optional.  The phone number of the person submitting the data.");
  Command1.Move(4, 33, 3, 10);
  Command1.set_caption("OK");
  Command1.set_default(true);
  Command1.on_click = [this] {
    const int slot = Slot();
    main_.document().SetHeader(slot, TafelDocument::SlotCode(slot) + Text1.text());
    main_.SlotsChanged();
    Unload();
  };
  Command2.Move(7, 33, 3, 10);
  Command2.set_caption("Cancel");
  Command2.set_cancel(true);
  Command2.on_click = [this] { Unload(); };
  on_load = [this] {
    Text1.set_text(SlotBoxText(main_.document().Header(Slot())));
    Text1.SelectAll();
  };
}

int Ttphone::Slot() const { return SlotForCode(main_, "T ", 6); }

}  // namespace kinfold
