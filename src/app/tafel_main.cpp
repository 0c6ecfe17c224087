// tafel: the library's behaviour for scripts, tests and benchmarks.
#include <cstdio>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/tafel_commands.h"
#include "host/files.h"
#include "host/lines.h"

namespace kinfold {
namespace {

// Printed on standard output for --help and on standard error after a usage error. It is written
// out by its length in both places.
constexpr std::string_view kUsage =
    "usage: tafel soundex NAME...\n"
    "       tafel normalize IN.TT [-o OUT.TT]\n"
    "       tafel generate complete|ancestors RIN|descendants RIN [--dataset DIR|FILE.ged]\n"
    "                      [--into IN.TT] [-o OUT.TT] [--not-added FILE]\n"
    "       tafel person TEXT [--dataset DIR|FILE.ged]\n"
    "       tafel person --name SURNAME[,GIVEN] [--dataset DIR|FILE.ged]\n"
    "       tafel datasets [--root DIR] | --default PATH\n"
    "       tafel check FILE... [--tsv]\n"
    "       tafel timeline IN.TT [-o OUT.SVG]\n"
    "       tafel match MINE.TT OTHER... [--slack N] [--tsv]\n"
    "       tafel match MINE.TT --server [URL] [--slack N] [--tsv]\n"
    "       tafel share FILE.TT [--server URL] [--hidden|--visible] [--show-secret]\n"
    "       tafel withdraw FILE.TT [--server URL]\n"
    "       tafel messages FILE.TT [--server URL]\n"
    "       tafel write FILE.TT OTHER_ID [--server URL]   (the message on standard input)\n"
    "       tafel --help | --version\n"
    "\n"
    "  soundex    print the Soundex code of each surname, one per line\n"
    "  normalize  read a Tiny Tafel as Open does and write it as Save does,\n"
    "             to OUT.TT or to standard output\n"
    "  generate   generate lines from a PAF DataSet or a GEDCOM file (default:\n"
    "             the default of KINFOLD.INI) into an empty document or IN.TT,\n"
    "             write it as Save does\n"
    "  person     show what the person selection dialog shows for a typed TEXT;\n"
    "             --name lists the individuals whose names start so\n"
    "  datasets   print the KINFOLD.INI the data set search would write (PAF\n"
    "             directories and GEDCOM files); --default marks PATH, one of\n"
    "             KINFOLD.INI's data sets, as the default\n"
    "  check      report where Tiny Tafels deviate from the layout that matching\n"
    "             programs read; --tsv prints only LINE<TAB>RULE for one file\n"
    "  timeline   draw the surname lines' years as an SVG picture\n"
    "  match      find the lines of MINE.TT that other tafels share; each OTHER is\n"
    "             a tafel or a directory of them (--tsv: one line per match);\n"
    "             --server: the matches on the server (default: Server= of the\n"
    "             [Sharing] section of KINFOLD.INI), with the other tafels' ids\n"
    "  share      upload FILE.TT to the server, or replace it when it was shared\n"
    "             before; its id and secret are kept in ~/.config/kinfold/shares.ini\n"
    "  withdraw   withdraw FILE.TT from the server and forget its share\n"
    "  messages   list the messages FILE.TT received\n"
    "  write      send standard input as a message to the tafel OTHER_ID\n";

// Write returns nothing, so a failure is remembered here and the caller asks ok() once the writer
// is done.
class StandardOutputSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    // A short write counts as a failure. Later writes are still tried, but none of them sets ok_
    // back to true.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = true;
};

struct Subcommand {
  std::string_view name;
  TafelCommand run;
};

// main looks a command up here by its exact name. A new subcommand needs an entry here, a
// declaration in tafel_commands.h and its lines in kUsage.
constexpr Subcommand kSubcommands[] = {
    {"soundex", TafelSoundex},   {"normalize", TafelNormalize}, {"generate", TafelGenerate},
    {"person", TafelPerson},     {"datasets", TafelDatasets},   {"check", TafelCheck},
    {"timeline", TafelTimeline}, {"match", TafelMatch},         {"share", TafelShare},
    {"withdraw", TafelWithdraw}, {"messages", TafelMessages},   {"write", TafelWrite},
};

}  // namespace

int TafelFail(std::string_view message) {
  const std::string shown = EscapeControlBytes(message);
  // The message is an argument and not the format, so a percent sign in a file name is printed as
  // it is.
  std::fprintf(stderr, "tafel: %s\n", shown.c_str());
  // The fixed result lets callers report and leave in one statement, "return TafelFail(...)".
  return 1;
}

void TafelWarn(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += i == 0 ? "tafel: " : "  ";
    // Each line is escaped by itself before its newline is added; escaping the joined text would
    // turn the line ends into visible codes as well.
    out += EscapeControlBytes(lines[i]);
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stderr);
}

int TafelUsageError(std::string_view message) {
  const std::string shown = EscapeControlBytes(message);
  // Only the message is escaped, since the usage text needs its newlines. The precision of %.*s
  // must be an int, hence the cast.
  std::fprintf(stderr, "tafel: %s\n%.*s", shown.c_str(), static_cast<int>(kUsage.size()),
               kUsage.data());
  return 2;
}

// An empty result means that the arguments were good and the command may go on. The caller must
// pass in_path empty, because emptiness is how the loop knows that no input has been named yet.
std::optional<int> ReadInOutArguments(std::span<const std::string> args, std::string_view command,
                                      std::string& in_path, std::string& out_path) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size()) return TafelUsageError("-o needs a file name");
      // The next argument is taken whatever it looks like, and the last -o wins. An empty name
      // leaves the output on standard output.
      out_path = args[++i];
    } else if (in_path.empty() && !args[i].empty() && args[i][0] != '-') {
      in_path = args[i];
    } else {
      return TafelUsageError("unexpected argument '" + args[i] + "'");
    }
  }
  if (in_path.empty()) return TafelUsageError(std::string(command) + " needs a Tiny Tafel file");
  return std::nullopt;
}

int TafelWriteOutput(std::string_view out_path, std::string_view bytes) {
  // Whole texts go through the same path as piecewise ones, so both report errors alike. The view
  // is used only during this call.
  return TafelWriteOutput(out_path, [bytes](ByteSink& out) { out.Write(bytes); });
}

int TafelWriteOutput(std::string_view out_path, const ByteWriter& write) {
  if (out_path.empty()) {
    StandardOutputSink out;
    write(out);
    // Both tests are needed: stdio buffers the bytes, so an error such as a full disk may show up
    // only when they are flushed. The flush is skipped if a write has already failed.
    if (!out.ok() || std::fflush(stdout) != 0) return TafelFail("cannot write standard output");
    return 0;
  }
  Status written = ReplaceFile(out_path, write);
  // Here the error describes the file, and it becomes status 1 like other failures.
  return written ? 0 : TafelFail(written.error().Describe());
}

}  // namespace kinfold

int main(int argc, char** argv) {
  using namespace kinfold;
  // The subcommands get spans into this vector, so it has to live, unchanged, until the command
  // returns.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return TafelUsageError("no command given");
  // front() needs at least one argument, which the check above ensures.
  const std::string& command = args.front();
  if (command == "--help" || command == "-h") {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("tafel (Kinfold) %s\n", KINFOLD_VERSION);
    return 0;
  }
  for (const Subcommand& sub : kSubcommands) {
    if (command != sub.name) continue;
    try {
      // subspan(1) drops the command's own name. For "tafel soundex Smith" the subcommand sees
      // only "Smith", and for "tafel soundex" an empty span.
      return sub.run(std::span<const std::string>(args).subspan(1));
    } catch (const std::bad_alloc&) {
      // Reading reports its own shortage with the file's name; this is the
      // rest of the work.
      return TafelFail("out of memory");
    }
  }
  // Reached only when no name in the table matched, since a match returns from inside the loop.
  return TafelUsageError("unknown command '" + command + "'");
}
