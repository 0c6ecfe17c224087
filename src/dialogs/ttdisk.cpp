/*
 * Edits the diskette line of the header as a diameter option and two text boxes. The constructor
 * sets the layout, the Enter path from the options through format and capacity to OK, and the
 * callbacks. On loading, Fill splits the stored line into the controls; on OK, Write composes it
 * again and tells the main window that the slots changed.
 */
#include "dialogs/ttdisk.h"

#include <algorithm>

#include "dialogs/header_boxes.h"
#include "document/entry_fields.h"
#include "forms/enter_keys.h"
#include "host/cp437.h"

namespace kinfold {
namespace {

// Indexed by the option's position in Frame1, so 3, 5 and 8 must stay in the order of Option1 to
// Option3.
constexpr char kDiameters[] = {'3', '5', '8'};

}  // namespace

Ttdisk::Ttdisk(Application& app, MainWindowAccess& main) : EntryDialog(app, "Ttdisk"), main_(main) {
  set_caption("Submitters Disk Information");
  Move(4, 6, 15, 70);
  set_control_box(true);
  PlaceControls({
      {Label1, 2, 2, 1, 19},
      {Frame1, 1, 21, 3, 26},
      {Option1, 0, 1, 1, 7},
      {Option2, 0, 9, 1, 7},
      {Option3, 0, 17, 1, 8},
      {Label2, 4, 4, 1, 17},
      {Text1, 4, 21, 1, 16},
      {Label3, 4, 39, 1, 29},
      {Label4, 5, 2, 1, 19},
      {Text2, 5, 21, 1, 16},
      {Label5, 5, 39, 1, 29},
      {Label6, 7, 9, 5, 28},
      {Command1, 7, 46, 3, 10},
      {Command2, 10, 46, 3, 10},
  });
  Label1.set_caption("Diskette Diameter:");
  // The inch sizes in code page 437: 3 1/2, 5 1/4 and 8 with an inch mark.
  Option1.set_caption(std::string("3") + cp437::kOneHalf + "\"");
  Option2.set_caption(std::string("5") + cp437::kOneQuarter + "\"");
  Option3.set_caption("8\"");
  Option1.set_value(true);
  Label2.set_caption("Diskette Format:");
  StyleStackedBox(Text1);
  Label3.set_caption("(MS-DOS, AppleII, MAC, ect.)");
  Label4.set_caption("Diskette Capacity:");
  StyleStackedBox(Text2);
  Label5.set_caption("(360, 720, 1200, 1440, ect.)");
  Label6.set_border(true);
  Label6.set_caption("Optional.  It is included to enable exchange of diskettes with others.");
  Command1.set_caption("OK");
  WireOkCancel(*this, Command1, Command2, [this] { Write(); });

  EnterMovesTo(Option1, Text1);
  EnterMovesTo(Option2, Text1);
  EnterMovesTo(Option3, Text1);
  EnterMovesTo(Text1, Text2);
  EnterMovesTo(Text2, Command1);
  on_load = [this] { Fill(); };
}

void Ttdisk::Fill() {
  const std::string& line = main_.document().Header(kDiskSlot);
  const DiskFields disk = SplitDiskLine(line);
  // A diameter that matches none of the three leaves the first option chosen, as the constructor
  // set it.
  for (int i = 0; i < 3; ++i) {
    if (disk.diameter == kDiameters[i]) SelectOption(Frame1, i);
  }
  // A line without a slash has no separate format and capacity, so both boxes are left untouched;
  // the diameter has already been applied by then.
  if (line.find('/') == std::string::npos) return;
  Text1.set_text(disk.format);
  Text1.SelectAll();
  Text2.set_text(disk.capacity);
  Text2.SelectAll();
}

void Ttdisk::Write() {
  // With either box empty the stored line stays as it was and the main window is not notified.
  // With the second option, "MS-DOS" and "1200", the fields composed are 5, MS-DOS and 1200.
  if (Text1.text().empty() || Text2.text().empty()) return;
  // One diameter is always chosen: the first until another is.
  const char diameter = kDiameters[std::max(SelectedOption(Frame1), 0)];
  main_.document().SetHeader(kDiskSlot, ComposeDiskLine({diameter, Text1.text(), Text2.text()}));
  main_.SlotsChanged();
}

}  // namespace kinfold
