// The main window's generation, printing and data set commands.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "dialogs/pafrin.h"
#include "dialogs/setup_ini.h"
#include "document/tafel_file.h"
#include "forms/message_box.h"
#include "forms/please_wait.h"
#include "gedcom/gedcom_text.h"
#include "generate/generation.h"
#include "host/files.h"
#include "host/printer.h"
#include "paf/paf_reader.h"
#include "ui/fileset.h"
#include "ui/printout.h"
#include "ui/ttmain.h"

namespace kinfold {
namespace {

std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string GenerationStatus(const GenerationCounts& counts) {
  std::string text = Counted(counts.added, "line", "lines") + " added, " +
                     std::to_string(counts.lines - counts.added) + " already there";
  if (counts.not_added > 0) {
    text += ", " + Counted(counts.not_added, "surname", "surnames") + " not added (Ctrl+E)";
  }
  return text;
}

void Ttmain::PrintTafel() {
  std::optional<std::string> port = app().Load<Printout>().Exec();
  if (!port) return;
  printer_port_ = *port;
  WithMemory("PRINTING TAFEL", [this] {
    WithPleaseWait(app(), {"PRINTING TAFEL", "Please wait Printing Tafel...", 40}, "PRINTING TAFEL",
                   [this] { return PrintJob(printer_port_, FormatPrintout(doc_, Today())); });
  });
}

SetupINI& Ttmain::LoadDataSetSettings() {
  SetupINI& settings = app().Load<SetupINI>(
      data_sets_searched_, [this](const std::string& path) { SetDefaultDataSet(path); },
      DefaultDataSetPath(), data_set_search_root_);
  // Browse picks a GEDCOM file, or the INDIV2.DAT of a PAF folder.
  settings.on_browse = [this]() -> std::optional<std::pair<std::string, std::string>> {
    std::optional<FileChoice> choice =
        FILESET(app(), "", "", "*.*", "BROWSE DATA SET", FileAction::kOpen);
    if (!choice) return std::nullopt;
    return std::make_pair(choice->directory, choice->name);
  };
  settings.Command3.set_visible(true);
  return settings;
}

void Ttmain::ShowDataSetSettings() { LoadDataSetSettings().Show(); }

void Ttmain::GenerateCompleteCommand() {
  // A default that cannot be what its name says is told before the
  // question, not after the long run.
  if (HasDefaultDataSet() && !DataSetUsable()) return;
  int answer = MsgBox(app(),
                      "Are you sure that you would like\r\nto generate a Tiny Tafel on the\r\n"
                      "Complete DataBase?\r\n\r\n    (Could take a while!)",
                      kMbYesNo | kMbDefaultButton2, "COMPLETE GENERATION");
  if (answer != kIdYes) return;
  if (!HasDefaultDataSet()) {
    LoadDataSetSettings().ShowModal();
    if (HasDefaultDataSet() && !DataSetUsable()) return;
  }
  RunGeneration(GenerationKind::kComplete, 0);
}

void Ttmain::GenerateAncestorsCommand() { GenerateFromPerson(GenerationKind::kAncestors); }

void Ttmain::GenerateDescendantsCommand() { GenerateFromPerson(GenerationKind::kDescendants); }

void Ttmain::GenerateFromPerson(GenerationKind kind) {
  if (!HasDefaultDataSet()) LoadDataSetSettings().ShowModal();
  // Without its files the person selection would show nobody and the run
  // fail only at its end: the user is told at once.
  if (!DataSetUsable()) return;
  std::optional<std::uint32_t> start = app().Load<Pafrin>(DefaultDataSetPath()).Exec();
  if (start) RunGeneration(kind, *start);
}

bool Ttmain::DataSetUsable() {
  std::string problem;
  const std::string& data_set = DefaultDataSetPath();
  if (!HasDefaultDataSet()) {
    problem = "No default Data Set is chosen.";
  } else if (IsGedcomDataSet(data_set)) {
    if (!FileExists(data_set)) {
      problem = "The Data Set file is missing:\r\n" + data_set;
    } else if (std::error_code error;
               !std::filesystem::is_regular_file(ResolvePath(data_set), error)) {
      // A FIFO or a device would keep the command waiting here; the run
      // tells what it meets.
    } else if (Result<std::string> head = ReadFileStart(data_set, 256);
               head && !BeginsLikeGedcom(*head)) {
      // A file that cannot be read at all is told by the run, with the
      // system's own reason.
      problem = "The Data Set file is not a GEDCOM file:\r\n" + data_set;
    }
  } else {
    for (std::string_view name : {kIndividualFileName, kNameFileName, kMarriageFileName}) {
      const std::string path = JoinPath(data_set, name);
      if (FileExists(path)) continue;
      problem = "The Data Set has no " + std::string(name) + ":\r\n" + path;
      break;
    }
  }
  if (problem.empty()) return true;
  MsgBox(app(), problem, kMbOkOnly, "GENERATING TAFEL");
  return false;
}

void Ttmain::RunGeneration(GenerationKind kind, std::uint32_t start) {
  // Without a default the run would read whatever the current directory
  // holds; it is refused instead.
  if (!HasDefaultDataSet()) {
    MsgBox(app(), "No default Data Set is chosen.", kMbOkOnly, "GENERATING TAFEL");
    return;
  }
  WithPleaseWait(
      app(), {"GENERATING TAFEL", "Please wait Generating TAFEL...", 44}, "GENERATING TAFEL", [&] {
        const std::string data_set = DefaultDataSetPath();
        Status run;
        GenerationCounts counts;
        try {
          run = Generate(kind, data_set, start, doc_, PleaseWaitTextSink(app()), {}, &counts);
        } catch (const std::bad_alloc&) {
          // The lines are added all at once or not at all: the document stays.
          run = ErrnoError("generate from", data_set, ENOMEM);
        }
        UpdateCountLine(doc_);
        LinesChanged();
        List3.ItemsChanged();
        if (doc_.NotAddedCount() > 0) ShowNotAddedMenu(true);
        if (run) SetStatus(GenerationStatus(counts));
        return run;
      });
}

}  // namespace kinfold
