#pragma once

#include <string>

#include "forms/controls.h"
#include "forms/dialog.h"

namespace kinfold {

// Asks for the printer port: OK answers the chosen port ("LPT1".."LPT3"),
// Cancel nothing. It always opens with "LPT&1" chosen, whatever port was
// chosen before.
class Printout : public Dialog<std::string> {
 public:
  explicit Printout(Application& app);

  Frame Frame2{*this, "Frame2"};
  ControlArray<OptionButton> Option3{Frame2, "Option3", 3};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};
};

}  // namespace kinfold
