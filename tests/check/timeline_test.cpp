/*
 * Checks the timeline built from surname data lines, first as rows of code-page cells and then as
 * an SVG picture. The cell tests compare a Timeline's bars, or its cells turned into letters by
 * Glyphs, with tables of expected values. The picture tests parse the output of TimelineSvg with
 * expat into an SvgReader, which must have parsed before Find is asked for elements; Attr turns
 * their attributes into numbers. Each test builds its own Timeline and reader, so no state passes
 * between them.
 */
#include "check/timeline.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "check/timeline_svg.h"

namespace kinfold {
namespace {

// Bar cells in letters: "_" the bar, "#" "*", "=" ":", "-" ".", "o" one year.
std::string Glyphs(const std::string& cells) {
  std::string out;
  // The bytes go through unsigned char because plain char may be signed: 220 would then arrive as
  // -36 and match no case.
  for (unsigned char c : cells) {
    switch (c) {
      case 220:
        out += '_';
        break;
      case 219:
        out += '#';
        break;
      case 178:
        out += '=';
        break;
      case 177:
        out += '-';
        break;
      case 254:
        out += 'o';
        break;
      case 196:
        out += '-';
        break;
      case 194:
        out += '+';
        break;
      default:
        out += static_cast<char>(c);
    }
  }
  return out;
}

TEST(Timeline, TakesTheLinesWithAKnownYearInDocumentOrder) {
  const Timeline timeline({
      "A000 1850      A",  // one year
      "B000 0000 0000 B",  // no known year
      "C000           C",  // none either
      "D000 1900*1800.D",  // out of order: the bar runs 1800-1900
      "E000 0000 1820:E",  // only the last year
      "F000 1801 1899 F\\x/y",
  });
  struct Expected {
    std::size_t line;
    std::string surname;
    int first, last;
    InterestLevel first_interest, last_interest;
  } expected[] = {
      {0, "A", 1850, 1850, InterestLevel::kNone, InterestLevel::kNone},
      {3, "D", 1800, 1900, InterestLevel::kLow, InterestLevel::kHigh},
      {4, "E", 1820, 1820, InterestLevel::kMedium, InterestLevel::kMedium},
      {5, "F", 1801, 1899, InterestLevel::kNone, InterestLevel::kNone},
  };
  ASSERT_EQ(timeline.bars().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const TimelineBar& bar = timeline.bars()[i];
    const Expected& e = expected[i];
    EXPECT_EQ(bar.line, e.line) << i;
    EXPECT_EQ(bar.surname, e.surname) << i;
    EXPECT_EQ(bar.first_year, e.first) << i;
    EXPECT_EQ(bar.last_year, e.last) << i;
    EXPECT_EQ(bar.first_interest, e.first_interest) << i;
    EXPECT_EQ(bar.last_interest, e.last_interest) << i;
  }
  // Both ends come from line D; the 0000 fields count as unknown and do not pull the earliest year
  // down to 0.
  EXPECT_EQ(timeline.earliest(), 1800);
  EXPECT_EQ(timeline.latest(), 1900);
}

TEST(Timeline, DrawsBarsOnTheScaleOfTheEarliestAndLatestYears) {
  // Eleven cells for 1800-1900: one cell per ten years.
  struct Case {
    std::string line;
    std::string cells;
  } cases[] = {
      {"A000 1800*1900.A", "#_________-"},
      {"A000 1800 1900 A", "___________"},
      {"A000 1820:1830 A", "  =_       "},
      {"A000 1850      A", "     o     "},
      {"A000 1850*     A", "     #     "},
      {"A000 1850.1851*A", "     #     "},  // both ends in one cell: the stronger
      {"A000 1850*1851.A", "     #     "},
      {"A000 1900 1800*A", "#__________"},  // the mark goes with its year
  };
  for (const Case& c : cases) {
    // The Z line pins the scale to 1800-1900 and makes the case's own line bar 1. Eleven cells
    // give ten steps, so 1820 falls in cell 2, 1830 in cell 3, and 1850 and 1851 both in cell 5.
    const Timeline timeline({"Z000 1800 1900 Z", c.line});
    EXPECT_EQ(Glyphs(timeline.BarCells(timeline.bars()[1], 11)), c.cells) << c.line;
  }
}

// Labels are centred on their year and pushed inward at the ends. In the first case 54 cells give
// 53 steps, so 1820 lies at 10.6, rounded to 11, and its four digits start at cell 9. In the
// second, 77 axis cells make a century 3.8 cells wide, so ticks stand at 4, 8, 11 and 15 and the
// gaps vary between two and three dashes.
TEST(Timeline, LabelsTheAxisWithBothEndsAndTheTicksThatFit) {
  struct Case {
    std::vector<std::string> lines;
    std::string years;
    std::string axis;
  } cases[] = {
      {{"A000 1800 1900 A"},
       "1800     1820      1840       1860      1880      1900",
       "+----+----+----+----+----+----+----+----+----+----+"},
      {{"A000 1000 2999 A"},
       "1000  1200   1400    1600   1800    2000   2200    2400   2600    2800  2999",
       "+---+---+--+---+---+---+---+--+---+---+---+---+--+---+---+---+---+--+---+---+"},
      {{"A000 1850      A"},
       "                         1850                         ",
       "--------------------------+-------------------------"},
      {{"A000 0000 0000 A"}, std::string(52, ' '), std::string(52, '-')},
  };
  for (const Case& c : cases) {
    const Timeline timeline(c.lines);
    const int width = static_cast<int>(c.years.size());
    EXPECT_EQ(timeline.AxisYearCells(width), c.years) << c.lines[0];
    EXPECT_EQ(Glyphs(timeline.AxisLineCells(static_cast<int>(c.axis.size()))), c.axis)
        << c.lines[0];
  }
}

// The parts of an SVG picture that the tests read back, as expat gives them.
struct SvgElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  int bar = -1;  // the index of the bar group it stands in
};

struct SvgReader {
  std::vector<SvgElement> elements;
  // Indices rather than pointers, since elements may move its storage as it grows. The last entry
  // is the innermost open element.
  std::vector<std::size_t> open;
  int bars = 0;
  int in_bar = -1;

  static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* r = static_cast<SvgReader*>(data);
    SvgElement e{name, {}, "", r->in_bar};
    for (int i = 0; attributes[i] != nullptr; i += 2)
      e.attributes[attributes[i]] = attributes[i + 1];
    // The element was made with the number of the group around it, so the bar's own g gets its new
    // number here too. Numbers follow document order from 0.
    if (e.name == "g" && e.attributes["class"] == "bar") e.bar = r->in_bar = r->bars++;
    r->open.push_back(r->elements.size());
    r->elements.push_back(std::move(e));
  }
  static void End(void* data, const XML_Char* name) {
    auto* r = static_cast<SvgReader*>(data);
    r->open.pop_back();
    // A closing g of either kind ends the bar, so the numbering relies on bar groups holding no
    // nested g.
    if (std::string(name) == "g") r->in_bar = -1;
  }
  // Expat may hand over one run of text in several pieces, for instance around an escaped
  // character, so they are appended.
  static void Text(void* data, const XML_Char* text, int len) {
    auto* r = static_cast<SvgReader*>(data);
    if (!r->open.empty())
      r->elements[r->open.back()].text.append(text, static_cast<std::size_t>(len));
  }

  // Parses the whole document; false when it is not well-formed XML.
  bool Parse(const std::string& svg) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, Start, End);
    XML_SetCharacterDataHandler(parser, Text);
    // The final argument 1 marks the buffer as the whole input, so an element left open is an
    // error.
    const bool ok =
        XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    return ok;
  }
  // Compares the class attribute as a whole and passes over elements without one. The pointers
  // refer into elements and hold while it does not change.
  std::vector<const SvgElement*> Find(const std::string& name, const std::string& cls) const {
    std::vector<const SvgElement*> found;
    for (const SvgElement& e : elements) {
      auto it = e.attributes.find("class");
      if (e.name == name && it != e.attributes.end() && it->second == cls) found.push_back(&e);
    }
    return found;
  }
};

// Throws when the attribute is missing or does not start with a number, which GoogleTest reports
// as a failure.
double Attr(const SvgElement& e, const std::string& name) {
  return std::stod(e.attributes.at(name));
}

TEST(TimelineSvg, PlacesEachBarByItsYears) {
  // 1780-1920 spans the plot; each year is 4 units.
  const Timeline timeline({
      "M460 1790*1880.MILLER\\Kent/Ohio",
      "S530 1780:1920 SMITH",
      "T522 1850      T&<\x81>",
      "W000 0000 0000 NONE",
  });
  SvgReader svg;
  ASSERT_TRUE(svg.Parse(TimelineSvg(timeline, "Ann & <\x9A>")));
  ASSERT_FALSE(svg.Find("svg", "").empty() && svg.elements.front().name != "svg");
  EXPECT_EQ(svg.elements.front().name, "svg");
  const SvgElement* title = nullptr;
  for (const SvgElement& e : svg.elements) {
    if (e.name == "title") title = &e;
  }
  ASSERT_NE(title, nullptr);
  // Expat has undone the escaping, so & and < must come back as given, and the code-page byte 9A
  // as a UTF-8 letter.
  EXPECT_EQ(title->text, "Ann & <Ü>");

  auto x_of = [](int year) { return kSvgPlotLeft + (year - 1780) * kSvgPlotWidth / 140.0; };
  const auto bars = svg.Find("g", "bar");
  ASSERT_EQ(bars.size(), 3u);
  const int expected_years[][2] = {{1790, 1880}, {1780, 1920}, {1850, 1850}};
  for (std::size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i]->attributes.at("data-line"), std::to_string(i + 1));
    EXPECT_EQ(Attr(*bars[i], "data-first"), expected_years[i][0]);
    EXPECT_EQ(Attr(*bars[i], "data-last"), expected_years[i][1]);
  }
  const auto spans = svg.Find("rect", "span");
  ASSERT_EQ(spans.size(), 2u);
  for (const SvgElement* span : spans) {
    const int* years = expected_years[span->bar];
    EXPECT_NEAR(Attr(*span, "x"), x_of(years[0]), 0.05) << span->bar;
    // Two written numbers are added here and their rounding errors add up too, hence the wider
    // tolerance.
    EXPECT_NEAR(Attr(*span, "x") + Attr(*span, "width"), x_of(years[1]), 0.1) << span->bar;
    EXPECT_NEAR(Attr(*span, "y"), kSvgFirstRow + span->bar * kSvgRowHeight + 4, 0.05);
  }
  const auto points = svg.Find("circle", "point");
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0]->bar, 2);
  EXPECT_NEAR(Attr(*points[0], "cx"), x_of(1850), 0.05);

  // The end caps: "*" darkest, ":" lighter, "." lightest, none without a cap.
  std::vector<std::pair<int, std::string>> caps;
  // Within a bar the first year's cap comes before the last year's: 1790* gives 1 and 1880. gives
  // 0.3. SMITH has a cap for 1780: and none for 1920.
  for (const SvgElement* cap : svg.Find("rect", "cap")) {
    caps.emplace_back(cap->bar, cap->attributes.at("fill-opacity"));
  }
  EXPECT_EQ(caps, (std::vector<std::pair<int, std::string>>{{0, "1"}, {0, "0.3"}, {1, "0.6"}}));

  std::vector<std::string> surnames;
  for (const SvgElement& e : svg.elements) {
    if (e.name == "text" && e.bar >= 0) surnames.push_back(e.text);
  }
  EXPECT_EQ(surnames, (std::vector<std::string>{"MILLER", "SMITH", "T&<ü>"}));

  // The axis is labelled with both ends.
  std::vector<std::string> labels;
  for (const SvgElement& e : svg.elements) {
    // Text outside the bar groups and without a class is taken for an axis label.
    if (e.name == "text" && e.bar < 0 && !e.attributes.contains("class")) labels.push_back(e.text);
  }
  EXPECT_NE(std::find(labels.begin(), labels.end(), "1780"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "1920"), labels.end());
}

TEST(TimelineSvg, SaysSoWhenThereAreNoYears) {
  SvgReader svg;
  ASSERT_TRUE(svg.Parse(TimelineSvg(Timeline({"S530 0000 0000 SMITH"}), "")));
  EXPECT_TRUE(svg.Find("g", "bar").empty());
  const auto empty = svg.Find("text", "empty");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0]->text, "no years to show");
}

// The extremes of the scale. A single year makes the range zero, where dividing by latest minus
// earliest could give NaN, which would fail both comparisons. The second set puts a one-year line
// at the latest year, 2999.
TEST(TimelineSvg, DrawsOneYearAndFarApartYears) {
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{"S530 1850 1850 SMITH"},
        std::vector<std::string>{"S530 1000 2999 SMITH", "A000 2999      A"}}) {
    const Timeline timeline(lines);
    SvgReader svg;
    ASSERT_TRUE(svg.Parse(TimelineSvg(timeline, "x"))) << lines[0];
    for (const SvgElement& e : svg.elements) {
      for (const char* coordinate : {"x", "cx", "x1", "x2"}) {
        if (!e.attributes.contains(coordinate)) continue;
        EXPECT_GE(Attr(e, coordinate), 0) << lines[0];
        EXPECT_LE(Attr(e, coordinate), kSvgPlotLeft + kSvgPlotWidth) << lines[0];
      }
    }
  }
}

}  // namespace
}  // namespace kinfold
