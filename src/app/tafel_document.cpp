// The document subcommands of tafel: soundex and normalize.
#include "document/tafel_document.h"

#include <cstdio>

#include "app/tafel_commands.h"
#include "document/soundex.h"
#include "document/tafel_file.h"

namespace kinfold {

int TafelSoundex(std::span<const std::string> args) {
  if (args.empty()) return TafelUsageError("soundex needs at least one name");
  std::string out;
  // Codes are gathered in argument order and written in one go after the loop.
  for (const std::string& name : args) out.append(ComputeSoundex(name)).push_back('\n');
  return TafelWriteOutput("", out);
}

void TafelWarnLinesWithoutSlot(std::string_view path, const LinesWithoutSlot& without_slot) {
  // An empty description means that nothing needs telling. The path goes before the first line
  // only, because TafelWarn indents the rest beneath it.
  std::vector<std::string> lines = DescribeLinesWithoutSlot(without_slot);
  if (lines.empty()) return;
  lines.front().insert(0, std::string(path) + ": ");
  TafelWarn(lines);
}

int TafelNormalize(std::span<const std::string> args) {
  std::string in_path, out_path;
  if (std::optional<int> wrong = ReadInOutArguments(args, "normalize", in_path, out_path)) {
    return *wrong;
  }

  TafelDocument doc;
  ClearTafel(doc);
  LinesWithoutSlot without_slot;
  if (Status loaded = LoadTafelFile(doc, in_path, &without_slot); !loaded) {
    return TafelFail(loaded.error().Describe());
  }
  // The warning goes to standard error and leaves the exit status alone, so a tafel on standard
  // output stays unmixed with it.
  TafelWarnLinesWithoutSlot(in_path, without_slot);
  const CalendarDate today = Today();
  // The lambda holds doc and today by reference, which works because the writer runs before this
  // call returns.
  return TafelWriteOutput(out_path, [&](ByteSink& out) { WriteTafelFile(doc, today, out); });
}

}  // namespace kinfold
