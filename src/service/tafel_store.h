#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "match/matcher.h"

namespace kinfold {

// The database cannot answer now: it is busy, gone, or failed the
// statement. The server answers 503 and goes on; the next request tries
// again (a PostgreSQL connection that broke is made anew).
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The database cannot be used by this program at all (made by a newer
// version, or not a database): tafeld refuses to start.
class StoreRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the store keeps of one data line to narrow the candidates: the code
// as a number (letter index * 1000 + digits, so A000 is 0 and Z999 25999),
// the years and the surname key (as UTF-8).
struct StoredLine {
  int number = 0;  // in the file, from 1
  int code = 0;
  std::optional<LineYears> years;
  std::string surname_key;
  std::string text;  // the line's bytes
};

// A stored tafel as the matching reads it.
struct StoredTafel {
  std::string id;
  bool hidden = false;
  std::string bytes;
};

// A tafel ready to be stored: its bytes as they came, and what is derived
// from them.
struct NewTafel {
  std::string bytes;
  std::string name;  // the N line's text after "N ", as UTF-8
  bool hidden = false;
  std::vector<StoredLine> lines;
};

struct TafelRecord {
  std::string id;
  std::string secret_hash;
  std::string name;
  bool hidden = false;
  int line_count = 0;
  std::string bytes;  // empty unless asked for
};

struct MessageRecord {
  std::string id;
  std::string from;       // the sender's tafel id
  std::string from_name;  // its N line text
  std::string text;       // UTF-8
  std::int64_t sent = 0;  // seconds since 1970, UTC
};

// The public counts of one surname key under a code.
struct SurnameCount {
  std::string surname;  // UTF-8
  int tafels = 0;
  int lines = 0;
  std::optional<int> earliest, latest;
};

// How one tafel stands among another's researchers at no slack, in the
// order of their page: its best match's sort key (the kind, the shared
// places and the years; the lower the stronger), that match's line number
// of the tafel whose page it is ("mine") and of the other, and how many
// matches the two have.
struct PairRank {
  std::int64_t rank = 0;
  int mine = 0;
  int theirs = 0;
  int count = 0;
  bool operator==(const PairRank&) const = default;
};

// Two tafels that match, from both sides: how the other stands among my
// researchers, and how I stand among the other's.
struct PairRanks {
  PairRank seen_by_me;
  PairRank seen_by_other;
};

// How my tafel pairs with another's bytes; nothing when they do not match.
using Pairing = std::function<std::optional<PairRanks>(std::string_view theirs)>;
// The pairing of the tafel `mine`.
using PairingFor = std::function<Pairing(std::string_view mine)>;

// The pairs of one tafel with every stored tafel that matches it, made
// before it is stored: the store's change clock when the making began, the
// pairs with the tafels stored by then, and the pairing, with which the
// store pairs the tafel with those stored or replaced since.
struct SummaryBuild {
  struct Pair {
    std::string other;
    PairRanks ranks;
  };
  std::int64_t clock = 0;
  std::vector<Pair> pairs;
  Pairing pairing;
};

// One page of a tafel's researchers as the summary orders them (hidden
// ones left out): their ids, names and bytes, how many there are in all,
// and the tafel's own bytes that the summary was made of.
struct SummaryPage {
  struct Researcher {
    std::string id;
    std::string name;
    std::string bytes;
  };
  int researchers = 0;
  std::vector<Researcher> page;
  std::string bytes;
};

struct StoreCounts {
  std::int64_t tafels = 0;
  std::int64_t lines = 0;
};

// The tafels, their lines and their messages. Every method is one
// transaction; each throws StoreUnavailable when the database cannot
// answer. Safe to call from several threads at once.
class TafelStore {
 public:
  virtual ~TafelStore() = default;

  // Where the data lives, for the start line: a path, or a PostgreSQL
  // address without its password.
  virtual std::string Describe() const = 0;

  // Every tafel may have a summary: one row for each other tafel that
  // matches it at no slack, with how that one ranks among its researchers
  // (PairRank). A tafel whose summary is complete has a row for every such
  // tafel, hidden ones too; the rows of others are kept as they are stored,
  // replaced and withdrawn. A tafel stored without one (an import) gets it
  // when its page is first read (SaveSummary).

  // The change clock: it moves on with every tafel stored or replaced.
  // Read it before making a SummaryBuild.
  virtual std::int64_t SummaryClock() = 0;

  // Stores the tafel with its complete summary, and adds it to the
  // summaries of the others that have one.
  virtual void Insert(const std::string& id, const std::string& secret_hash, const NewTafel& tafel,
                      const SummaryBuild& summary) = 0;
  struct Insertion {
    std::string id;
    std::string secret_hash;
    NewTafel tafel;
  };
  // Several at once, in one transaction (an import), without summaries of
  // their own; each is added to the summaries of the stored tafels that
  // have one, paired by pairing_for (that stored tafel's pairing).
  virtual void InsertMany(std::span<const Insertion> tafels, const PairingFor& pairing_for) = 0;
  // Replaces bytes, lines, the hidden mark and the summary (its own and its
  // rows in the others'); false when the id is gone.
  virtual bool Replace(const std::string& id, const NewTafel& tafel,
                       const SummaryBuild& summary) = 0;
  // Removes the tafel, its lines, its summary and its rows in the others',
  // the messages sent to it and by it.
  virtual bool Remove(const std::string& id) = 0;
  // Keeps the summary of a stored tafel that has none; false (nothing
  // kept) when the tafel is gone, has one, or was replaced since the
  // build's clock was read.
  virtual bool SaveSummary(const std::string& id, const SummaryBuild& summary) = 0;
  // The researchers from `first` (from 0) to `first + count` of the
  // tafel's summary, best first; nothing when it has no summary.
  virtual std::optional<SummaryPage> ReadSummary(const std::string& id, int first, int count) = 0;
  virtual std::optional<TafelRecord> Find(const std::string& id, bool with_bytes) = 0;

  // The ids, in byte order, of the tafels with a line that may match one
  // of `mine` within slack years: the code is equal and either both have
  // years that meet within the slack, or either has none and the surname
  // keys are equal. Every tafel with a line that matches is among them (mine
  // and hidden ones too); the matcher decides. Nothing when they are more
  // than most_tafels, or when more than most_rows lines of the index would
  // have to be read for them: reading every tafel is then the cheaper way.
  virtual std::optional<std::vector<std::string>> CandidateTafels(std::span<const StoredLine> mine,
                                                                  int slack, std::size_t most_rows,
                                                                  std::size_t most_tafels) = 0;
  // How many tafels are stored (hidden ones too).
  virtual std::int64_t TafelCount() = 0;
  // The tafels of those ids that are stored, in byte order of ids.
  virtual std::vector<StoredTafel> ReadTafels(std::span<const std::string> ids) = 0;
  // At most `most` tafels in byte order of ids from `from` (itself too when
  // from_inclusive) up to, not including, `below` (no end when empty).
  virtual std::vector<StoredTafel> ReadTafelRange(const std::string& from, bool from_inclusive,
                                                  const std::string& below, std::size_t most) = 0;
  // The N line texts of the tafels, by id (those that exist).
  virtual std::map<std::string, std::string> Names(std::span<const std::string> ids) = 0;

  virtual void AddMessage(const std::string& to, const MessageRecord& message) = 0;
  // The messages to the tafel, oldest first.
  virtual std::vector<MessageRecord> Messages(const std::string& to) = 0;
  virtual bool RemoveMessage(const std::string& to, const std::string& message_id) = 0;
  // Whether `from` has written to `to` (so that `to` may answer).
  virtual bool HasWritten(const std::string& from, const std::string& to) = 0;

  // Per surname key under the code, of tafels not hidden, by key.
  virtual std::vector<SurnameCount> Surnames(int code) = 0;
  virtual StoreCounts Counts() = 0;
  // Whether the database answers.
  virtual bool Ping() = 0;
  // The threads a full match keeps reading tafels for each tafel it
  // matches at once: where a read waits for a database server, three keep
  // the matching busy; where it takes this process's own time, two.
  virtual unsigned ReadersPerMatcher() const { return 2; }
};

inline constexpr int kDefaultCacheMib = 64;

// Opens the store a --db value names: "postgresql://..." (or
// "postgres://...") is PostgreSQL, anything else the path of an SQLite
// file, made when missing. Migrates the schema; throws StoreRefused (a
// newer schema, not a database) or StoreUnavailable (cannot connect).
// pool_size: the connections kept for concurrent requests; cache_mib: the
// page cache of SQLite, shared out among them (PostgreSQL keeps its own).
std::unique_ptr<TafelStore> OpenTafelStore(const std::string& db, int pool_size,
                                           int cache_mib = kDefaultCacheMib);
// Whether a --db value names PostgreSQL.
bool IsPostgresAddress(std::string_view db);
// Keeps the pages that SQLite's connections cache in one region of
// cache_mib MiB for the whole process, memory taken as it fills, in place
// of the heap: pages read on many threads and kept long would otherwise
// hold on to the heap freed around them, on every thread's arena. Pages
// past the region, or of a larger page size, come from the heap as before.
// Only before any other use of SQLite in the process: false otherwise.
bool ReserveSqlitePageCache(int cache_mib);

// The code of a data line's four characters as a number (see StoredLine).
int CodeNumber(std::string_view code);
std::string CodeText(int number);

}  // namespace kinfold
