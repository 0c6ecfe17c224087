// Shows the demo form on the terminal. With --pid-file PATH it writes its
// process id there first, so that a test can signal it.
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "forms/demo_form.h"
#include "forms/terminal_backend.h"

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--pid-file") == 0) std::ofstream(argv[i + 1]) << getpid() << "\n";
  }
  kinfold::TerminalBackend terminal;
  kinfold::Application app(terminal);
  app.Load<kinfold::testing::DemoForm>().Show();
  app.Run();
  return 0;
}
