#include "document/tafel_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace kinfold {
namespace {

std::vector<std::string> Slots(const TafelDocument& doc) {
  std::vector<std::string> slots;
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) slots.push_back(doc.Header(i));
  return slots;
}

const std::vector<std::string> kBareSlots = {
    "N ", "A ", "A ", "A ", "A ", "A ", "T ", "S ", "S ", "S ",
    "S ", "S ", "B ", "C ", "D ", "F ", "R ", "R ", "R ", "Z 0 Kinfold Generator and Editor"};

TEST(SlotsOf, GivesEachCodesFirstSlotAndRunFromTheSlotCodes) {
  const struct {
    char code;
    SlotRun run;
  } cases[] = {
      {'N', {0, 1}},  {'A', {1, 5}},  {'T', {6, 1}},  {'S', {7, 5}},  {'B', {12, 1}},
      {'F', {15, 1}}, {'R', {16, 3}}, {'Z', {19, 1}}, {'W', {20, 0}},  // the date line has no slot
      {'a', {20, 0}},                                                  // codes are capitals
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SlotsOf(c.code), c.run);
  }
}

TEST(TafelDocument, NewAndClearedDocumentsHoldBareSlotsAndTheCountLine) {
  TafelDocument doc;
  EXPECT_EQ(Slots(doc), kBareSlots);
  EXPECT_EQ(doc.LineCount(), 0u);

  doc.SetHeader(0, "N Ann Example");
  doc.SetHeader(19, "Z 3 Something else");
  doc.AddLine("S530 1780 1900 SMITH");
  doc.AddNotAdded("  JONES");
  doc.SetFileName("A.TT");
  ClearTafel(doc);
  EXPECT_EQ(Slots(doc), kBareSlots);
  EXPECT_EQ(doc.LineCount(), 0u);
  EXPECT_EQ(doc.FileName(), "");
  ASSERT_EQ(doc.NotAddedCount(), 1u);  // the not-added list survives a clear
}

TEST(UpdateCountLine, KeepsTheTrailingTextAndRewritesTheCount) {
  struct Case {
    std::string before;
    int lines;
    std::string after;
  } cases[] = {
      {"Z 0 Kinfold Generator and Editor", 12, "Z 12 Kinfold Generator and Editor"},
      {"Z 12 Kinfold Generator and Editor", 3, "Z 3 Kinfold Generator and Editor"},
      {"Z 99 My Program 2.1", 10, "Z 10 My Program 2.1"},
      {"Z 7", 3, "Z 3 "},  // no blank after the count: empty trailing text
      {"Z ", 0, "Z 0 "},
      {"Z 5  two blanks", 1, "Z 1  two blanks"},
  };
  for (const Case& c : cases) {
    TafelDocument doc;
    doc.SetHeader(19, c.before);
    std::vector<std::string> lines;
    for (int i = 0; i < c.lines; ++i) lines.push_back("X000 0000 0000 L" + std::to_string(i));
    doc.AddLines(lines);
    UpdateCountLine(doc);
    EXPECT_EQ(doc.Header(19), c.after) << c.before;
  }
}

TEST(PlaceTafelLine, PutsEachLineWhereItsCodeSays) {
  // Each case: the lines of a file, then the slots that are no longer bare,
  // the data lines, and the header lines that found no slot, in order.
  struct Case {
    std::vector<std::string> input;
    std::vector<std::pair<int, std::string>> slots;
    std::vector<std::string> data;
    std::vector<std::string> without_slot;
  } cases[] = {
      // The later line of a single slot wins; the earlier one has no slot.
      {{"N First", "N Second"}, {{0, "N Second"}}, {}, {"N First"}},
      {{"C 2400/N/8/1", "C 9600/N/8/1"}, {{13, "C 9600/N/8/1"}}, {}, {"C 2400/N/8/1"}},
      {{"Z 1 a", "Z 2 b"}, {{19, "Z 2 b"}}, {}, {"Z 1 a"}},
      {{"A 1", "A 2", "A 3"}, {{1, "A 1"}, {2, "A 2"}, {3, "A 3"}}, {}, {}},
      // A sixth address line has no slot: the telephone stays.
      {{"A 1", "A 2", "A 3", "A 4", "A 5", "A 6", "T 555"},
       {{1, "A 1"}, {2, "A 2"}, {3, "A 3"}, {4, "A 4"}, {5, "A 5"}, {6, "T 555"}},
       {},
       {"A 6"}},
      {{"S 1", "S 2", "S 3", "S 4", "S 5", "S 6"},
       {{7, "S 1"}, {8, "S 2"}, {9, "S 3"}, {10, "S 4"}, {11, "S 5"}},
       {},
       {"S 6"}},
      // A fourth remark has no slot: the count line is not overwritten.
      {{"R 1", "R 2", "R 3", "R 4"}, {{16, "R 1"}, {17, "R 2"}, {18, "R 3"}}, {}, {"R 4"}},
      {{"T t", "B b", "C c", "D d", "F f"},
       {{6, "T t"}, {12, "B b"}, {13, "C c"}, {14, "D d"}, {15, "F f"}},
       {},
       {}},
      {{"Z 99 Mine"}, {{19, "Z 99 Mine"}}, {}, {}},
      // Codes are compared exactly: "n " is a code the header does not know.
      {{"W 05 Mar 1994", "MILLER", "M460", "M460 ", "n lower", "X"}, {}, {"M460 "}, {"n lower"}},
      // An unknown code with a blank 5th character is a data line.
      {{"E Mail ann@example.org", "E ab cd"}, {}, {"E ab cd"}, {"E Mail ann@example.org"}},
      // A line "A" without its blank is no address, and no header line either.
      {{"A", "Ax 1234 5678", "1 two"}, {}, {}, {}},
      {{"T522 1802 1888 TYMCZAK", "S530 1780 1900 SMITH"},
       {},
       {"S530 1780 1900 SMITH", "T522 1802 1888 TYMCZAK"},
       {}},
  };
  for (const Case& c : cases) {
    TafelDocument doc;
    PlaceCounters counters;
    for (const std::string& line : c.input) PlaceTafelLine(doc, line, counters);
    std::vector<std::string> expected = kBareSlots;
    for (const auto& [slot, text] : c.slots) expected[slot] = text;
    EXPECT_EQ(Slots(doc), expected) << c.input.front();
    EXPECT_EQ(doc.Lines(), c.data) << c.input.front();
    EXPECT_EQ(counters.without_slot.first, c.without_slot) << c.input.front();
    EXPECT_EQ(counters.without_slot.count, c.without_slot.size()) << c.input.front();
  }
}

TEST(LinesWithoutSlot, TellsHowManyAndShowsTheFirstFive) {
  LinesWithoutSlot none;
  EXPECT_TRUE(DescribeLinesWithoutSlot(none).empty());

  LinesWithoutSlot one;
  one.Add("C 9600");
  EXPECT_EQ(DescribeLinesWithoutSlot(one),
            (std::vector<std::string>{"1 header line had no slot and was left out:", "C 9600"}));

  LinesWithoutSlot seven;
  for (int i = 1; i <= 7; ++i) seven.Add("R " + std::to_string(i));
  EXPECT_EQ(seven.count, 7u);
  EXPECT_EQ(DescribeLinesWithoutSlot(seven),
            (std::vector<std::string>{"7 header lines had no slot and were left out:", "R 1", "R 2",
                                      "R 3", "R 4", "R 5", "... and 2 more."}));
}

// What marks the document modified: every write of a slot or a data line,
// also one that keeps the text; not the not-added list, and not a recount
// that leaves the count line as it was.
TEST(TafelDocument, KnowsWhetherItChangedSinceItWasMadeNew) {
  struct Case {
    const char* what;
    std::function<void(TafelDocument&)> change;
    bool modified;
  } cases[] = {
      {"a slot written with its own text", [](TafelDocument& d) { d.SetHeader(0, d.Header(0)); },
       true},
      {"a line added", [](TafelDocument& d) { d.AddLine("A000 a"); }, true},
      {"lines added in a batch", [](TafelDocument& d) { d.AddLines({"A000 a"}); }, true},
      {"an empty batch", [](TafelDocument& d) { d.AddLines({}); }, false},
      {"a line replaced", [](TafelDocument& d) { d.ReplaceLine(0, "B000 b"); }, true},
      {"a line removed", [](TafelDocument& d) { d.RemoveLine(0); }, true},
      {"only lines already there", [](TafelDocument& d) { d.AddLinesNotPresent({"M460 m"}); },
       false},
      {"a recount that changes nothing", [](TafelDocument& d) { UpdateCountLine(d); }, false},
      {"a recount after a removal",
       [](TafelDocument& d) {
         d.RemoveLine(0);
         d.set_modified(false);
         UpdateCountLine(d);
       },
       true},
      {"the not-added list",
       [](TafelDocument& d) {
         d.AddNotAdded("  JONES");
         d.ClearNotAdded();
       },
       false},
      {"the file name", [](TafelDocument& d) { d.SetFileName("B.TT"); }, false},
      {"cleared", [](TafelDocument& d) { ClearTafel(d); }, false},
  };
  for (const Case& c : cases) {
    TafelDocument doc;
    EXPECT_FALSE(doc.modified());
    doc.AddLine("M460 m");
    UpdateCountLine(doc);
    doc.set_modified(false);
    c.change(doc);
    EXPECT_EQ(doc.modified(), c.modified) << c.what;
  }
}

// A generation run twice adds its lines once: a line that is already there,
// byte for byte as a file keeps it, is not added again; one that differs in
// anything but its case and blanks (another lineage) is.
TEST(TafelDocument, AddsOnlyTheLinesNotAlreadyThere) {
  // Eighty characters, and the 79 of them that a saved file holds.
  const std::string full = "H600 1149 1518 HOOR\\" + std::string(60, 'X');
  const std::string saved = full.substr(0, 79);
  const std::string other_end = saved.substr(0, 78) + "Y";
  TafelDocument doc;
  doc.AddLines({"S530 1780 1900 SMITH", "M460 1790 1880 MILLER", "M460 1790 1880 MILLER", saved});
  doc.AddLinesNotPresent({"M460 1790 1880 MILLER", "M460 1790 1880 MILLER ", "S530 1780 1900 Smith",
                          "J520 1801 1801 JONES", "J520 1801 1801 JONES", "S530 1780 1900 SMITH",
                          full, other_end});
  EXPECT_EQ(doc.Lines(),
            (std::vector<std::string>{saved, other_end, "J520 1801 1801 JONES",
                                      "J520 1801 1801 JONES", "M460 1790 1880 MILLER",
                                      "M460 1790 1880 MILLER", "S530 1780 1900 SMITH"}));
}

TEST(TafelDocument, AddsInAscendingByteOrderAfterEqualItems) {
  TafelDocument doc;
  for (const char* line : {"S530 b", "A000 a", "S530 b", "s530 lower",
                           "\x80"
                           "000 high",
                           "M460 m"}) {
    doc.AddLine(line);
  }
  EXPECT_EQ(doc.Lines(),
            (std::vector<std::string>{"A000 a", "M460 m", "S530 b", "S530 b", "s530 lower",
                                      "\x80"
                                      "000 high"}));
  // A replaced line keeps its index; the next addition goes before the first
  // greater line.
  doc.ReplaceLine(0, "Z999 z");
  doc.AddLine("B000 b");
  EXPECT_EQ(doc.Line(0), "B000 b");
  EXPECT_EQ(doc.Line(1), "Z999 z");
  doc.RemoveLine(1);
  EXPECT_EQ(doc.Line(1), "M460 m");
}

// Adding in one batch gives exactly the order of adding one by one, also on a
// list that replacements have left out of order.
TEST(TafelDocument, BatchAddingEqualsAddingOneByOne) {
  std::mt19937 random(20261222);
  auto word = [&] {
    std::string w;
    int n = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < n; ++i) w += static_cast<char>('A' + random() % 4);
    return w;
  };
  for (int round = 0; round < 200; ++round) {
    TafelDocument one, batch;
    int existing = static_cast<int>(random() % 8);
    for (int i = 0; i < existing; ++i) {
      std::string w = word();
      one.AddLine(w);
      batch.AddLine(w);
    }
    for (int i = 0; i < existing / 2; ++i) {
      std::size_t at = random() % static_cast<std::size_t>(existing);
      std::string w = word();
      one.ReplaceLine(at, w);
      batch.ReplaceLine(at, w);
    }
    std::vector<std::string> added;
    int n = static_cast<int>(random() % 10);
    for (int i = 0; i < n; ++i) added.push_back(word());
    for (const std::string& w : added) one.AddLine(w);
    batch.AddLines(added);
    ASSERT_EQ(batch.Lines(), one.Lines()) << "round " << round;

    for (const std::string& w : added) one.AddNotAdded("  " + w);
    std::vector<std::string> entries;
    for (const std::string& w : added) entries.push_back("  " + w);
    batch.AddNotAddedEntries(entries);
    ASSERT_EQ(batch.NotAddedEntries(), one.NotAddedEntries()) << "round " << round;
  }
}

}  // namespace
}  // namespace kinfold
