#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/application.h"
#include "forms/controls.h"
#include "settings/data_sets.h"

namespace kinfold {

// The data set settings: the DataSets found on the current drive, listed
// from KINFOLD.INI, and the choice of the default. The first showing of a run
// without a settings file searches by itself; "Perform Search" searches again.
// Esc, like the control box, closes the form without a choice.
class SetupINI : public Form {
 public:
  // searched_once lives as long as the program; set_default receives the
  // chosen default DataSet when "Ok" writes the choice; current_default is
  // the default DataSet now in use ("" for none), selected when the list
  // holds it; the search starts at search_root, or at the root of the
  // current drive.
  SetupINI(Application& app, bool& searched_once,
           std::function<void(const std::string&)> set_default, std::string current_default = {},
           std::optional<std::string> search_root = std::nullopt);

  void LoadDataSetList();
  // Searches from `root` when given, else from where the form was told to
  // start (the home folder and the current drive unless it was told).
  void RefreshDataSets(std::optional<std::string> root = std::nullopt);
  void SaveDataSetChoice();

  Label Label1{*this, "Label1"};
  CommandButton Command1{*this, "Command1"};
  PictureBox Picture1{*this, "Picture1"};
  Label Label3{*this, "Label3"};
  ListBox List1{*this, "List1"};
  CommandButton Command2{*this, "Command2"};
  // "&Browse...": a data set picked in the file dialog joins the list.
  CommandButton Command3{*this, "Command3"};
  // Runs the file dialog; the directory and name picked, or nothing. The
  // button shows only when this is set.
  std::function<std::optional<std::pair<std::string, std::string>>()> on_browse;
  void BrowseDataSet();
  // "Whole &Machine": a search from the root of the whole machine, for the
  // user who keeps data sets outside the home folder and this drive.
  CommandButton Command4{*this, "Command4"};
  // Where that search starts: "/", another folder only in tests.
  std::string whole_machine_root = "/";

 private:
  bool& searched_once_;
  std::function<void(const std::string&)> set_default_;
  std::string current_default_;
  std::optional<std::string> search_root_;
  // The entries behind the list lines, so a path is never taken back from a
  // line that could not hold it whole.
  std::vector<DataSetListItem> items_;
};

}  // namespace kinfold
