#pragma once

#include "dialogs/main_window_access.h"
#include "document/tafel_document.h"
#include "forms/forms_fixture.h"
#include "ui/document_models.h"

namespace kinfold::testing {

// What the entry dialogs use of the main window, without the program's own:
// the document and its two lists. Dialog tests build and link no Ttmain.
class FakeMainWindow : public Form, public MainWindowAccess {
 public:
  explicit FakeMainWindow(Application& app) : Form(app, "Ttmain") {
    set_caption("Kinfold");
    set_maximized(true);
    PlaceControls({{List1, 0, 0, 10, 78}, {List2, 10, 0, 10, 78}});
    List1.set_model(&slot_model_);
    List2.set_model(&line_model_);
  }

  TafelDocument& document() override { return doc_; }
  ListBox& SlotList() override { return List1; }
  ListBox& LineList() override { return List2; }
  void SlotsChanged() override { List1.ItemsChanged(); }
  void LinesChanged() override {
    List2.ItemsChanged();
    List1.ItemsChanged();
  }

  ListBox List1{*this, "List1"};
  ListBox List2{*this, "List2"};

 private:
  TafelDocument doc_;
  HeaderSlotModel slot_model_{doc_};
  DataLineModel line_model_{doc_};
};

// The fake main window shown on the headless backend; a dialog opens from a
// selected slot as the main window opens it, beside it.
class DialogScenario : public FormsTest {
 protected:
  DialogScenario() : main_(&app.Load<FakeMainWindow>()) { main_->Show(); }

  TafelDocument& doc() { return main_->document(); }
  template <typename D>
  void OpenSlot(int slot) {
    backend.Then([this, slot] {
      main_->List1.SetFocus();
      main_->List1.set_list_index(slot);
      app.Load<D>(static_cast<MainWindowAccess&>(*main_)).Show();
    });
  }

 private:
  FakeMainWindow* main_;
};

}  // namespace kinfold::testing
