// The main window's generation, printing and data set commands.
#include "ui/ttmain.h"

namespace kinfold {

void Ttmain::PrintTafel() {}

void Ttmain::GenerateCompleteCommand() {}

void Ttmain::GenerateAncestorsCommand() {}

void Ttmain::GenerateDescendantsCommand() {}

void Ttmain::ShowDataSetSettings() {}

}  // namespace kinfold
