// The main window's generation, printing and data set commands.
#include "document/tafel_file.h"
#include "host/printer.h"
#include "ui/printout.h"
#include "ui/ttmain.h"

namespace kinfold {

void Ttmain::PrintTafel() {
  set_tag("");
  app().Load<Printout>(*this, printer_port_).ShowModal();
  if (tag() != "OK") return;
  ShowPleaseWait(app(), "PRINTING TAFEL", "Please wait Printing Tafel...", 40);
  Status printed = PrintJob(printer_port_, FormatPrintout(doc_, Today()));
  HidePleaseWait(app());
  if (!printed) MsgBox(app(), printed.error().Describe(), kMbOkOnly, "PRINTING TAFEL");
}

void Ttmain::GenerateCompleteCommand() {}

void Ttmain::GenerateAncestorsCommand() {}

void Ttmain::GenerateDescendantsCommand() {}

void Ttmain::ShowDataSetSettings() {}

}  // namespace kinfold
