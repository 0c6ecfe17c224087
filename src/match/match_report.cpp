#include "match/match_report.h"

#include <cstdio>

#include "host/lines.h"

namespace kinfold {
namespace {

constexpr std::size_t kReportWidth = 80;
constexpr std::size_t kLineColumn = 25;
constexpr std::string_view kPlacesIndent = "      Places:";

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

std::string OverlapText(const LineMatch& match) {
  if (!match.overlap) return "";
  std::string text = std::to_string(match.overlap->from);
  if (match.overlap->to != match.overlap->from) text += "-" + std::to_string(match.overlap->to);
  return text;
}

std::string FormatMatchesTsv(const TafelMatches& tafel) {
  std::string out;
  // A tab or a line end in a file's name would break the line.
  const std::string path = EscapeControlBytes(tafel.path);
  for (const FoundMatch& m : tafel.matches) {
    out += path;
    out += '\t' + std::to_string(m.mine.number) + '\t' + std::to_string(m.theirs.number) + '\t';
    out += MatchKindName(m.match.kind);
    out += '\t';
    if (m.match.overlap) {
      out += std::to_string(m.match.overlap->from) + '\t' + std::to_string(m.match.overlap->to);
    } else {
      out += '\t';
    }
    out += '\t';
    for (std::size_t i = 0; i < m.match.shared_places.size(); ++i) {
      if (i > 0) out += ' ';
      out += m.match.shared_places[i];
    }
    out += '\n';
  }
  return out;
}

std::string FormatMatchReport(const TafelMatches& tafel) {
  // The lines and names come from other people's files: their control bytes
  // are shown, never sent to the terminal as they are.
  std::string out = EscapeControlBytes(tafel.path) + "\n";
  for (const std::string& line : tafel.Submitter()) out += "  " + EscapeControlBytes(line) + "\n";
  out += StripTrailing(" Mine " + Column("", kLineColumn) + "Theirs " + Column("", kLineColumn) +
                       "Kind  Years") +
         "\n";
  for (const FoundMatch& m : tafel.matches) {
    std::string row = RightAligned(m.mine.number, 5) + " " +
                      Column(EscapeControlBytes(m.mine.text), kLineColumn) +
                      RightAligned(m.theirs.number, 6) + " " +
                      Column(EscapeControlBytes(m.theirs.text), kLineColumn) + " " +
                      Column(MatchKindName(m.match.kind), 5) + " " + OverlapText(m.match);
    out += StripTrailing(std::move(row)) + "\n";
    if (m.match.shared_places.empty()) continue;
    std::string places(kPlacesIndent);
    for (const std::string& word : m.match.shared_places) {
      if (places.size() > kPlacesIndent.size() && places.size() + 1 + word.size() > kReportWidth) {
        out += places + "\n";
        places = std::string(kPlacesIndent.size(), ' ');
      }
      places += " " + word;
    }
    out += places + "\n";
  }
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
  for (const TafelMatches& tafel : tafels) out += FormatMatchReport(tafel) + "\n";
  return out + FormatMatchSummary(run);
}

}  // namespace kinfold
