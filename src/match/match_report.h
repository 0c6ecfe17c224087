#pragma once

#include <string>
#include <vector>

#include "match/library.h"
#include "match/matcher.h"

namespace kinfold {

// text cut or padded with blanks to width.
std::string Column(std::string_view text, std::size_t width);

// "1850-1900", "1850" when the years are one, empty without an overlap.
std::string OverlapText(const LineMatch& match);
std::string OverlapText(const FoundMatch& match);

// One line per match: path, my line number, theirs, kind, the overlap's from
// and to (both empty without one) and the shared places separated by one
// blank; tab-separated, LF-ended. Control bytes in the path (a tab, a line
// end) are shown as \xNN, so that each match stays one line.
std::string FormatMatchesTsv(const TafelMatches& tafel);
// The line of one match, appended to out; path is the tafel's path with its
// control bytes escaped.
void AppendMatchTsv(std::string_view path, const TafelMatches& tafel, const FoundMatch& m,
                    std::string& out);

// The report of one tafel for a person on an 80-column screen: its path and
// submitter, a heading, then one row per match (the shared places on rows of
// their own under it when there are any). The path and the lines, read from
// other people's files, show their control bytes as \xNN: nothing in them
// acts on the terminal.
std::string FormatMatchReport(const TafelMatches& tafel);
// The report's parts: the path, submitter and heading, and the rows of one
// match appended to out.
std::string FormatMatchReportHead(const TafelMatches& tafel);
void AppendMatchReportRows(const TafelMatches& tafel, const FoundMatch& m, std::string& out);

// "5 tafels read, 2 with matches, 7 matches found."
std::string FormatMatchSummary(const LibraryRun& run);

// The whole report: every tafel's part, a blank line between them, and the
// summary.
std::string FormatWholeReport(const std::vector<TafelMatches>& tafels, const LibraryRun& run);

}  // namespace kinfold
