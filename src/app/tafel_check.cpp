// The checking subcommands of tafel: check and timeline.
#include "check/tafel_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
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

// The file is read in pieces of this size, and the lines of each piece are
// checked while its bytes are fresh in the cache.
constexpr std::size_t kReadPiece = std::size_t{1} << 18;
// The report goes out in pieces of about this size: a million findings need
// no buffer of their own.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

static_assert(kReadLimit < (std::size_t{1} << 32), "the checker counts bytes in 32 bits");

// Reads the file at path and checks its lines as they come in. Its bytes are
// read into memory of the check's own: another program that cuts the file
// short or writes to it meanwhile cannot disturb the check. A file longer
// than the read limit is refused with "File too large", as ReadFile refuses
// it.
Result<std::vector<LineFindings>> CheckFile(const std::string& path) {
  auto fail = [&](int e) -> Result<std::vector<LineFindings>> {
    return ErrnoError("read", path, e);
  };
  const int fd = open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  const std::size_t size =
      S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  if (size > kReadLimit) return fail(EFBIG);

  // A byte more than the file holds, so that its end is read without
  // growing the block. A file that grows meanwhile, or a stream, doubles it.
  std::size_t capacity = std::max(size + 1, kReadPiece);
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[capacity]);
  if (!bytes) return fail(ENOMEM);
  std::size_t length = 0;
  TafelChecker checker(size);
  for (;;) {
    if (length == capacity) {
      const std::size_t larger = std::min(capacity * 2, kReadLimit + 1);
      std::unique_ptr<char[]> grown(new (std::nothrow) char[larger]);
      if (!grown) return fail(ENOMEM);
      std::memcpy(grown.get(), bytes.get(), length);
      bytes = std::move(grown);
      capacity = larger;
    }
    const ssize_t n = read(fd, bytes.get() + length, std::min(kReadPiece, capacity - length));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
    if (length > kReadLimit) return fail(EFBIG);
    checker.Check(std::string_view(bytes.get(), length));
  }
  return checker.Finish(std::string_view(bytes.get(), length));
}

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
  out.reserve(kWritePiece + 4096);
  std::size_t total = 0;
  std::size_t checked = 0;
  bool failed = false;
  for (const std::string& file : files) {
    // A name can come from a listing of someone else's directory.
    const std::string shown = EscapeControlBytes(file);
    Result<std::vector<LineFindings>> findings = CheckFile(file);
    if (!findings) {
      TafelFail(findings.error().Describe());
      failed = true;
      continue;
    }
    ++checked;
    for (const LineFindings& f : *findings) {
      // "LINE\tRULE\n", the line's number written once for all its rules.
      char text[48];
      char* const number_end = std::to_chars(text, text + 24, f.line).ptr;
      const std::string_view number(text, static_cast<std::size_t>(number_end - text));
      for (RuleSet rules = f.rules; rules != 0; rules &= rules - 1) {
        const CheckRule rule = static_cast<CheckRule>(std::countr_zero(rules));
        const std::string_view name = RuleName(rule);
        ++total;
        if (tsv) {
          char* end = number_end;
          *end++ = '\t';
          end = std::copy(name.begin(), name.end(), end);
          *end++ = '\n';
          out.append(text, static_cast<std::size_t>(end - text));
        } else {
          out.append(shown).append(":").append(number).append(": ").append(name);
          out.append(": ").append(RuleAdvice(rule)).append("\n");
        }
      }
      if (out.size() >= kWritePiece) {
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
