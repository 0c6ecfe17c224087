#pragma once

#include "document/tafel_document.h"
#include "forms/controls.h"

namespace kinfold {

// What the entry dialogs use of the main window: the document and the two
// lists that show it. A dialog reads the selection of List1 or List2 when it
// loads and again when the user confirms, writes whole lines into the
// document, and then calls SlotsChanged or LinesChanged so the lists show
// the new text.
class MainWindowAccess {
 public:
  virtual ~MainWindowAccess() = default;
  virtual TafelDocument& document() = 0;
  // The header slots, item i is slot i.
  virtual ListBox& SlotList() = 0;
  // The data lines, in document order.
  virtual ListBox& LineList() = 0;
  virtual void SlotsChanged() = 0;
  virtual void LinesChanged() = 0;
};

}  // namespace kinfold
