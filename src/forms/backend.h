#pragma once

#include <optional>

#include "forms/event.h"
#include "forms/screen.h"

namespace kinfold {

// Where the screen is shown and where input comes from: the terminal, or a
// script in tests.
class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the screen; only cells that changed need to be sent.
  virtual void Present(const Screen& screen) = 0;

  // The next event, waiting for it. Nothing means that no input will ever
  // come again (a headless script that has run out); every event loop then
  // returns. `nested` is true inside a modal loop, which the headless backend
  // reports as a fault of the test.
  virtual std::optional<Event> WaitEvent(bool nested) = 0;

  // The next event when one is already there, without waiting.
  virtual std::optional<Event> PollEvent() { return std::nullopt; }

  // The size of the terminal when the program starts; a change later comes
  // as an event.
  virtual int rows() const { return kScreenRows; }
  virtual int cols() const { return kScreenCols; }
};

}  // namespace kinfold
