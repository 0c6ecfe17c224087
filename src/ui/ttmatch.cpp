/*
 * Shows the matches of a run as one flat list, a row for each match, and lets the user open a
 * row's details, save a report or write to the other submitter. The row model turns a row number
 * into a tafel and a match within it, and the form's commands go through it with the list's
 * selected row. The layout also sets the width of the line columns, so the rows and the heading
 * above them change together when the window is resized. Writing is possible only when the caller
 * hands in a function for it.
 */
#include "ui/ttmatch.h"

#include <algorithm>
#include <optional>

#include "forms/enter_keys.h"
#include "forms/message_box.h"
#include "host/files.h"
#include "match/match_report.h"
#include "ui/fileset.h"

namespace kinfold {
namespace {

// The rows a message box shows, and how wide its text may be.
constexpr std::size_t kDetailsRows = 16;
constexpr int kDetailsWidth = 72;

// The first N line of the header gives the name, without its letter and blank. A tafel with no
// such line is shown by its path.
std::string SubmitterName(const TafelMatches& tafel) {
  for (const std::string& line : tafel.header_lines) {
    if (line[0] == 'N') return line.substr(2);
  }
  return tafel.path;
}

// A server run reads "5 matches with 2 tafels on" and the server's name, with no count of tafels
// read. A run over files reads "5 matches in 2 of 7 tafels read", with "(stopped)" added if it was
// cut short.
std::string Heading(const MatchResults& r) {
  if (!r.server.empty()) {
    return std::to_string(r.run.match_count) + (r.run.match_count == 1 ? " match" : " matches") +
           " with " + std::to_string(r.run.matched) +
           (r.run.matched == 1 ? " tafel on " : " tafels on ") + r.server;
  }
  std::string text = std::to_string(r.run.match_count) +
                     (r.run.match_count == 1 ? " match" : " matches") + " in " +
                     std::to_string(r.run.matched) + " of " + std::to_string(r.run.read) +
                     (r.run.read == 1 ? " tafel" : " tafels") + " read";
  return r.run.stopped ? text + " (stopped)" : text;
}

}  // namespace

// starts_ holds the row of each tafel's first match. Tafels with 3 and 2 matches give starts 0 and
// 3 and a count of 5.
MatchRowModel::MatchRowModel(const MatchResults& results) : results_(results) {
  for (const TafelMatches& tafel : results.tafels) {
    starts_.push_back(count_);
    count_ += tafel.matches.size();
  }
}

// Finds the last tafel that starts at or before the row. With starts 0 and 3, row 2 gives tafel 0
// and row 3 gives tafel 1. A tafel without matches shares its start with the next one and is
// passed over. The row must lie between 0 and the count less one.
std::size_t MatchRowModel::TafelOf(int index) const {
  const auto after =
      std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::size_t>(index));
  return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

const TafelMatches& MatchRowModel::Tafel(int index) const {
  return results_.tafels[TafelOf(index)];
}

const FoundMatch& MatchRowModel::Match(int index) const {
  const std::size_t t = TafelOf(index);
  // The row less the tafel's start is the place within that tafel: with starts 0 and 3, row 4 is
  // match 1 of the second tafel.
  return results_.tafels[t].matches[static_cast<std::size_t>(index) - starts_[t]];
}

std::string MatchRowModel::Item(int index) const {
  const TafelMatches& tafel = Tafel(index);
  const FoundMatch& m = Match(index);
  const std::string years = OverlapText(m);
  // The kind is padded to a column only when years follow it; without years it ends the row and is
  // shown whole.
  return Column(SubmitterName(tafel), 15) + " " + Column(tafel.Mine(m).text, line_width_) + " " +
         Column(tafel.Theirs(m), line_width_) + " " +
         (years.empty() ? std::string(MatchKindName(m.kind()))
                        : Column(MatchKindName(m.kind()), 5) + " " + years);
}

Ttmatch::Ttmatch(Application& app, MatchResults results, WriteTo write)
    : Form(app, "Ttmatch"), results_(std::move(results)), write_(std::move(write)) {
  set_caption("Matching Tafels");
  Move(1, 0, 23, 80);
  set_stretched(true);
  set_control_box(true);
  Command3.set_caption("&Write");
  Command3.set_visible(static_cast<bool>(write_));
  Label1.set_use_mnemonic(false);
  Label1.set_caption(Heading(results_));
  Label2.set_use_mnemonic(false);
  // The layout depends on write_, which the initializer list has already set, and it gives the
  // rows their line width before the list gets its model.
  LayOut();
  on_resize = [this] { LayOut(); };
  List1.set_model(&rows_);
  List1.set_list_index(0);
  Command1.set_caption("&Save Report");
  Command2.set_caption("&Close");
  Command2.set_cancel(true);

  key_help = {{"Enter", "how to reach them, and both lines"}};
  EnterRuns(List1, [this] { ShowDetails(); });
  List1.on_dbl_click = [this] { ShowDetails(); };
  Command1.on_click = [this] { SaveReport(); };
  Command2.on_click = [this] { Unload(); };
  Command3.on_click = [this] { WriteToSelected(); };
}

void Ttmatch::WriteToSelected() {
  const int row = List1.list_index();
  // The row is tested because the list may have no selection, and write_ because calling an empty
  // function would throw.
  if (!write_ || row < 0 || row >= rows_.Count()) return;
  write_(rows_.Tafel(row));
}

void Ttmatch::LayOut() {
  // The list takes the added rows; my line and theirs share the added
  // columns, so that more of each line shows.
  const int rows = added_rows();
  const int cols = added_cols();
  PlaceControls({
      {Label1, 0, 1, 1, 76 + cols},
      {Label2, 1, 1, 1, 76 + cols},
      {List1, 2, 0, 16 + rows, 78 + cols},
      {Command1, 18 + rows, 16 + cols / 2, 3, 18},
      {Command2, 18 + rows, 44 + cols / 2, 3, 18},
      {Command3, 18 + rows, 30 + cols / 2, 3, 18},
  });
  // With Write there are three buttons to a row.
  if (write_) {
    Command1.Move(18 + rows, 6 + cols / 2, 3, 18);
    Command3.Move(18 + rows, 30 + cols / 2, 3, 18);
    Command2.Move(18 + rows, 54 + cols / 2, 3, 18);
  }
  // Each of the two line columns gets half of the added width: 21 added columns widen both by 10,
  // and the odd one is left over.
  const int line_width = MatchRowModel::kLineWidth + cols / 2;
  rows_.set_line_width(line_width);
  // The heading's columns are one wider than those of the rows, 16 against 15 for the submitter,
  // to cover the blank that Item puts between columns.
  Label2.set_caption(Column("Submitter", 16) + Column("Mine", line_width + 1) +
                     Column("Theirs", line_width + 1) + "Kind  Years");
}

std::string Ttmatch::DetailsText(int row) const {
  const TafelMatches& tafel = rows_.Tafel(row);
  const FoundMatch& m = rows_.Match(row);
  const std::string lines =
      "Mine:   " + tafel.Mine(m).text + "\r\nTheirs: " + std::string(tafel.Theirs(m));
  // The two lines are always shown whole; the header lines get the rows left.
  const std::size_t line_rows = WrapText(lines, kDetailsWidth).size() + 1;
  std::string text;
  std::size_t rows = 0;
  for (const std::string& header : rows_.Tafel(row).header_lines) {
    rows += WrapText(header, kDetailsWidth).size();
    // The header ends at the first line that does not fit; later, shorter lines are not tried, so
    // what is shown is an unbroken beginning.
    if (rows + line_rows > kDetailsRows) break;
    text += header + "\r\n";
  }
  return text + "\r\n" + lines;
}

void Ttmatch::ShowDetails() {
  const int row = List1.list_index();
  if (row < 0 || row >= rows_.Count()) return;
  MsgBox(app(), DetailsText(row), kMbOkOnly, rows_.Tafel(row).path);
}

void Ttmatch::SaveReport() {
  std::optional<FileChoice> choice =
      FILESET(app(), "", "", "MATCHES.TXT", "SAVE REPORT", FileAction::kSave);
  if (!choice) return;
  Status saved = ReplaceFile(JoinPath(choice->directory, choice->name),
                             FormatWholeReport(results_.tafels, results_.run));
  if (!saved) {
    MsgBox(app(), saved.error().Describe(), kMbOkOnly, "MATCHING TAFEL");
  } else if (on_status) {
    on_status("Report saved to " + choice->name);
  }
}

}  // namespace kinfold
