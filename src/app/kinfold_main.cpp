// kinfold: the interactive program.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "document/startup.h"
#include "forms/application.h"
#include "forms/terminal_backend.h"
#include "host/files.h"
#include "ui/ttmain.h"

namespace {

constexpr const char* kUsage =
    "usage: kinfold [FILE.TT]\n"
    "\n"
    "Builds, edits, saves and prints Tiny Tafels, and generates their surname\n"
    "lines from a PAF 2.x database or a GEDCOM file (5.5, 5.5.1 or 7.0). The\n"
    "whole command line is the name of a Tiny Tafel to open; it is found\n"
    "without regard to case. Needs a terminal of at least 80 columns and 25\n"
    "rows.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  // --help and --version answer only when no file of that name exists.
  if (!kinfold::ResolveCommandLineFile(command_line)) {
    if (command_line == "--help" || command_line == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (command_line == "--version") {
      std::printf("kinfold %s\n", KINFOLD_VERSION);
      return 0;
    }
  }
  if (std::optional<std::string> unusable = kinfold::TerminalBackend::Unusable()) {
    std::fprintf(stderr, "kinfold: %s\n", unusable->c_str());
    return 1;
  }
  // A printer spooler that goes away must not end the program.
  std::signal(SIGPIPE, SIG_IGN);

  bool input_ended = false;
  {
    kinfold::TerminalBackend terminal;
    kinfold::Application app(terminal);
    app.Load<kinfold::Ttmain>(command_line).Show();
    app.Run();
    input_ended = terminal.input_ended();
  }
  if (input_ended) {
    // The terminal is restored by now. Standard error may have gone with it.
    if (kinfold::StandardErrorIsOpen()) {
      std::fputs("kinfold: the terminal's input has ended\n", stderr);
    }
    return 1;
  }
  return 0;
}
