// The main window's Match command: this tafel against other researchers'.
#include "document/tafel_file.h"
#include "forms/message_box.h"
#include "forms/please_wait.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/lines.h"
#include "match/library.h"
#include "settings/data_sets.h"
#include "ui/ttmain.h"
#include "ui/ttmatch.h"
#include "ui/ttmatsrc.h"

namespace kinfold {

void Ttmain::MatchTafel() {
  const std::optional<MatchSource> source =
      app().Load<Ttmatsrc>(match_source_, ReadSharingServer().value_or("")).Exec();
  if (!source) return;
  if (source->on_server) {
    MatchTafelOnServer();
    return;
  }
  const std::string other = source->name;
  match_source_ = other;
  // Matching holds the matches it finds: a tafel that meets this one
  // everywhere can need more memory than there is, which ends the run and
  // nothing else.
  Ttmatch* shown = nullptr;
  if (!WithMemory("MATCHING TAFEL", [&] { shown = RunMatch(other); })) return;
  if (shown) shown->ShowModal();
}

Ttmatch* Ttmain::RunMatch(const std::string& other) {
  // My lines numbered as Save would write them.
  const std::string mine = FormatTafelFile(doc_, Today());
  const Matcher matcher(SplitLines(mine), 0);
  std::optional<std::string> mine_path;
  if (!doc_.FileName().empty()) mine_path = JoinPath(file_directory_, doc_.FileName());

  MatchResults results;
  std::vector<Error> errors;
  // A tafel that cannot be read does not stop the run: the work goes on, and
  // all it could not read are told together once the box is gone.
  (void)WithPleaseWait(
      app(), {"MATCHING TAFEL", "Please wait Matching TAFEL...", 44}, "MATCHING TAFEL", [&] {
        const LibraryListing listing = ListLibrary({other}, mine_path);
        const std::function<void(std::string_view)> text = PleaseWaitTextSink(app());
        LibraryCallbacks callbacks;
        callbacks.found = [&](TafelMatches&& tafel) { results.tafels.push_back(std::move(tafel)); };
        callbacks.failed = [&](const Error& error) { errors.push_back(error); };
        callbacks.progress = [&](int done, int total) {
          text("Please wait Matching " + std::to_string(done + 1) + " of " + std::to_string(total) +
               "...");
          return !app().EscapePressed();
        };
        results.run = MatchLibrary(matcher, listing, callbacks);
        return Status();
      });

  if (!errors.empty()) {
    std::string message = errors.front().Describe();
    if (errors.size() > 1) {
      message += "\r\n(and " + std::to_string(errors.size() - 1) + " more that could not be read)";
    }
    MsgBox(app(), message, kMbOkOnly, "MATCHING TAFEL");
    if (results.run.read == 0) return nullptr;
  }
  if (results.tafels.empty()) {
    MsgBox(app(),
           "No tafel shares a line with this one.\r\n" + std::to_string(results.run.read) +
               (results.run.read == 1 ? " tafel was read." : " tafels were read.") +
               (results.run.stopped ? "\r\nStopped by Esc." : ""),
           kMbOkOnly, "MATCHING TAFEL");
    return nullptr;
  }
  Ttmatch& list = app().Load<Ttmatch>(std::move(results));
  list.on_status = [this](std::string text) { SetStatus(std::move(text)); };
  return &list;
}

}  // namespace kinfold
