#pragma once

#include <initializer_list>
#include <string>

#include "forms/forms_fixture.h"
#include "support/temp_dir.h"
#include "ui/ttmain.h"

namespace kinfold::testing {

// The main window, shown on the headless backend in an empty directory of
// its own (no settings file, no header file). Scenarios queue keys and clicks
// as the user makes them and run the loop.
class EditingScenario : public FormsTest {
 protected:
  // Screen rows of the main window's lists: the interior starts below the
  // title and the menu bar.
  static constexpr int kList1Row = 3;
  static constexpr int kList2Row = 13;
  static constexpr int kLabel1Row = 23;

  EditingScenario() : cwd_(dir_.path()) {
    main_ = &app.Load<Ttmain>(std::string());
    main_->Show();
  }

  Ttmain& main() { return *main_; }
  TafelDocument& doc() { return main_->document(); }

  void AddLines(std::initializer_list<const char*> lines) {
    for (const char* line : lines) doc().AddLine(line);
    UpdateCountLine(doc());
    main_->LinesChanged();
  }
  // Selects a header slot and presses Enter on it, as the user opens its
  // editor.
  void OpenSlot(int slot) {
    backend.Then([this, slot] {
      main_->List1.SetFocus();
      main_->List1.set_list_index(slot);
    });
    backend.Press(keys::kReturn);
  }
  // Enter on the selected data line (none: -1 for Insert).
  void OpenLine(int index) {
    backend.Then([this, index] {
      main_->List2.SetFocus();
      main_->List2.set_list_index(index);
    });
    backend.Press(index < 0 ? keys::kInsert : keys::kReturn);
  }
  // The text of every data line, in list order.
  std::vector<std::string> Lines() { return doc().Lines().ToVector(); }
  // The caption names the form in front; the main window's mark of a
  // changed document is left aside.
  std::string ActiveCaption() const {
    Form* f = app.active_form();
    if (!f) return "-";
    std::string caption = f->caption();
    if (f == main_ && caption.ends_with('*')) caption.pop_back();
    return caption;
  }

 private:
  TempDir dir_;
  ScopedCurrentDir cwd_;
  Ttmain* main_ = nullptr;
};

}  // namespace kinfold::testing
