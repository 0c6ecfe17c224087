#pragma once

#include <string>
#include <string_view>

#include "check/timeline.h"

namespace kinfold {

// The geometry of the picture, in SVG user units.
constexpr double kSvgPlotLeft = 200;   // where the earliest year falls
constexpr double kSvgPlotWidth = 560;  // from the earliest to the latest year
constexpr double kSvgFirstRow = 80;    // the top of the first bar's row
constexpr double kSvgRowHeight = 18;

// The timeline as an SVG document: the title (code page 437 bytes, such as
// the name line's text), the year axis with its ticks and both end years,
// then one group per bar in timeline order, the surname beside a bar whose
// ends are capped in the shade of their interest marks. A timeline without
// bars says "no years to show".
std::string TimelineSvg(const Timeline& timeline, std::string_view title);

}  // namespace kinfold
