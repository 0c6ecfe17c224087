#include "document/tafel_document.h"

#include <gtest/gtest.h>

#include <random>

namespace kinfold {
namespace {

std::vector<std::string> Slots(const TafelDocument& doc) {
  std::vector<std::string> slots;
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) slots.push_back(doc.Header(i));
  return slots;
}

const std::vector<std::string> kBareSlots = {
    "N ", "A ", "A ", "A ", "A ", "A ", "T ", "S ", "S ", "S ", "S ", "S ",
    "B ", "C ", "D ", "F ", "R ", "R ", "R ", "Z 0 Kinfold Generator and Editor"};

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
      {"Z 7", 3, "Z 3 "},   // no blank after the count: empty trailing text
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
  // Each case: the lines of a file, then the slots that are no longer bare and
  // the data lines, in order.
  struct Case {
    std::vector<std::string> input;
    std::vector<std::pair<int, std::string>> slots;
    std::vector<std::string> data;
  } cases[] = {
      {{"N First", "N Second"}, {{0, "N Second"}}, {}},
      {{"A 1", "A 2", "A 3"}, {{1, "A 1"}, {2, "A 2"}, {3, "A 3"}}, {}},
      // A sixth address line has no slot and is dropped: the telephone stays.
      {{"A 1", "A 2", "A 3", "A 4", "A 5", "A 6", "T 555"},
       {{1, "A 1"}, {2, "A 2"}, {3, "A 3"}, {4, "A 4"}, {5, "A 5"}, {6, "T 555"}},
       {}},
      {{"S 1", "S 2", "S 3", "S 4", "S 5", "S 6"},
       {{7, "S 1"}, {8, "S 2"}, {9, "S 3"}, {10, "S 4"}, {11, "S 5"}},
       {}},
      // A fourth remark has no slot: the count line is not overwritten.
      {{"R 1", "R 2", "R 3", "R 4"}, {{16, "R 1"}, {17, "R 2"}, {18, "R 3"}}, {}},
      {{"T t", "B b", "C c", "D d", "F f"},
       {{6, "T t"}, {12, "B b"}, {13, "C c"}, {14, "D d"}, {15, "F f"}},
       {}},
      {{"Z 99 Mine"}, {{19, "Z 99 Mine"}}, {}},
      {{"W 05 Mar 1994", "MILLER", "M460", "M460 ", "n lower", "X"}, {}, {"M460 "}},
      // Codes are compared exactly: a line "A" without its blank is no address.
      {{"A", "Ax 1234 5678"}, {}, {}},
      {{"T522 1802 1888 TYMCZAK", "S530 1780 1900 SMITH"},
       {},
       {"S530 1780 1900 SMITH", "T522 1802 1888 TYMCZAK"}},
  };
  for (const Case& c : cases) {
    TafelDocument doc;
    PlaceCounters counters;
    for (const std::string& line : c.input) PlaceTafelLine(doc, line, counters);
    std::vector<std::string> expected = kBareSlots;
    for (const auto& [slot, text] : c.slots) expected[slot] = text;
    EXPECT_EQ(Slots(doc), expected) << c.input.front();
    EXPECT_EQ(doc.Lines(), c.data) << c.input.front();
  }
}

TEST(TafelDocument, AddsInAscendingByteOrderAfterEqualItems) {
  TafelDocument doc;
  for (const char* line : {"S530 b", "A000 a", "S530 b", "s530 lower", "\x80" "000 high",
                           "M460 m"}) {
    doc.AddLine(line);
  }
  EXPECT_EQ(doc.Lines(), (std::vector<std::string>{"A000 a", "M460 m", "S530 b", "S530 b",
                                                   "s530 lower", "\x80" "000 high"}));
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
