#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/controls.h"
#include "share/service_client.h"

namespace kinfold {

// The messages my shared tafel received, oldest first: one row each with
// when it was sent, the sender's name and the start of its text. Enter or a
// double-click shows the whole message; "&Write" answers its sender; Esc or
// "&Close" closes.
class Ttmsgs : public Form {
 public:
  using WriteTo = std::function<void(const std::string& id, const std::string& name)>;
  Ttmsgs(Application& app, std::vector<ReceivedMessage> messages, const std::string& server,
         WriteTo write);

  // The text of the box Enter opens on a row, in code page 437.
  std::string MessageText(int row) const;
  void ShowMessage();

  Label Label1{*this, "Label1"};
  ListBox List1{*this, "List1"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};

 private:
  void LayOut();

  std::vector<ReceivedMessage> messages_;
  StringListModel rows_;
  WriteTo write_;
};

}  // namespace kinfold
