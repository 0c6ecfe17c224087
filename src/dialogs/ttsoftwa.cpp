#include "dialogs/ttsoftwa.h"

#include "dialogs/header_boxes.h"
#include "document/entry_fields.h"

namespace kinfold {

Ttsoftwa::Ttsoftwa(Application& app, MainWindowAccess& main) : Form(app, "Ttsoftwa"), main_(main) {
  set_caption("Submitters Software");
  Move(4, 15, 13, 47);
  set_control_box(true);
  Text1.Move(1, 2, 3, 42);
  Text1.set_border(true);
  Label1.Move(5, 2, 6, 24);
  Label1.set_border(true);
  Label1.set_caption(
      "Optional.  This should contain the Name and version number of the software you use.");
  Command1.Move(5, 34, 3, 10);
  Command1.set_caption("OK");
  Command1.set_default(true);
  Command1.on_click = [this] {
    const int slot = Slot();
    main_.document().SetHeader(slot, TafelDocument::SlotCode(slot) + Text1.text());
    main_.SlotsChanged();
    Unload();
  };
  Command2.Move(8, 34, 3, 10);
  Command2.set_caption("Cancel");
  Command2.set_cancel(true);
  Command2.on_click = [this] { Unload(); };
  on_load = [this] {
    Text1.set_text(SlotBoxText(main_.document().Header(Slot())));
    Text1.SelectAll();
  };
}

int Ttsoftwa::Slot() const { return 15; }

}  // namespace kinfold
