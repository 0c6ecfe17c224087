// The checking subcommands of tafel: check and timeline.
#include "check/tafel_check.h"

#include <charconv>
#include <string_view>

#include "app/tafel_commands.h"
#include "check/timeline.h"
#include "check/timeline_svg.h"
#include "document/tafel_document.h"
#include "document/tafel_file.h"
#include "host/files.h"
#include "host/lines.h"

namespace kinfold {
namespace {

std::string Plural(std::size_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

}  // namespace

int TafelCheck(std::span<const std::string> args) {
  std::vector<std::string> files;
  bool tsv = false;
  for (const std::string& arg : args) {
    if (arg == "--tsv") {
      tsv = true;
    } else if (!arg.empty() && arg[0] != '-') {
      files.push_back(arg);
    } else {
      return TafelUsageError("unexpected argument '" + arg + "'");
    }
  }
  if (files.empty()) return TafelUsageError("check needs a Tiny Tafel file");
  if (tsv && files.size() > 1) return TafelUsageError("--tsv checks one file at a time");

  std::string out;
  std::size_t total = 0;
  std::size_t checked = 0;
  bool failed = false;
  for (const std::string& file : files) {
    // A name can come from a listing of someone else's directory.
    const std::string shown = EscapeControlBytes(file);
    Result<std::string> bytes = ReadFile(file);
    if (!bytes) {
      TafelFail(bytes.error().Describe());
      failed = true;
      continue;
    }
    const std::vector<CheckFinding> findings = CheckTafelText(*bytes);
    ++checked;
    total += findings.size();
    for (const CheckFinding& f : findings) {
      char number[24];
      const std::string_view line(
          number, std::to_chars(number, number + sizeof number, f.line).ptr - number);
      if (tsv) {
        out.append(line).append("\t").append(RuleName(f.rule)).append("\n");
      } else {
        out.append(shown).append(":").append(line).append(": ").append(RuleName(f.rule));
        out.append(": ").append(RuleAdvice(f.rule)).append("\n");
      }
      // The report goes out in pieces: a million findings need no buffer
      // of their own.
      if (out.size() >= (1 << 16)) {
        if (int written = TafelWriteOutput("", out); written != 0) return written;
        out.clear();
      }
    }
  }
  if (!tsv) {
    out += (total == 0 ? std::string("no findings") : Plural(total, "finding")) + " in " +
           Plural(checked, "file") + "\n";
  }
  if (int written = TafelWriteOutput("", out); written != 0) return written;
  return failed || total > 0 ? 1 : 0;
}

int TafelTimeline(std::span<const std::string> args) {
  std::string in_path, out_path;
  if (std::optional<int> wrong = ReadInOutArguments(args, "timeline", in_path, out_path)) {
    return *wrong;
  }

  TafelDocument doc;
  if (Status loaded = LoadTafelFile(doc, in_path); !loaded) {
    return TafelFail(loaded.error().Describe());
  }
  return TafelWriteOutput(out_path, TimelineSvg(Timeline(doc.Lines()), TimelineTitle(doc)));
}

}  // namespace kinfold
