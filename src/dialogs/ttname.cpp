#include "dialogs/ttname.h"

#include "dialogs/header_boxes.h"
#include "document/entry_fields.h"

namespace kinfold {

Ttname::Ttname(Application& app, MainWindowAccess& main) : Form(app, "Ttname"), main_(main) {
  set_caption("Submitters Name");
  Move(4, 7, 15, 63);
  set_control_box(true);
  Text1.Move(1, 2, 3, 42);
  Text1.set_border(true);
  Label1.Move(5, 2, 7, 42);
  Label1.set_border(true);
  Label1.set_caption(
      "This item is mandatory.   Data Entry is free form text. If submitting to the Tafel Matching "
      "System (TMS) you MUST spell your name the same as it is on the BBS.");
  Command1.Move(1, 50, 3, 10);
  Command1.set_caption("OK");
  Command1.set_default(true);
  Command1.on_click = [this] {
    const int slot = Slot();
    main_.document().SetHeader(slot, TafelDocument::SlotCode(slot) + Text1.text());
    main_.SlotsChanged();
    Unload();
  };
  Command2.Move(5, 50, 3, 10);
  Command2.set_caption("Cancel");
  Command2.set_cancel(true);
  Command2.on_click = [this] { Unload(); };
  on_load = [this] {
    Text1.set_text(NameBoxText(main_.document().Header(Slot())));
    Text1.SelectAll();
  };
}

int Ttname::Slot() const { return SlotForCode(main_, "N ", 0); }

}  // namespace kinfold
