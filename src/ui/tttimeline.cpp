#include "ui/tttimeline.h"

#include "forms/enter_keys.h"
#include "host/cp437.h"

namespace kinfold {
namespace {

// At 80 columns; the list takes the columns a wider screen adds.
constexpr int kListWidth = 78;

// The columns of the bars in a list `list_width` wide: its last column holds
// its scroll bar.
int PlotWidth(int list_width) { return list_width - Tttimeline::kNameWidth - 2; }

std::string NameColumn(std::string_view name) {
  std::string column(name.substr(0, Tttimeline::kNameWidth));
  column.resize(Tttimeline::kNameWidth + 1, ' ');
  return column;
}

}  // namespace

std::string Tttimeline::BarModel::Item(int index) const {
  const TimelineBar& bar = timeline_.bars()[static_cast<std::size_t>(index)];
  return NameColumn(bar.surname) + timeline_.BarCells(bar, plot_width_);
}

Tttimeline::Tttimeline(Application& app, const TafelDocument& doc)
    : Form(app, "Tttimeline"), timeline_(doc.Lines()), model_(timeline_, PlotWidth(kListWidth)) {
  set_caption("Timeline - " + TimelineTitle(doc));
  set_maximized(true);
  set_control_box(true);
  Label1.set_use_mnemonic(false);
  Label2.set_use_mnemonic(false);
  LayOut();
  on_resize = [this] { LayOut(); };
  List1.set_model(&model_);
  List1.SetColors(colors::kBlue, colors::kGrey);
  Label3.set_use_mnemonic(false);
  Label3.set_caption(timeline_.empty()
                         ? std::string("no years to show")
                         : std::string(" ") + cp437::kFullBlock + " * high  " + cp437::kDarkShade +
                               " : medium  " + cp437::kMediumShade + " . low  " +
                               cp437::kLowerHalfBlock + " no mark  " + cp437::kSmallSquare +
                               " one year");
  Label4.set_caption(" Enter selects the line in the main window.");
  Command1.set_caption("Close");
  Command1.set_cancel(true);

  key_help = {{"Enter", "select the line in the main window"},
              {"Up, Down", "another row; PgUp, PgDn, Home, End too"}};
  EnterRuns(List1, [this] { Choose(); });
  List1.on_dbl_click = [this] { Choose(); };
  Command1.on_click = [this] { Unload(); };
  on_load = [this] {
    if (!timeline_.empty()) List1.set_list_index(0);
  };
}

void Tttimeline::LayOut() {
  // The list and the axis take the added rows and columns: more columns
  // give each year more room, the axis still spans the same years.
  const int rows = added_rows();
  const int width = kListWidth + added_cols();
  PlaceControls({
      {Label1, 0, 0, 1, width},
      {Label2, 1, 0, 1, width},
      {List1, 2, 0, 18 + rows, width},
      {Label3, 20 + rows, 0, 1, width},
      {Label4, 21 + rows, 0, 1, 50},
      {Command1, 20 + rows, 64 + added_cols(), 3, 14},
  });
  const int plot = PlotWidth(width);
  model_.set_plot_width(plot);
  Label1.set_caption(NameColumn("Surname") + timeline_.AxisYearCells(plot));
  Label2.set_caption(std::string(kNameWidth + 1, ' ') + timeline_.AxisLineCells(plot));
}

void Tttimeline::Choose() {
  const int i = List1.list_index();
  if (i < 0 || i >= static_cast<int>(timeline_.bars().size())) return;
  chosen_line_ = timeline_.bars()[static_cast<std::size_t>(i)].line;
  Unload();
}

}  // namespace kinfold
