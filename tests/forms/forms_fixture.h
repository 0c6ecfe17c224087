#pragma once

#include <gtest/gtest.h>

#include "forms/forms.h"

namespace kinfold::testing {

// An application on the headless backend. A modal loop that would wait for
// input the script does not hold fails the test.
class FormsTest : public ::testing::Test {
 protected:
  FormsTest() {
    backend.set_on_starved([] { ADD_FAILURE() << "a modal loop waits on an empty input queue"; });
  }
  std::string FocusName() const {
    Control* c = app.focused_control();
    if (!c) return "-";
    return c->index() < 0 ? c->name() : c->name() + "(" + std::to_string(c->index()) + ")";
  }

  HeadlessBackend backend;
  Application app{backend};
};

}  // namespace kinfold::testing
