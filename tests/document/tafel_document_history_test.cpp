// Undo and redo of the document's changes, and the modified state that
// follows them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/tafel_document.h"

namespace kinfold {
namespace {

struct State {
  std::vector<std::string> header;
  std::vector<std::string> lines;
  bool operator==(const State&) const = default;
};

State StateOf(const TafelDocument& doc) {
  State s;
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) s.header.push_back(doc.Header(i));
  s.lines = doc.Lines().ToVector();
  return s;
}

std::string Describe(const State& s) {
  std::string text;
  for (const std::string& line : s.lines) text += line + " | ";
  return text + s.header[0] + " | " + s.header[19];
}

// A document of three lines, read from its file, with its history kept.
TafelDocument ReadDocument() {
  TafelDocument doc;
  doc.AddLines({"B000 1800 1850 B", "D000 1800 1850 D", "F000 1800 1850 F"});
  UpdateCountLine(doc);
  doc.set_modified(false);
  doc.set_history_enabled(true);
  return doc;
}

// Every kind of change, one step each, undone back to the file's state and
// redone again: each undo gives the state before its step, and the document
// is unmodified exactly at the file's state.
TEST(DocumentHistory, EveryKindOfChangeIsUndoneAndRedoneStepByStep) {
  struct Case {
    const char* what;
    std::function<void(TafelDocument&)> change;
  } cases[] = {
      {"a header dialog's OK",
       [](TafelDocument& d) {
         d.SetHeader(1, "A 12 Example Street");
         d.SetHeader(2, "A Sometown");
       }},
      {"a slot written with its own text", [](TafelDocument& d) { d.SetHeader(0, d.Header(0)); }},
      {"a line added",
       [](TafelDocument& d) {
         d.AddLine("C000 1700 1700 C");
         UpdateCountLine(d);
       }},
      {"a line changed in place, out of order",
       [](TafelDocument& d) { d.ReplaceLine(0, "Z000 Z"); }},
      {"a line deleted",
       [](TafelDocument& d) {
         d.RemoveLine(1);
         UpdateCountLine(d);
       }},
      // A generation: lines merged among those there, which replacements
      // have left out of order.
      {"a generation",
       [](TafelDocument& d) {
         d.AddLinesNotPresent(
             {"A000 1 1 A", "E000 1 1 E", "D000 1800 1850 D", "G000 1 1 G", "A000 1 1 A"});
         UpdateCountLine(d);
       }},
      {"a file's lines read in",
       [](TafelDocument& d) {
         std::string text = "C100 x\r\nH000 y\r\n";
         d.AddLinePieces(std::move(text), {{0, 6}, {8, 6}});
       }},
      {"every line dropped", [](TafelDocument& d) { d.RemoveAllLines(); }},
  };
  TafelDocument doc = ReadDocument();
  std::vector<State> states = {StateOf(doc)};
  for (const Case& c : cases) {
    c.change(doc);
    doc.CloseStep();
    EXPECT_TRUE(doc.modified()) << c.what;
    states.push_back(StateOf(doc));
  }
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(doc.Undo()) << cases[i - 1].what;
    EXPECT_EQ(StateOf(doc), states[i - 1])
        << "undo " << cases[i - 1].what << ": " << Describe(StateOf(doc));
    EXPECT_EQ(doc.modified(), i != 1) << cases[i - 1].what;
  }
  EXPECT_FALSE(doc.Undo());
  EXPECT_FALSE(doc.CanUndo());
  for (std::size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(doc.Redo()) << cases[i - 1].what;
    EXPECT_EQ(StateOf(doc), states[i]) << "redo " << cases[i - 1].what;
    EXPECT_TRUE(doc.modified());
  }
  EXPECT_FALSE(doc.Redo());
}

// Saving keeps the history and moves the unmodified state to where it was
// saved; a change after undoing ends the steps undone, and with them a saved
// state among them.
TEST(DocumentHistory, TheModifiedStateFollowsTheHistory) {
  TafelDocument doc = ReadDocument();
  doc.AddLine("A000 a");
  doc.CloseStep();
  doc.AddLine("C000 c");
  doc.set_modified(false);  // saved here, the open step closed first
  EXPECT_FALSE(doc.modified());
  ASSERT_TRUE(doc.Undo());
  EXPECT_TRUE(doc.modified());
  ASSERT_TRUE(doc.Redo());
  EXPECT_FALSE(doc.modified());
  ASSERT_TRUE(doc.Undo());
  ASSERT_TRUE(doc.Undo());
  EXPECT_TRUE(doc.modified());  // the file holds both lines
  doc.SetHeader(0, "N Other");
  doc.CloseStep();
  EXPECT_FALSE(doc.CanRedo());
  ASSERT_TRUE(doc.Undo());
  EXPECT_TRUE(doc.modified());  // the saved state can no longer be reached
  EXPECT_EQ(doc.Lines(),
            (std::vector<std::string>{"B000 1800 1850 B", "D000 1800 1850 D", "F000 1800 1850 F"}));
  // An open step is undone at once.
  doc.AddLine("X000 x");
  EXPECT_TRUE(doc.CanUndo());
  EXPECT_FALSE(doc.CanRedo());
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.LineCount(), 3u);
}

TEST(DocumentHistory, KeepsTheLastHundredStepsAndStartsAfresh) {
  TafelDocument doc = ReadDocument();
  for (int i = 0; i < 150; ++i) {
    doc.SetHeader(0, "N " + std::to_string(i));
    doc.CloseStep();
  }
  int undone = 0;
  while (doc.Undo()) ++undone;
  EXPECT_EQ(undone, static_cast<int>(TafelDocument::kHistoryLimit));
  EXPECT_EQ(doc.Header(0), "N 49");
  EXPECT_TRUE(doc.modified());  // the file's state went with the oldest steps
  doc.ResetHistory();
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.CanRedo());
  EXPECT_TRUE(doc.modified());

  // Without a history nothing is kept, and a change still counts.
  TafelDocument plain;
  plain.AddLine("A000 a");
  plain.CloseStep();
  EXPECT_FALSE(plain.Undo());
  EXPECT_TRUE(plain.modified());
}

// An editor's mark of a line follows it through undo and redo: it moves with
// the lines put back or taken away before it, and is gone with its line.
TEST(DocumentHistory, MarksOfLinesFollowUndoAndRedo) {
  TafelDocument doc = ReadDocument();  // B, D, F
  const LineList::MarkId f = doc.MarkLine(2);
  const LineList::MarkId d = doc.MarkLine(1);
  doc.AddLines({"A000 a", "C000 c"});  // A B C D F
  doc.CloseStep();
  EXPECT_EQ(doc.MarkedLine(f), 4u);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.MarkedLine(f), 2u);
  EXPECT_EQ(doc.MarkedLine(d), 1u);
  ASSERT_TRUE(doc.Redo());
  EXPECT_EQ(doc.MarkedLine(f), 4u);
  EXPECT_EQ(doc.MarkedLine(d), 3u);
  doc.RemoveLine(3);  // D
  doc.CloseStep();
  EXPECT_EQ(doc.MarkedLine(d), LineList::npos);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.MarkedLine(f), 4u);
}

}  // namespace
}  // namespace kinfold
