/*
 * Loads tafel files into the store in batches, reading and checking on the calling thread while
 * one earlier batch is written on another. Each accepted file gets a new id and secret and joins
 * the batch being filled. When that is full, the previous write is waited for and reported, and
 * the two change places. At most two batches are therefore in memory, and the callbacks run on the
 * calling thread.
 */
#include "service/tafel_import.h"

#include <future>
#include <utility>

#include "host/files.h"
#include "match/library.h"
#include "service/secrets.h"
#include "service/tafel_matching.h"

namespace kinfold {
namespace {

constexpr std::size_t kTafelsPerTransaction = 500;

}  // namespace

ImportRun ImportTafels(TafelStore& store, const std::vector<std::string>& names,
                       const ImportCallbacks& callbacks) {
  ImportRun run;
  const LibraryListing listing = ListLibrary(names);
  for (const Error& e : listing.errors) {
    run.failed = true;
    if (callbacks.failed) callbacks.failed(e);
  }
  // A batch is stored on a thread of its own while the next one is read,
  // so that the database is not kept waiting for the files.
  struct Batch {
    std::vector<TafelStore::Insertion> tafels;
    std::vector<std::pair<std::string, std::string>> shown;  // secret, path of each
  };
  Batch batch, writing;
  // Declared after `writing` so that it is destroyed first: a future from std::async waits in its
  // destructor, so the writer cannot outlive the batch it uses if an exception leaves this
  // function.
  std::future<void> written;
  auto finish = [&] {
    // Not valid before the first write and again after get(), so a batch is never reported or
    // counted twice.
    if (!written.valid()) return;
    // Rethrows what the writer threw, before anything of its batch is reported as stored.
    written.get();
    for (std::size_t i = 0; i < writing.tafels.size(); ++i) {
      if (callbacks.stored) {
        callbacks.stored(writing.tafels[i].id, writing.shown[i].first, writing.shown[i].second);
      }
    }
    run.stored += static_cast<int>(writing.tafels.size());
  };
  auto flush = [&] {
    // The writer thread uses `writing` by reference, so its run must end before the batch is
    // replaced.
    finish();
    writing = std::exchange(batch, {});
    // Nothing was left over, as after exactly 500 accepted files.
    if (writing.tafels.empty()) return;
    written = std::async(std::launch::async,
                         [&store, &writing] { store.InsertMany(writing.tafels, PairingOf); });
  };
  const int total = static_cast<int>(listing.files.size());
  for (int i = 0; i < total; ++i) {
    const LibraryFile& file = listing.files[static_cast<std::size_t>(i)];
    if (callbacks.progress) callbacks.progress(i, total);
    Result<std::string> bytes = ReadFile(file.path, kMaxTafelBytes);
    if (!bytes) {
      // Told apart by the message text, which must stay the same as ReadFile's: too large counts
      // as a refusal, any other error as a failed read.
      if (bytes.error().message == "File too large") {
        ++run.refused;
        if (callbacks.refused) {
          callbacks.refused(file.display_path, {{0, "size", "the tafel is larger than 64 KiB"}});
        }
        continue;
      }
      run.failed = true;
      if (callbacks.failed) callbacks.failed(bytes.error());
      continue;
    }
    Admission admission = AdmitLibraryTafel(*bytes);
    if (!admission.accepted()) {
      ++run.refused;
      if (callbacks.refused) callbacks.refused(file.display_path, admission.reasons);
      continue;
    }
    std::vector<AdmissionFinding> soundex;
    for (const AdmissionFinding& w : admission.warnings) {
      if (w.rule == "soundex") soundex.push_back(w);
    }
    if (callbacks.warned && !soundex.empty()) callbacks.warned(file.display_path, soundex);
    const std::string secret = NewSecret();
    // The store gets only the hash. The secret itself is kept in `shown`, at the same position as
    // its tafel, because finish pairs the two by index.
    batch.tafels.push_back({NewTafelId(), HashSecret(secret), std::move(admission.tafel)});
    batch.shown.emplace_back(secret, file.display_path);
    if (batch.tafels.size() >= kTafelsPerTransaction) flush();
  }
  // The flush waits for the batch before and starts the last one; finish then waits for that. With
  // 1,200 accepted files the batches are 500, 500 and 200, and the 200 are written here.
  flush();
  finish();
  if (callbacks.progress) callbacks.progress(total, total);
  return run;
}

}  // namespace kinfold
