#include "ui/ttmatch.h"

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

std::string SubmitterName(const TafelMatches& tafel) {
  for (const std::string& line : tafel.header_lines) {
    if (line[0] == 'N') return line.substr(2);
  }
  return tafel.path;
}

std::string Heading(const MatchResults& r) {
  std::string text = std::to_string(r.run.match_count) +
                     (r.run.match_count == 1 ? " match" : " matches") + " in " +
                     std::to_string(r.run.matched) + " of " + std::to_string(r.run.read) +
                     (r.run.read == 1 ? " tafel" : " tafels") + " read";
  return r.run.stopped ? text + " (stopped)" : text;
}

}  // namespace

MatchRowModel::MatchRowModel(const MatchResults& results) : results_(results) {
  for (std::size_t t = 0; t < results.tafels.size(); ++t) {
    for (std::size_t m = 0; m < results.tafels[t].matches.size(); ++m) rows_.emplace_back(t, m);
  }
}

std::string MatchRowModel::Item(int index) const {
  const FoundMatch& m = Match(index);
  const std::string years = OverlapText(m.match);
  return Column(SubmitterName(Tafel(index)), 15) + " " + Column(m.mine.text, 22) + " " +
         Column(m.theirs.text, 22) + " " +
         (years.empty() ? std::string(MatchKindName(m.match.kind))
                        : Column(MatchKindName(m.match.kind), 5) + " " + years);
}

Ttmatch::Ttmatch(Application& app, MatchResults results)
    : Form(app, "Ttmatch"), results_(std::move(results)) {
  set_caption("Matching Tafels");
  Move(1, 0, 23, 80);
  set_control_box(true);
  PlaceControls({
      {Label1, 0, 1, 1, 76},
      {Label2, 1, 1, 1, 76},
      {List1, 2, 0, 16, 78},
      {Command1, 18, 16, 3, 18},
      {Command2, 18, 44, 3, 18},
  });
  Label1.set_use_mnemonic(false);
  Label1.set_caption(Heading(results_));
  Label2.set_use_mnemonic(false);
  Label2.set_caption(Column("Submitter", 16) + Column("Mine", 23) + Column("Theirs", 23) +
                     "Kind  Years");
  List1.set_model(&rows_);
  List1.set_list_index(0);
  Command1.set_caption("&Save Report");
  Command2.set_caption("&Close");
  Command2.set_cancel(true);

  EnterRuns(List1, [this] { ShowDetails(); });
  List1.on_dbl_click = [this] { ShowDetails(); };
  Command1.on_click = [this] { SaveReport(); };
  Command2.on_click = [this] { Unload(); };
}

std::string Ttmatch::DetailsText(int row) const {
  const FoundMatch& m = rows_.Match(row);
  const std::string lines = "Mine:   " + m.mine.text + "\r\nTheirs: " + m.theirs.text;
  // The two lines are always shown whole; the header lines get the rows left.
  const std::size_t line_rows = WrapText(lines, kDetailsWidth).size() + 1;
  std::string text;
  std::size_t rows = 0;
  for (const std::string& header : rows_.Tafel(row).header_lines) {
    rows += WrapText(header, kDetailsWidth).size();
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
