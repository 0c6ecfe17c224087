/*
 * Draws a timeline as SVG text by appending markup to one string that the helpers receive by
 * reference. The size of the picture follows from the number of bars; after it come the title,
 * then either a message for an empty timeline or the axis and one group for each bar. Years become
 * x coordinates through Timeline::Position plus the left edge of the plot, for axis and bars
 * alike, so tick marks and bar ends line up. The title and the surnames pass through XmlText
 * before they enter the markup.
 */
#include "check/timeline_svg.h"

#include <cstdio>

#include "host/cp437.h"

namespace kinfold {
namespace {

constexpr double kCapWidth = 5;
constexpr double kBarHeight = 10;
// The axis lies 10 units above the first row at 80; its ticks reach down to 74 and its year labels
// stand at 64.
constexpr double kAxisY = 70;

// Code page 437 text as XML character data: UTF-8, markup characters
// escaped; a NUL byte, which XML cannot hold, becomes a blank.
std::string XmlText(std::string_view bytes) {
  std::string cleaned(bytes);
  for (char& c : cleaned) {
    if (c == '\0') c = ' ';
  }
  std::string out;
  // Conversion comes before escaping: the bytes of a multi-byte UTF-8 character are all 0x80 or
  // above, so none of them can match a markup character here.
  for (char c : Cp437ToUtf8(cleaned)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

// The opacity of an end cap: stronger interest, darker cap.
const char* CapOpacity(InterestLevel level) {
  switch (level) {
    case InterestLevel::kHigh:
      return "1";
    case InterestLevel::kMedium:
      return "0.6";
    case InterestLevel::kLow:
      return "0.3";
    case InterestLevel::kNone:
      break;
  }
  // Null means no cap; AppendCap tests for it before it writes anything.
  return nullptr;
}

// `x` is the cap's left edge and `y` the top of the bar, not of the cap. The cap stands out 2
// units above and below: for a bar from 84 to 94 it runs from 82 to 96.
void AppendCap(std::string& out, double x, double y, InterestLevel level) {
  const char* opacity = CapOpacity(level);
  if (opacity == nullptr) return;
  out += "<rect class=\"cap\" x=\"" + Number(x) + "\" y=\"" + Number(y - 2) + "\" width=\"" +
         Number(kCapWidth) + "\" height=\"" + Number(kBarHeight + 4) +
         "\" fill=\"#000\" fill-opacity=\"" + opacity + "\"/>\n";
}

void AppendAxis(std::string& out, const Timeline& timeline) {
  auto x_of = [&](int year) { return kSvgPlotLeft + timeline.Position(year, kSvgPlotWidth); };
  out += "<g class=\"axis\" stroke=\"#000\">\n";
  out += "<line x1=\"" + Number(kSvgPlotLeft) + "\" y1=\"" + Number(kAxisY) + "\" x2=\"" +
         Number(kSvgPlotLeft + kSvgPlotWidth) + "\" y2=\"" + Number(kAxisY) + "\"/>\n";
  for (int year : timeline.Ticks(kSvgPlotWidth, 8)) {
    out += "<line x1=\"" + Number(x_of(year)) + "\" y1=\"" + Number(kAxisY) + "\" x2=\"" +
           Number(x_of(year)) + "\" y2=\"" + Number(kAxisY + 4) + "\"/>\n";
  }
  out += "</g>\n<g class=\"years\" text-anchor=\"middle\">\n";
  std::vector<int> labelled = timeline.Ticks(kSvgPlotWidth, 40);
  // Both ends are labelled; a tick label that would crowd one is left out.
  auto near_end = [&](int year) {
    // With the earliest year at x 200, a label at 230 is dropped, being 30 away, while one at
    // exactly 240 stays.
    return std::abs(x_of(year) - x_of(timeline.earliest())) < 40 ||
           std::abs(x_of(year) - x_of(timeline.latest())) < 40;
  };
  std::erase_if(labelled, near_end);
  // The ends are added after the erasing, since near_end would remove them too: their distance is
  // 0.
  labelled.push_back(timeline.earliest());
  // A timeline of a single year gets one label, not two on the same spot.
  if (timeline.latest() != timeline.earliest()) labelled.push_back(timeline.latest());
  for (int year : labelled) {
    out += "<text x=\"" + Number(x_of(year)) + "\" y=\"" + Number(kAxisY - 6) + "\">" +
           std::to_string(year) + "</text>\n";
  }
  out += "</g>\n";
}

void AppendBar(std::string& out, const Timeline& timeline, const TimelineBar& bar, double top) {
  const double x1 = kSvgPlotLeft + timeline.Position(bar.first_year, kSvgPlotWidth);
  const double x2 = kSvgPlotLeft + timeline.Position(bar.last_year, kSvgPlotWidth);
  // Centres the bar in its row: (18 - 10) / 2 leaves 4 units on either side, so the row at 80
  // holds a bar from 84 to 94.
  const double y = top + (kSvgRowHeight - kBarHeight) / 2;
  out += "<g class=\"bar\" data-line=\"" + std::to_string(bar.line + 1) + "\" data-first=\"" +
         std::to_string(bar.first_year) + "\" data-last=\"" + std::to_string(bar.last_year) +
         "\">\n";
  out += "<text x=\"" + Number(kSvgPlotLeft - 10) + "\" y=\"" + Number(y + kBarHeight - 1) +
         "\" text-anchor=\"end\">" + XmlText(bar.surname) + "</text>\n";
  // A single bar is a circle centred on x1 with one cap across its middle, shaded by
  // first_interest; last_interest is not drawn.
  if (bar.single()) {
    out += "<circle class=\"point\" cx=\"" + Number(x1) + "\" cy=\"" + Number(y + kBarHeight / 2) +
           "\" r=\"5\" fill=\"#3465a4\"/>\n";
    AppendCap(out, x1 - kCapWidth / 2, y, bar.first_interest);
  } else {
    out += "<rect class=\"span\" x=\"" + Number(x1) + "\" y=\"" + Number(y) + "\" width=\"" +
           Number(x2 - x1) + "\" height=\"" + Number(kBarHeight) + "\" fill=\"#729fcf\"/>\n";
    AppendCap(out, x1, y, bar.first_interest);
    // Moved left by the cap's width, so that its right edge ends at the last year and not beyond
    // it.
    AppendCap(out, x2 - kCapWidth, y, bar.last_interest);
  }
  out += "</g>\n";
}

}  // namespace

std::string TimelineSvg(const Timeline& timeline, std::string_view title) {
  const double rows = static_cast<double>(timeline.bars().size());
  const double width = kSvgPlotLeft + kSvgPlotWidth + 40;
  // An empty timeline keeps one row for its message, 80 + 18 + 20 = 118 units high; three bars
  // give 80 + 54 + 20 = 154.
  const double height = kSvgFirstRow + (timeline.empty() ? 1 : rows) * kSvgRowHeight + 20;
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      Number(width) + "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " +
      Number(height) + "\" font-family=\"monospace\" font-size=\"12\">\n";
  const std::string shown_title = XmlText(title);
  out += "<title>" + shown_title + "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  out += "<text class=\"title\" x=\"10\" y=\"28\" font-size=\"18\">" + shown_title + "</text>\n";
  if (timeline.empty()) {
    out += "<text class=\"empty\" x=\"10\" y=\"" + Number(kSvgFirstRow) +
           "\">no years to show</text>\n";
  } else {
    AppendAxis(out, timeline);
    double top = kSvgFirstRow;
    for (const TimelineBar& bar : timeline.bars()) {
      AppendBar(out, timeline, bar, top);
      top += kSvgRowHeight;
    }
  }
  out += "</svg>\n";
  return out;
}

}  // namespace kinfold
