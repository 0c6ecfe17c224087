#pragma once

#include <gtest/gtest.h>

#include <string>

#include "forms/forms.h"
#include "support/temp_dir.h"
#include "ui/ttmain.h"

namespace kinfold::testing {

// The main window on the headless backend, started in a fresh current
// directory. A modal loop that would wait for input the script does not
// hold fails the test.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : cwd_(dir.path()) {
    backend.set_on_starved([] { ADD_FAILURE() << "a modal loop waits on an empty input queue"; });
  }

  // Loads and shows the main window as the program does.
  Ttmain& Start(const std::string& command_line = "") {
    main = &app.Load<Ttmain>(command_line);
    main->Show();
    app.Present();
    return *main;
  }
  TafelDocument& doc() { return main->document(); }
  void Press(int key) { backend.Press(key); }
  void Press(const Key& key) { backend.Press(key); }
  void Type(std::string_view text) { backend.Type(text); }
  void Check(std::function<void()> step) { backend.Then(std::move(step)); }
  void Run() { app.Run(); }

  TempDir dir;
  HeadlessBackend backend;
  Application app{backend};
  Ttmain* main = nullptr;

 private:
  ScopedCurrentDir cwd_;
};

}  // namespace kinfold::testing
