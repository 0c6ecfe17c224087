/*
 * Turns the matches found in other tafels into text: tab-separated lines for other programs, and a
 * report in fixed columns with a closing summary for a person. A FoundMatch holds only indexes,
 * numbers and bits, so each formatter needs the TafelMatches it belongs to for the lines and place
 * words. The functions that append add one match to the caller's string, so a caller can write
 * matches out in parts.
 */
#include "match/match_report.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "host/lines.h"

namespace kinfold {
namespace {

constexpr std::size_t kReportWidth = 80;
// Two columns of 25 keep a row within the screen: 5+1+25, 6+1+25, 1+5 and 1+9 for the years make
// 79.
constexpr std::size_t kLineColumn = 25;
constexpr std::string_view kPlacesIndent = "      Places:";

// A number wider than width is not cut; it pushes the rest of its row to the right.
std::string RightAligned(int number, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%*d", width, number);
  return buffer;
}

std::string StripTrailing(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string Column(std::string_view text, std::size_t width) {
  std::string cell(text.substr(0, width));
  cell.resize(width, ' ');
  return cell;
}

// With a gap, overlap holds the years on either side of it: 1800-1850 against 1853-1900 gives
// "1850-1853", and nothing in the text marks it as a gap.
std::string OverlapText(const LineMatch& match) {
  if (!match.overlap) return "";
  std::string text = std::to_string(match.overlap->from);
  if (match.overlap->to != match.overlap->from) text += "-" + std::to_string(match.overlap->to);
  return text;
}

std::string OverlapText(const FoundMatch& match) {
  LineMatch m;
  m.overlap = match.overlap();
  return OverlapText(m);
}

void AppendMatchTsv(std::string_view path, const TafelMatches& tafel, const FoundMatch& m,
                    std::string& out) {
  // The fields up to the places are written in place: numbers of ten digits
  // at most, the kind and five tabs.
  const std::size_t start = out.size();
  // The last number starts at most 40 bytes past the path, so even the 20 bytes to_chars may use
  // stay within the 64.
  out.resize(start + path.size() + 64);
  // p points into out, so nothing may be appended to out until the resize below cuts it to the
  // bytes written.
  char* p = out.data() + start;
  auto put = [&](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  auto number = [&](std::int64_t value) { p = std::to_chars(p, p + 20, value).ptr; };
  put(path);
  *p++ = '\t';
  number(tafel.Mine(m).number);
  *p++ = '\t';
  number(m.theirs_number);
  *p++ = '\t';
  put(MatchKindName(m.kind()));
  *p++ = '\t';
  // Without years one tab still stands between the two empty fields, so the places stay in the
  // same column.
  if (const std::optional<LineYears> overlap = m.overlap()) {
    number(overlap->from);
    *p++ = '\t';
    number(overlap->to);
  } else {
    *p++ = '\t';
  }
  *p++ = '\t';
  out.resize(static_cast<std::size_t>(p - out.data()));
  if (m.shared_count() > 0) {
    const std::vector<std::string>& words = tafel.Mine(m).fields.place_words;
    const std::uint64_t* bits = tafel.SharedBits(m);
    bool first = true;
    for (std::size_t at = 0; at < words.size(); at += 64) {
      // b &= b - 1 clears the lowest set bit: bits 1010 give words 1 and 3, and bit 2 of the
      // second 64 gives word 66.
      for (std::uint64_t b = bits[at / 64]; b != 0; b &= b - 1) {
        if (!first) out += ' ';
        first = false;
        out += words[at + static_cast<std::size_t>(std::countr_zero(b))];
      }
    }
  }
  out += '\n';
}

std::string FormatMatchesTsv(const TafelMatches& tafel) {
  std::string out;
  // A tab or a line end in a file's name would break the line.
  const std::string path = EscapeControlBytes(tafel.path);
  for (const FoundMatch& m : tafel.matches) AppendMatchTsv(path, tafel, m, out);
  return out;
}

std::string FormatMatchReportHead(const TafelMatches& tafel) {
  // The lines and names come from other people's files: their control bytes
  // are shown, never sent to the terminal as they are.
  std::string out = EscapeControlBytes(tafel.path) + "\n";
  for (const std::string& line : tafel.Submitter()) out += "  " + EscapeControlBytes(line) + "\n";
  // The headings are as wide as the cells below: " Mine " is a number of 5 and a blank, "Theirs "
  // one of 6 and a blank.
  out += StripTrailing(" Mine " + Column("", kLineColumn) + "Theirs " + Column("", kLineColumn) +
                       "Kind  Years") +
         "\n";
  return out;
}

void AppendMatchReportRows(const TafelMatches& tafel, const FoundMatch& m, std::string& out) {
  // Text is escaped before it is cut, so the column width counts what is shown.
  std::string row = RightAligned(tafel.Mine(m).number, 5) + " " +
                    Column(EscapeControlBytes(tafel.Mine(m).text), kLineColumn) +
                    RightAligned(static_cast<int>(m.theirs_number), 6) + " " +
                    Column(EscapeControlBytes(tafel.Theirs(m)), kLineColumn) + " " +
                    Column(MatchKindName(m.kind()), 5) + " " + OverlapText(m);
  out += StripTrailing(std::move(row)) + "\n";
  if (m.shared_count() == 0) return;
  std::string places(kPlacesIndent);
  for (std::string_view word : tafel.SharedPlaces(m)) {
    // A word that would end past column 80 starts a new row, but the first word stays beside the
    // label however long it is.
    if (places.size() > kPlacesIndent.size() && places.size() + 1 + word.size() > kReportWidth) {
      out += places + "\n";
      places = std::string(kPlacesIndent.size(), ' ');
    }
    places += " ";
    places += word;
  }
  out += places + "\n";
}

std::string FormatMatchReport(const TafelMatches& tafel) {
  std::string out = FormatMatchReportHead(tafel);
  for (const FoundMatch& m : tafel.matches) AppendMatchReportRows(tafel, m, out);
  return out;
}

std::string FormatMatchSummary(const LibraryRun& run) {
  return std::to_string(run.read) + (run.read == 1 ? " tafel" : " tafels") + " read, " +
         std::to_string(run.matched) + " with matches, " + std::to_string(run.match_count) +
         (run.match_count == 1 ? " match" : " matches") + " found." +
         (run.stopped ? " Stopped." : "") + "\n";
}

std::string FormatWholeReport(const std::vector<TafelMatches>& tafels, const LibraryRun& run) {
  std::string out;
  // Each part already ends its last line, so this LF makes the blank line, also before the
  // summary.
  for (const TafelMatches& tafel : tafels) out += FormatMatchReport(tafel) + "\n";
  return out + FormatMatchSummary(run);
}

}  // namespace kinfold
