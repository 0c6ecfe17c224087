// Lines of the same lineage: what makes two lines one, and how a generated
// line merges into the line of the tafel that says the same thing.
#include "document/lineage.h"

#include <gtest/gtest.h>

#include "document/tafel_document.h"

namespace kinfold {
namespace {

TEST(Lineage, SameCodeSurnameKeyAndPlacesMakeOneLineage) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"B260 1800 1850 BAKER\\Kent/York", "B260 1700 1900 BAKER\\Kent/York", true},
      {"b260 1800 1850 Baker\\Kent/York", "B260 1800 1850 BAKER\\Kent/York", true},  // case
      {"M235 1800 1850 Mc Donald", "M235 1800 1850 MCDONALD", true},                 // letters only
      {"B260 1800 1850 BAKER\\Kent/York", "B260 1800 1850 BAKER\\KENT/York", false},
      {"B260 1800 1850 BAKER\\Kent", "B260 1800 1850 BAKER/Kent", false},  // which place
      {"B260 1800 1850 BAKER", "B261 1800 1850 BAKER", false},
      {"B260 1800 1850 BAKER", "B260 1800 1850 BAKERS", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineageKey(c.a) == LineageKey(c.b), c.same) << c.a << " | " << c.b;
  }
  EXPECT_FALSE(LineageKey("MILLER 1800"));
  EXPECT_FALSE(LineageKey("B260 1800"));
}

TEST(Lineage, TheMergedLineCoversBothSpansAndKeepsItsMarks) {
  struct Case {
    const char* kept;
    const char* other;
    const char* merged;
  } cases[] = {
      {"B260 1800*1850:BAKER\\Kent", "B260 1820 1900 BAKER\\Kent", "B260 1800*1900:BAKER\\Kent"},
      {"B260 1800 1900 BAKER", "B260 1820 1850 BAKER", "B260 1800 1900 BAKER"},  // nested
      {"B260 1900.1950 BAKER", "B260 1700 1750 BAKER", "B260 1700.1950 BAKER"},  // disjoint
      {"B260 0000 0000 BAKER", "B260 1820 1850 BAKER", "B260 1820 1850 BAKER"},  // unknown
      {"B260           BAKER", "B260 0000 1850 BAKER", "B260 1850 1850 BAKER"},
      {"B260 1820 1850 BAKER", "B260 0000 0000 BAKER", "B260 1820 1850 BAKER"},
  };
  for (const Case& c : cases) EXPECT_EQ(MergeLineage(c.kept, c.other), c.merged) << c.kept;
}

// A generation into a tafel replaces a line of the same lineage by one that
// covers both, in its place, rather than adding a second; other lines are
// added as before.
TEST(Lineage, AGeneratedLineMergesIntoTheLineOfItsLineage) {
  TafelDocument doc;
  doc.AddLines({"B260 1800*1850 BAKER\\Kent/York", "C200 1805 1805 COOK", "Z000 1 1 ZED"});
  doc.ReplaceLine(2, "A000 1 1 ALPHA");  // out of order: places are kept
  const std::size_t added = doc.AddLinesNotPresent({
      "B260 1790 1860 BAKER\\Kent/York",       // merges
      "B260 1700 1700 BAKER\\Kent/Yorkshire",  // other places: added
      "C200 1805 1805 COOK",                   // already there
      "c200 1800 1810 Cook",                   // merges into the same line as well
      "D500 1900 1900 DUNN",
  });
  EXPECT_EQ(added, 2u);
  EXPECT_EQ(doc.Lines().ToVector(),
            (std::vector<std::string>{"B260 1700 1700 BAKER\\Kent/Yorkshire",
                                      "B260 1790*1860 BAKER\\Kent/York", "C200 1800 1810 COOK",
                                      "A000 1 1 ALPHA", "D500 1900 1900 DUNN"}));
}

}  // namespace
}  // namespace kinfold
