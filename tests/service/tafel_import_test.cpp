// Importing a library of tafels in batches, a batch stored while the next
// is read: every tafel reported stored is in the store, in the order of
// the files, and a database that fails stops the import with nothing
// reported that it did not store.
#include "service/tafel_import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "service/forwarding_store.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

// Fails the n-th batch (from 1; 0 for none).
class FailingBatch : public testing::ForwardingStore {
 public:
  FailingBatch(TafelStore& store, int fail_at) : ForwardingStore(store), fail_at_(fail_at) {}
  void InsertMany(std::span<const Insertion> tafels, const PairingFor& pairing_for) override {
    if (++batches_ == fail_at_) throw StoreUnavailable("the database failed: gone");
    ForwardingStore::InsertMany(tafels, pairing_for);
  }

 private:
  int fail_at_;
  int batches_ = 0;
};

TEST(TafelImport, ReportsStoredJustTheTafelsOfTheBatchesThatWereStored) {
  // 1,201 tafels and one refused: batches of 500, 500 and 201.
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "lib");
  std::vector<std::string> paths;
  for (int i = 0; i < 1202; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%04d.TT", i);
    paths.push_back(dir / "lib/" + name);
    std::ofstream(paths.back(), std::ios::binary)
        << (i == 600 ? "no tafel\r\n"
                     : "N Researcher " + std::to_string(i) + "\r\nS530 1780 1900 SMITH\r\n");
  }
  paths.erase(paths.begin() + 600);
  struct Case {
    int fail_at;
    std::size_t reported;
  };
  for (const Case& c : {Case{0, 1201}, Case{1, 0}, Case{2, 500}, Case{3, 1000}}) {
    SCOPED_TRACE("failing batch " + std::to_string(c.fail_at));
    const std::unique_ptr<TafelStore> real =
        OpenTafelStore(dir / ("t" + std::to_string(c.fail_at) + ".sqlite"), 2);
    FailingBatch store(*real, c.fail_at);
    std::vector<std::string> ids, shown;
    ImportCallbacks callbacks;
    callbacks.stored = [&](const std::string& id, const std::string&, const std::string& path) {
      ids.push_back(id);
      shown.push_back(path);
    };
    if (c.fail_at) {
      EXPECT_THROW(ImportTafels(store, {dir / "lib"}, callbacks), StoreUnavailable);
    } else {
      const ImportRun run = ImportTafels(store, {dir / "lib"}, callbacks);
      EXPECT_EQ(run.stored, 1201);
      EXPECT_EQ(run.refused, 1);
    }
    ASSERT_EQ(ids.size(), c.reported);
    EXPECT_EQ(shown, std::vector<std::string>(paths.begin(), paths.begin() + c.reported));
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::optional<TafelRecord> found = real->Find(ids[i], false);
      ASSERT_TRUE(found) << shown[i];
      EXPECT_EQ(found->name, "Researcher " + std::to_string(i < 600 ? i : i + 1));
    }
    EXPECT_EQ(real->TafelCount(), static_cast<std::int64_t>(c.reported));
  }
}

}  // namespace
}  // namespace kinfold
