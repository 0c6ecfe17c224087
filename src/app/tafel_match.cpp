// tafel match: my tafel against the tafels of other researchers.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/tafel_commands.h"
#include "host/files.h"
#include "host/lines.h"
#include "match/library.h"
#include "match/match_report.h"
#include "match/matcher.h"
#include "share/service_client.h"

namespace kinfold {
namespace {

// A year count on the command line: decimal digits, 0 to 9999.
std::optional<int> ParseSlack(const std::string& text) {
  const std::optional<std::uint64_t> value = DigitsValue(text, 4);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

void Write(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

// "Matching 120 of 20000 tafels..." on a terminal's standard error, at most
// ten times a second, and wiped before anything else is written there.
class StderrProgress {
 public:
  StderrProgress() : shown_(StandardErrorIsTerminal()) {}

  void Update(int done, int total) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    std::fprintf(stderr, "\rMatching %d of %d tafels...", done, total);
    std::fflush(stderr);
    dirty_ = true;
  }
  void Wipe() {
    if (!dirty_) return;
    std::fprintf(stderr, "\r\033[K");
    dirty_ = false;
  }

 private:
  bool shown_;
  bool dirty_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int TafelMatch(std::span<const std::string> args) {
  int slack = 0;
  bool tsv = false;
  bool on_server = false;
  std::optional<std::string> server;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--tsv") {
      tsv = true;
    } else if (arg == "--server") {
      on_server = true;
      // The address is optional: without it the server of KINFOLD.INI.
      if (i + 1 < args.size() && IsServerAddress(args[i + 1])) server = args[++i];
    } else if (arg == "--slack") {
      if (i + 1 >= args.size()) return TafelUsageError("--slack needs a number of years");
      std::optional<int> value = ParseSlack(args[++i]);
      if (!value) return TafelUsageError("not a number of years 0-9999: '" + args[i] + "'");
      slack = *value;
    } else if (arg.starts_with("--")) {
      return TafelUsageError("unexpected argument '" + arg + "'");
    } else {
      names.push_back(arg);
    }
  }
  if (on_server) {
    if (names.size() != 1) {
      return TafelUsageError("match --server takes my Tiny Tafel and no other");
    }
    return TafelMatchOnServer(names.front(), server, slack, tsv);
  }
  if (names.size() < 2) return TafelUsageError("match needs my Tiny Tafel and another one");

  const std::string mine_path = names.front();
  Result<std::string> mine = ReadFile(mine_path);
  if (!mine) return TafelFail(mine.error().Describe());
  const Matcher matcher(SplitLines(*mine), slack);
  const LibraryListing listing =
      ListLibrary(std::vector<std::string>(names.begin() + 1, names.end()), mine_path);

  StderrProgress progress;
  bool first_tafel = true;
  LibraryCallbacks callbacks;
  callbacks.found = [&](TafelMatches&& tafel) {
    if (tsv) {
      Write(FormatMatchesTsv(tafel));
      return;
    }
    progress.Wipe();
    if (!first_tafel) Write("\n");
    first_tafel = false;
    Write(FormatMatchReport(tafel));
  };
  callbacks.failed = [&](const Error& error) {
    progress.Wipe();
    std::fflush(stdout);
    TafelFail(error.Describe());
  };
  callbacks.progress = [&](int done, int total) {
    progress.Update(done, total);
    return true;
  };
  const LibraryRun run = MatchLibrary(matcher, listing, callbacks);
  progress.Wipe();
  if (!tsv) Write((first_tafel ? "" : "\n") + FormatMatchSummary(run));
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return TafelFail("cannot write standard output");
  }
  return run.failed ? 1 : 0;
}

}  // namespace kinfold
