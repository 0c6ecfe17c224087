#pragma once

#include <string>
#include <string_view>

#include "document/tafel_document.h"
#include "forms/controls.h"

namespace kinfold {

// The lists of the main window read the document in place: the 20 slots,
// the data lines and the not-added entries. The document is changed through
// its own operations, after which the list is told (ListBox::ItemsChanged).
class HeaderSlotModel : public ListModel {
 public:
  explicit HeaderSlotModel(const TafelDocument& doc) : doc_(doc) {}
  int Count() const override { return TafelDocument::kSlotCount; }
  std::string Item(int index) const override { return doc_.Header(index); }
  std::string_view ItemView(int index, std::string&) const override { return doc_.Header(index); }

 private:
  const TafelDocument& doc_;
};

class DataLineModel : public ListModel {
 public:
  explicit DataLineModel(const TafelDocument& doc) : doc_(doc) {}
  int Count() const override { return static_cast<int>(doc_.LineCount()); }
  std::string Item(int index) const override {
    return std::string(doc_.Line(static_cast<std::size_t>(index)));
  }
  std::string_view ItemView(int index, std::string&) const override {
    return doc_.Line(static_cast<std::size_t>(index));
  }

 private:
  const TafelDocument& doc_;
};

class NotAddedModel : public ListModel {
 public:
  explicit NotAddedModel(const TafelDocument& doc) : doc_(doc) {}
  int Count() const override { return static_cast<int>(doc_.NotAddedCount()); }
  std::string Item(int index) const override {
    return std::string(doc_.NotAdded(static_cast<std::size_t>(index)));
  }
  std::string_view ItemView(int index, std::string&) const override {
    return doc_.NotAdded(static_cast<std::size_t>(index));
  }

 private:
  const TafelDocument& doc_;
};

}  // namespace kinfold
