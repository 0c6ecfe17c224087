// The main window's editing by hand: the editors of the header slots, the
// surname dialog, and the not-added panel.
#include "ui/ttmain.h"

namespace kinfold {

void Ttmain::OpenSlotEditor() {
  const std::string slot = List1.text();
  if (slot.size() < 2 || slot[1] != ' ') return;
  if (slot[0] == 'Z') EditCountLine();
}

void Ttmain::ShowSurnameDialog(bool) {}

void Ttmain::OpenNotAddedPanel() {}

void Ttmain::CloseNotAddedPanel(bool) {}

void Ttmain::AdoptSelectedEntry() {}

void Ttmain::ToggleNotAddedMark() {}

}  // namespace kinfold
