// The checking subcommands of tafel: check and timeline.
#include "check/tafel_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <optional>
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
// The findings, and the bytes they were found in.
struct CheckedFile {
  std::vector<LineFindings> findings;
  ReadBlock bytes;
  std::vector<Overlap> overlaps;  // in order of line
};

Result<CheckedFile> CheckFile(const std::string& path) {
  std::optional<TafelChecker> checker;
  Result<ReadBlock> file = ReadFileGrowing(
      path, kReadPiece, [&](std::size_t size) { checker.emplace(size); },
      [&](std::string_view so_far) { checker->Check(so_far); });
  if (!file) return file.error();
  std::vector<LineFindings> findings = checker->Finish(file->view());
  return CheckedFile{std::move(findings), std::move(*file), checker->overlaps()};
}

// The lines of a text in order, split as Open splits them (CR LF, a lone CR
// or LF), numbered from 1: a report's findings are in order of line, so one
// pass finds each finding's line.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}
  std::string_view Line(std::uint32_t number) {
    while (number_ < number && start_ <= text_.size()) {
      const std::size_t end = text_.find_first_of("\r\n", start_);
      if (end == std::string_view::npos) {
        line_ = text_.substr(start_);
        start_ = text_.size() + 1;
      } else {
        line_ = text_.substr(start_, end - start_);
        start_ =
            end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
      }
      ++number_;
    }
    return number_ == number ? line_ : std::string_view();
  }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  std::uint32_t number_ = 0;
  std::string_view line_;
};

// "\tRULE\n" for each rule, in a block of 16 bytes that is copied whole: a
// million findings are a million copies of one size.
struct TsvTail {
  std::array<char, 16> bytes{};
  std::size_t size = 0;
};

const std::array<TsvTail, kRuleCount>& TsvTails() {
  static const std::array<TsvTail, kRuleCount> tails = [] {
    std::array<TsvTail, kRuleCount> all{};
    for (std::size_t r = 0; r < kRuleCount; ++r) {
      const std::string_view name = RuleName(static_cast<CheckRule>(r));
      TsvTail& tail = all[r];
      tail.bytes[0] = '\t';
      std::copy(name.begin(), name.end(), tail.bytes.begin() + 1);
      tail.bytes[name.size() + 1] = '\n';
      tail.size = name.size() + 2;
    }
    return all;
  }();
  return tails;
}

// Writes "LINE\tRULE\n" for each finding to standard output, in pieces.
int WriteTsv(const std::vector<LineFindings>& findings) {
  const auto& tails = TsvTails();
  // Room for a piece and one finding more: a line number and a tail block.
  std::string out(kWritePiece + 32, '\0');
  char* const start = out.data();
  char* at = start;
  for (const LineFindings& f : findings) {
    for (RuleSet rules = f.rules; rules != 0; rules &= rules - 1) {
      const TsvTail& tail = tails[static_cast<std::size_t>(std::countr_zero(rules))];
      at = std::to_chars(at, at + 12, f.line).ptr;
      std::memcpy(at, tail.bytes.data(), tail.bytes.size());
      at += tail.size;
      if (at - start >= static_cast<std::ptrdiff_t>(kWritePiece)) {
        const std::string_view piece(start, static_cast<std::size_t>(at - start));
        if (int written = TafelWriteOutput("", piece); written != 0) return written;
        at = start;
      }
    }
  }
  return TafelWriteOutput("", std::string_view(start, static_cast<std::size_t>(at - start)));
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

  if (tsv) {
    Result<CheckedFile> checked = CheckFile(files.front());
    if (!checked) return TafelFail(checked.error().Describe());
    if (int written = WriteTsv(checked->findings); written != 0) return written;
    return checked->findings.empty() ? 0 : 1;
  }

  std::string out;
  std::size_t total = 0;
  std::size_t checked = 0;
  bool failed = false;
  for (const std::string& file : files) {
    // A name can come from a listing of someone else's directory.
    const std::string shown = EscapeControlBytes(file);
    Result<CheckedFile> read = CheckFile(file);
    if (!read) {
      TafelFail(read.error().Describe());
      failed = true;
      continue;
    }
    ++checked;
    LineCursor lines(read->bytes.view());
    std::size_t next_overlap = 0;
    for (const LineFindings& f : read->findings) {
      const std::string number = std::to_string(f.line);
      for (RuleSet rules = f.rules; rules != 0; rules &= rules - 1) {
        const CheckRule rule = static_cast<CheckRule>(std::countr_zero(rules));
        ++total;
        out.append(shown).append(":").append(number).append(": ").append(RuleName(rule));
        if (rule == CheckRule::kOverlap && next_overlap < read->overlaps.size()) {
          out.append(": ").append(OverlapAdvice(read->overlaps[next_overlap++])).append("\n");
        } else if (rule == CheckRule::kSoundex) {
          out.append(": ").append(FindingAdvice(rule, lines.Line(f.line))).append("\n");
        } else {
          out.append(": ").append(RuleAdvice(rule)).append("\n");
        }
      }
      // The report goes out in pieces: a million findings need no buffer
      // of their own.
      if (out.size() >= kWritePiece) {
        if (int written = TafelWriteOutput("", out); written != 0) return written;
        out.clear();
      }
    }
  }
  out += (total == 0 ? std::string("no findings") : Plural(total, "finding")) + " in " +
         Plural(checked, "file") + "\n";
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
