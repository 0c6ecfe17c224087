// tafel match: my tafel against the tafels of other researchers.
#include <chrono>
#include <cstdio>
#include <optional>
#include <span>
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
  // Each tafel's matches arrive in parts and leave in pieces of about
  // kFlushBytes, so that no tafel's output is held whole.
  constexpr std::size_t kFlushBytes = 1 << 20;
  std::string out, path;
  LibraryCallbacks callbacks;
  callbacks.found_parts = [&](const TafelMatches& tafel, std::span<const FoundMatch> part,
                              bool first) {
    if (first) {
      if (tsv) {
        // A tab or a line end in a file's name would break the line.
        path = EscapeControlBytes(tafel.path);
      } else {
        progress.Wipe();
        if (!first_tafel) out += '\n';
        first_tafel = false;
        out += FormatMatchReportHead(tafel);
      }
    }
    for (const FoundMatch& m : part) {
      if (tsv) {
        AppendMatchTsv(path, tafel, m, out);
      } else {
        AppendMatchReportRows(tafel, m, out);
      }
      if (out.size() >= kFlushBytes) {
        Write(out);
        out.clear();
      }
    }
    // The report is for a terminal too: what is found is shown at once, with
    // the progress line wiped.
    if (!tsv) {
      Write(out);
      out.clear();
    }
  };
  // Most tafels are written on the threads that match them.
  callbacks.render = [tsv](const TafelMatches& tafel) {
    return tsv ? FormatMatchesTsv(tafel) : FormatMatchReport(tafel);
  };
  callbacks.found_text = [&](std::string_view text) {
    if (!tsv) {
      progress.Wipe();
      if (!first_tafel) out += '\n';
      first_tafel = false;
    }
    out += text;
    if (!tsv || out.size() >= kFlushBytes) {
      Write(out);
      out.clear();
    }
  };
  callbacks.failed = [&](const Error& error) {
    progress.Wipe();
    Write(out);
    out.clear();
    std::fflush(stdout);
    TafelFail(error.Describe());
  };
  callbacks.progress = [&](int done, int total) {
    progress.Update(done, total);
    return true;
  };
  const LibraryRun run = MatchLibrary(matcher, listing, callbacks);
  progress.Wipe();
  Write(out);
  if (!tsv) Write((first_tafel ? "" : "\n") + FormatMatchSummary(run));
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return TafelFail("cannot write standard output");
  }
  return run.failed ? 1 : 0;
}

}  // namespace kinfold
