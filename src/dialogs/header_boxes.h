#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/main_window_access.h"
#include "forms/controls.h"

namespace kinfold {

// The dialogs that edit the run of header slots of one code, one stacked box
// per slot (address, communications service, remarks).
class HeaderBoxes {
 public:
  HeaderBoxes(MainWindowAccess& main, char code, std::vector<TextBox*> boxes, CommandButton& ok,
              CommandButton& cancel);

  // Each box gets its slot's text without the code and the blanks after it,
  // all of it selected so that typing replaces it.
  void Fill();
  // Each slot becomes its code + its box's text, in slot order.
  void Write();
  // The focus goes to the box of the slot selected in the main window; any
  // other selection leaves it where it is.
  void FocusSelectedSlot();

  // Lays the boxes out one a row from row 1, at `left`, 42 columns wide, and
  // gives the form its behaviour: the boxes filled on load, the focus put in
  // the selected slot's box whenever it is drawn, OK writing every slot and
  // closing, Cancel (Esc) closing without a change.
  void Attach(Form& form, int left);

 private:
  // Enter moves down the boxes to the OK button; Down does the same and Up
  // goes back, from the first box to Cancel, both when the key is released.
  void WireKeys();

  MainWindowAccess& main_;
  int first_slot_;
  std::vector<TextBox*> boxes_;
  CommandButton& ok_;
  CommandButton& cancel_;
};

// The buttons every entry dialog has: OK runs `write` and closes the form;
// Cancel, which also answers Esc, closes it without a change.
void WireOkCancel(Form& form, CommandButton& ok, CommandButton& cancel,
                  std::function<void()> write);

// A dialog of one framed box for one slot (name, telephone, software): the
// box at 1, 2, 3 rows by 42, filled on load from the slot by `box_text` with
// all of it selected; OK, which answers Enter, writes the code + the box's
// text. `slot` says which slot, asked at load and again at OK.
void AttachSingleBox(Form& form, MainWindowAccess& main, TextBox& box, CommandButton& ok,
                     CommandButton& cancel, std::function<int()> slot,
                     std::string (*box_text)(std::string_view));

// The slot a single-line dialog of `code` ('N', 'T') edits: the slot
// selected in the main window when it carries that code, else the code's own
// slot. A selection moved to a line of another kind while the dialog was open
// thus never gets a line of this kind written over it.
int SlotForCode(MainWindowAccess& main, char code);

// The stacked one-row boxes: bright white on blue, no frame.
void StyleStackedBox(TextBox& box);

}  // namespace kinfold
