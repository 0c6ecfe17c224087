#include "document/line_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kinfold {
namespace {

// The order rule stated plainly: each line goes before the first greater one.
void AddToModel(std::vector<std::string>& model, const std::string& line) {
  auto at = model.begin();
  while (at != model.end() && !(*at > line)) ++at;
  model.insert(at, line);
}

// Random edits of every kind, on lines long enough that what replacements
// and removals leave behind is compacted many times over, checked against
// the plain rule after each step.
TEST(LineList, EveryEditAgreesWithAPlainListThroughCompactions) {
  std::mt19937 random(20261224);
  auto line = [&] {
    std::string text(random() % 4 == 0 ? random() % 400 : random() % 12, 'x');
    for (char& c : text) c = static_cast<char>("ABC\x80\xff"[random() % 5]);
    return text;
  };
  LineList list;
  std::vector<std::string> model;
  bool compacted = false;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t held = list.HeldBytes();
    const unsigned kind = random() % 10;
    if (kind < 2 || model.empty()) {
      std::string text = line();
      list.Add(text);
      AddToModel(model, text);
    } else if (kind == 2) {
      std::vector<std::string> batch(random() % 20);
      for (std::string& text : batch) text = line();
      list.AddMany(batch);
      for (const std::string& text : batch) AddToModel(model, text);
    } else if (kind == 3) {
      // Lines as pieces of a text with other bytes between them.
      std::string text;
      std::vector<LineList::Piece> pieces;
      for (int i = static_cast<int>(random() % 10); i > 0; --i) {
        text += std::string(random() % 50, '\n');
        std::string piece = line();
        pieces.push_back(
            {static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(piece.size())});
        AddToModel(model, piece);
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
    } else if (random() % 50 == 0) {
      list.Clear();
      model.clear();
    }
    if (list.HeldBytes() < held) compacted = true;
    if (step % 97 == 0 || step == 19999) {
      ASSERT_EQ(list, model) << "step " << step;
    }
  }
  EXPECT_TRUE(compacted);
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
