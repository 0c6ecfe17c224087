#pragma once

#include <cstddef>
#include <optional>

#include "check/timeline.h"
#include "document/tafel_document.h"
#include "forms/application.h"
#include "forms/controls.h"

namespace kinfold {

// The Timeline window: the surname lines with known years as bars on one
// year axis, in document order, the surname at the left. The arrow keys,
// PgUp/PgDn and Home/End move through the rows; Enter (or a double-click)
// closes the window with that row's line chosen, for the main window to
// select; Esc closes it with nothing chosen.
class Tttimeline : public Form {
 public:
  static constexpr int kNameWidth = 16;

  Tttimeline(Application& app, const TafelDocument& doc);

  // The data line the user chose, if any.
  std::optional<std::size_t> chosen_line() const { return chosen_line_; }
  const Timeline& timeline() const { return timeline_; }

  Label Label1{*this, "Label1"};
  Label Label2{*this, "Label2"};
  ListBox List1{*this, "List1"};
  Label Label3{*this, "Label3"};
  Label Label4{*this, "Label4"};
  CommandButton Command1{*this, "Command1"};

 private:
  // A row: the surname, cut or padded to its column, and the bar.
  class BarModel : public ListModel {
   public:
    BarModel(const Timeline& timeline, int plot_width)
        : timeline_(timeline), plot_width_(plot_width) {}
    int Count() const override { return static_cast<int>(timeline_.bars().size()); }
    std::string Item(int index) const override;
    void set_plot_width(int width) { plot_width_ = width; }

   private:
    const Timeline& timeline_;
    int plot_width_;
  };

  void Choose();
  // Places the controls and draws the axis for the screen's size.
  void LayOut();

  Timeline timeline_;
  BarModel model_;
  std::optional<std::size_t> chosen_line_;
};

}  // namespace kinfold
