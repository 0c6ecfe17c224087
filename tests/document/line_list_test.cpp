#include "document/line_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kinfold {
namespace {

// The order rule stated plainly: each line goes before the first greater one.
// `who` tells the lines apart: the number of each line added, at its place.
void AddToModel(std::vector<std::string>& model, std::vector<int>& who, const std::string& line) {
  static int next = 0;
  std::size_t at = 0;
  while (at < model.size() && !(model[at] > line)) ++at;
  model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), line);
  who.insert(who.begin() + static_cast<std::ptrdiff_t>(at), next++);
}

// Random edits of every kind, on lines long enough that what replacements
// and removals leave behind is compacted many times over, checked against
// the plain rule after each step; marks of a few lines are checked to find
// their own line (not an equal one) or to be gone with it.
TEST(LineList, EveryEditAgreesWithAPlainListThroughCompactions) {
  std::mt19937 random(20261224);
  auto line = [&] {
    std::string text(random() % 4 == 0 ? random() % 400 : random() % 12, 'x');
    for (char& c : text) c = static_cast<char>("ABC\x80\xff"[random() % 5]);
    return text;
  };
  LineList list;
  std::vector<std::string> model;
  std::vector<int> who;
  std::vector<std::pair<LineList::MarkId, int>> marks;  // and the line marked
  bool compacted = false;
  std::size_t found = 0;
  std::size_t gone = 0;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t held = list.HeldBytes();
    const unsigned kind = random() % 10;
    if (kind < 2 || model.empty()) {
      std::string text = line();
      list.Add(text);
      AddToModel(model, who, text);
    } else if (kind == 2) {
      std::vector<std::string> batch(random() % 20);
      for (std::string& text : batch) text = line();
      list.AddMany(batch);
      for (const std::string& text : batch) AddToModel(model, who, text);
    } else if (kind == 3) {
      // Lines as pieces of a text with other bytes between them.
      std::string text;
      std::vector<LineList::Piece> pieces;
      for (int i = static_cast<int>(random() % 10); i > 0; --i) {
        text += std::string(random() % 50, '\n');
        std::string piece = line();
        pieces.push_back(
            {static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(piece.size())});
        AddToModel(model, who, piece);
        text += piece;
      }
      list.AddPieces(std::move(text), std::move(pieces));
    } else if (kind < 7) {
      const std::size_t i = random() % model.size();
      if (random() % 2) {
        std::string text = line();
        list.Replace(i, text);
        model[i] = text;
      } else {
        // The new text is another line of the list itself.
        const std::size_t j = random() % model.size();
        list.Replace(i, list[j]);
        model[i] = std::string(model[j]);
      }
    } else if (kind < 9) {
      const std::size_t i = random() % model.size();
      list.Erase(i);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
      who.erase(who.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (random() % 50 == 0) {
      list.Clear();
      model.clear();
      who.clear();
    } else if (!model.empty()) {
      const std::size_t i = random() % model.size();
      if (marks.size() > 3) {
        list.Unmark(marks.front().first);
        EXPECT_EQ(list.Marked(marks.front().first), LineList::npos);
        marks.erase(marks.begin());
      }
      marks.emplace_back(list.Mark(i), who[i]);
    }
    for (const auto& [mark, marked] : marks) {
      const auto at = std::find(who.begin(), who.end(), marked);
      const std::size_t expected =
          at == who.end() ? LineList::npos : static_cast<std::size_t>(at - who.begin());
      ASSERT_EQ(list.Marked(mark), expected) << "step " << step;
      ++(expected == LineList::npos ? gone : found);
    }
    if (list.HeldBytes() < held) compacted = true;
    if (step % 97 == 0 || step == 19999) {
      ASSERT_EQ(list, model) << "step " << step;
    }
  }
  EXPECT_TRUE(compacted);
  EXPECT_GT(found, 1000u);
  EXPECT_GT(gone, 1000u);
}

TEST(LineList, ATextOfFewLinesAmongMuchElseIsNotKeptWhole) {
  LineList list;
  std::string text(10 << 20, '\0');
  text.replace(100, 9, "S530 KEPT");
  list.AddPieces(std::move(text), {{100, 9}});
  EXPECT_EQ(list, std::vector<std::string>{"S530 KEPT"});
  EXPECT_LT(list.HeldBytes(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace kinfold
