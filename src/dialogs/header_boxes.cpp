/*
 * Ties text boxes to header slots of the document: loading a form copies slots into boxes, OK
 * writes code and text back and then notifies the main window, and Cancel leaves the document
 * alone. HeaderBoxes serves a run of consecutive slots, AttachSingleBox one slot looked up when
 * needed, and both wire their buttons through WireOkCancel. The handlers hold references to the
 * boxes, the form and the main window, so these must live as long as the handlers can run.
 */
#include "dialogs/header_boxes.h"

#include "document/entry_fields.h"
#include "document/tafel_document.h"
#include "forms/enter_keys.h"
#include "forms/form.h"

namespace kinfold {

HeaderBoxes::HeaderBoxes(MainWindowAccess& main, char code, std::vector<TextBox*> boxes,
                         CommandButton& ok, CommandButton& cancel)
    : main_(main),
      first_slot_(SlotsOf(code).first),
      boxes_(std::move(boxes)),
      ok_(ok),
      cancel_(cancel) {
  WireKeys();
}

void HeaderBoxes::WireKeys() {
  const int n = static_cast<int>(boxes_.size());
  for (int i = 0; i < n; ++i) {
    // Of three boxes, the first leads down to the second and up to Cancel, the third down to OK
    // and up to the second.
    Control* next = i + 1 < n ? static_cast<Control*>(boxes_[i + 1]) : &ok_;
    Control* previous = i > 0 ? static_cast<Control*>(boxes_[i - 1]) : &cancel_;
    EnterMovesTo(*boxes_[i], *next);
    boxes_[i]->on_key_up = [next, previous](int key_code, int) {
      if (key_code == keys::kUp) previous->SetFocus();
      if (key_code == keys::kDown) next->SetFocus();
    };
  }
}

void HeaderBoxes::Fill() {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i]->set_text(SlotBoxText(main_.document().Header(first_slot_ + static_cast<int>(i))));
    boxes_[i]->SelectAll();
  }
}

void HeaderBoxes::Write() {
  TafelDocument& doc = main_.document();
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const int slot = first_slot_ + static_cast<int>(i);
    doc.SetHeader(slot, TafelDocument::SlotCode(slot) + boxes_[i]->text());
  }
  // Notified once, after the last slot is written, so the list never shows a half-written run.
  main_.SlotsChanged();
}

void HeaderBoxes::FocusSelectedSlot() {
  const int box = main_.SlotList().list_index() - first_slot_;
  // A selection before the run gives a negative number and one after it a number past the last
  // box; both leave the focus alone.
  if (box >= 0 && box < static_cast<int>(boxes_.size())) boxes_[box]->SetFocus();
}

void HeaderBoxes::Attach(Form& form, int left) {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i]->Move(static_cast<int>(i) + 1, left, 1, 42);
    StyleStackedBox(*boxes_[i]);
  }
  WireOkCancel(form, ok_, cancel_, [this] { Write(); });
  form.key_help = {{"Enter, Down", "the next line"}, {"Up", "the line above"}};
  form.on_load = [this] { Fill(); };
  form.on_paint = [this] { FocusSelectedSlot(); };
}

void WireOkCancel(Form& form, CommandButton& ok, CommandButton& cancel,
                  std::function<void()> write) {
  ok.on_click = [&form, write = std::move(write)] {
    write();
    form.Unload();
  };
  cancel.set_caption("Cancel");
  cancel.set_cancel(true);
  cancel.on_click = [&form] { form.Unload(); };
}

void AttachSingleBox(Form& form, MainWindowAccess& main, TextBox& box, CommandButton& ok,
                     CommandButton& cancel, std::function<int()> slot,
                     std::string (*box_text)(std::string_view)) {
  box.Move(1, 2, 3, 42);
  box.set_border(true);
  ok.set_caption("OK");
  ok.set_default(true);
  WireOkCancel(form, ok, cancel, [&main, &box, slot] {
    // Asked once per OK, so that the code and the text go to the same slot.
    const int s = slot();
    main.document().SetHeader(s, TafelDocument::SlotCode(s) + box.text());
    main.SlotsChanged();
  });
  form.on_load = [&main, &box, slot, box_text] {
    box.set_text(box_text(main.document().Header(slot())));
    box.SelectAll();
  };
}

int SlotForCode(MainWindowAccess& main, char code) {
  const int selected = main.SlotList().list_index();
  if (selected >= 0 && selected < TafelDocument::kSlotCount) {
    const std::string& line = main.document().Header(selected);
    // The code must be followed by a blank; a shorter or different line falls through to the
    // code's first slot.
    if (line.size() >= 2 && line[0] == code && line[1] == ' ') return selected;
  }
  return SlotsOf(code).first;
}

void StyleStackedBox(TextBox& box) { box.SetColors(colors::kWhite, colors::kBlue); }

}  // namespace kinfold
