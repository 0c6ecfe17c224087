/*
 * Builds a small dialog that offers two sources and turns the choice into a MatchSource. The
 * constructor places the controls, fills in the earlier name and wires the events. OK runs Answer,
 * which ends through Done with a value, while Cancel unloads the form without one.
 */
#include "ui/ttmatsrc.h"

#include "forms/enter_keys.h"

namespace kinfold {

Ttmatsrc::Ttmatsrc(Application& app, const std::string& name, const std::string& server)
    : Dialog(app, "Ttmatsrc") {
  set_caption("MATCHING TAFEL");
  Move(6, 6, 12, 68);
  set_control_box(false);
  PlaceControls({
      {Label1, 0, 2, 2, 50},
      {Option1[0], 2, 2, 1, 22},
      {Text1, 3, 6, 1, 44},
      {Option1[1], 5, 2, 1, 22},
      {Label2, 6, 6, 2, 44},
      {Command1, 1, 54, 3, 10},
      {Command2, 4, 54, 3, 10},
  });
  Label1.set_use_mnemonic(false);
  Label1.set_caption("Type the name of another tafel, or of a\r\ndirectory of tafels:");
  Option1[0].set_caption("A &file or folder");
  Option1[1].set_caption("On the &server");
  Text1.set_border(true);
  Label2.set_use_mnemonic(false);
  Label2.set_caption(server.empty() ? "(none is set: Server= in the [Sharing]\r\nsection of "
                                      "KINFOLD.INI)"
                                    : server);
  Command1.set_caption("OK");
  Command1.set_default(true);
  Command2.set_caption("Cancel");
  Command2.set_cancel(true);

  Option1[0].set_value(true);
  Text1.set_text(name);
  Text1.SelectAll();
  // Assigned after set_text above, so filling in the name does not run it. Clearing the box leaves
  // the choice as it is.
  Text1.on_change = [this] {
    if (!Text1.text().empty()) Option1[0].set_value(true);
  };
  Command1.on_click = [this] { Answer(); };
  Command2.on_click = [this] { Unload(); };
  on_load = [this] { Text1.SetFocus(); };
}

void Ttmatsrc::Answer() {
  if (Option1[1].value()) {
    // The name stays empty here even when Text1 holds one.
    Done({true, ""});
  } else if (!Text1.text().empty()) {
    Done({false, Text1.text()});
  } else {
    Unload();
  }
}

}  // namespace kinfold
