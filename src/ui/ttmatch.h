#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "forms/application.h"
#include "forms/controls.h"
#include "match/library.h"
#include "match/matcher.h"

namespace kinfold {

// What one run of the matcher found, as the list shows it.
struct MatchResults {
  std::vector<TafelMatches> tafels;  // those with matches, in the order read
  LibraryRun run;
  // The server the tafels are on; empty for files that were read.
  std::string server;
};

// One list row per match, in the order of the tafels and, within a tafel,
// the matcher's order: their submitter, my line, their line, kind and years.
class MatchRowModel : public ListModel {
 public:
  // The columns of my line and theirs at 80 columns.
  static constexpr int kLineWidth = 22;

  explicit MatchRowModel(const MatchResults& results);
  int Count() const override { return static_cast<int>(count_); }
  std::string Item(int index) const override;
  const TafelMatches& Tafel(int index) const;
  const FoundMatch& Match(int index) const;
  void set_line_width(int width) { line_width_ = width; }

 private:
  // The tafel of a row and the row of its first match.
  std::size_t TafelOf(int index) const;

  const MatchResults& results_;
  int line_width_ = kLineWidth;
  // The row of each tafel's first match, and the rows in all: no memory per
  // row beyond the match itself.
  std::vector<std::size_t> starts_;
  std::size_t count_ = 0;
};

// The matches of my tafel with other tafels. Enter or a double-click on a
// match shows how to reach that researcher and both lines in full; "&Save
// Report" writes the text report to a file; "&Write" (when there is a way to
// write) sends a message to the researcher of the selected match; Esc or
// "&Close" closes.
class Ttmatch : public Form {
 public:
  using WriteTo = std::function<void(const TafelMatches& tafel)>;
  Ttmatch(Application& app, MatchResults results, WriteTo write = {});

  // The text of the box Enter opens on a row.
  std::string DetailsText(int row) const;
  void ShowDetails();
  void SaveReport();
  // Told what a saved report was saved as ("Report saved to NAME").
  std::function<void(std::string)> on_status;
  void WriteToSelected();

  Label Label1{*this, "Label1"};
  Label Label2{*this, "Label2"};
  ListBox List1{*this, "List1"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};
  CommandButton Command3{*this, "Command3"};

 private:
  // Places the controls for the screen's size.
  void LayOut();

  MatchResults results_;
  WriteTo write_;
  MatchRowModel rows_{results_};
};

}  // namespace kinfold
