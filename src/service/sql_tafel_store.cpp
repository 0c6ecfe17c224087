// The store on SQL: one schema, one set of statements for SQLite and
// PostgreSQL. Lines are kept with their code as an integer under an index
// on (code, from year, to year, surname key, tafel), which answers the
// narrowing of candidates without touching the table.
#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "service/sql_database.h"
#include "service/tafel_store.h"

namespace kinfold {
namespace {

// The schema, one step per version. {blob} and {serial} stand for the
// types that differ between the two databases.
constexpr const char* kMigrations[] = {
    R"(CREATE TABLE tafels (
  id TEXT PRIMARY KEY,
  secret_hash {blob} NOT NULL,
  body {blob} NOT NULL,
  name TEXT NOT NULL,
  hidden INTEGER NOT NULL,
  line_count INTEGER NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE TABLE tafel_lines (
  tafel_id TEXT NOT NULL,
  number INTEGER NOT NULL,
  code INTEGER NOT NULL,
  from_year INTEGER,
  to_year INTEGER,
  surname_key TEXT NOT NULL,
  line_text {blob} NOT NULL,
  PRIMARY KEY (tafel_id, number)
);
CREATE INDEX tafel_lines_by_code ON tafel_lines (code, from_year, to_year, surname_key, tafel_id
  {include_line});
CREATE INDEX tafels_hidden ON tafels (id) WHERE hidden = 1;
CREATE TABLE messages (
  seq {serial},
  id TEXT NOT NULL UNIQUE,
  to_tafel TEXT NOT NULL,
  from_tafel TEXT NOT NULL,
  body TEXT NOT NULL,
  sent_at BIGINT NOT NULL
);
CREATE INDEX messages_to ON messages (to_tafel, seq);
CREATE INDEX messages_from ON messages (from_tafel, to_tafel);
)",
    // Each tafel's summary: a row for every other tafel that matches it at
    // no slack, in the order of its page. The change clock moves on with
    // every tafel stored or replaced, and every write that changes tafels
    // or summaries takes its row first, so that such writes go one at a
    // time, also from several servers.
    R"(ALTER TABLE tafels ADD COLUMN changed BIGINT NOT NULL DEFAULT 0;
ALTER TABLE tafels ADD COLUMN summarized INTEGER NOT NULL DEFAULT 0;
CREATE INDEX tafels_changed ON tafels (changed);
CREATE INDEX tafels_summarized ON tafels (id) WHERE summarized = 1;
CREATE TABLE change_clock (value BIGINT NOT NULL);
INSERT INTO change_clock (value) VALUES (0);
CREATE TABLE tafel_pairs (
  tafel_id TEXT NOT NULL,
  other_id TEXT NOT NULL,
  best_rank BIGINT NOT NULL,
  best_mine INTEGER NOT NULL,
  best_theirs INTEGER NOT NULL,
  match_count INTEGER NOT NULL
);
CREATE INDEX tafel_pairs_in_order ON tafel_pairs (tafel_id, best_rank, best_mine, best_theirs,
  match_count DESC, other_id);
CREATE UNIQUE INDEX tafel_pairs_by_other ON tafel_pairs (other_id, tafel_id);
)",
    // PostgreSQL keeps a tafel's bytes out of line but not compressed: a
    // full match reads every tafel, and taking them apart again cost the
    // server more than the matching itself. (Tafels stored before stay as
    // they are until replaced.)
    "{body_storage}",
    // A page counts its tafel's researchers: over an index of the tafel
    // alone (on PostgreSQL one entry per tafel, with the list of its rows)
    // rather than the page order's, a count of 20,000 takes a quarter of
    // the time.
    "CREATE INDEX tafel_pairs_by_tafel ON tafel_pairs (tafel_id);",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

std::string ForDialect(std::string sql, SqlDialect dialect) {
  const bool pg = dialect == SqlDialect::kPostgres;
  auto replace = [&](const std::string& from, const std::string& to) {
    for (std::size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at)) {
      sql.replace(at, from.size(), to);
      at += to.size();
    }
  };
  replace("{blob}", pg ? "BYTEA" : "BLOB");
  replace("{serial}", pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY");
  // The columns a candidate line is read with ride along in the index; on
  // PostgreSQL not the line's bytes, which may pass the size of an index
  // row there.
  replace("{include_line}", pg ? ") INCLUDE (number" : ", number, line_text");
  replace("{body_storage}",
          pg ? "ALTER TABLE tafels ALTER COLUMN body SET STORAGE EXTERNAL" : "SELECT 1");
  return sql;
}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

SqlParam Years(const std::optional<LineYears>& years, bool from) {
  if (!years) return std::monostate{};
  return static_cast<std::int64_t>(from ? years->from : years->to);
}

constexpr std::size_t kLinesPerInsert = 50;
constexpr std::size_t kPairsPerInsert = 50;
constexpr std::size_t kIdsPerLookup = 100;
// Stored tafels with a summary read at once while an import pairs them
// with its tafels.
constexpr std::int64_t kSummarizedPerRead = 50;

std::string PairInsert(std::size_t rows) {
  std::string sql =
      "INSERT INTO tafel_pairs (tafel_id, other_id, best_rank, best_mine, best_theirs, "
      "match_count) VALUES ";
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r ? ", (" : "(";
    for (std::size_t c = 0; c < 6; ++c) sql += (c ? ", $" : "$") + std::to_string(r * 6 + c + 1);
    sql += ")";
  }
  return sql;
}

std::string IdLookup() {
  std::string sql = "SELECT id, summarized, changed FROM tafels WHERE id IN (";
  for (std::size_t i = 1; i <= kIdsPerLookup; ++i) sql += (i > 1 ? ", $" : "$") + std::to_string(i);
  return sql + ")";
}

// One row of a summary: the tafel whose page it is, the other, and how
// the other stands there.
struct PairRow {
  std::string tafel;
  std::string other;
  PairRank rank;
};

std::string LineInsert(std::size_t rows) {
  std::string sql =
      "INSERT INTO tafel_lines (tafel_id, number, code, from_year, to_year, surname_key, "
      "line_text) VALUES ";
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t p = r * 6 + 2;
    sql += r ? ", ($1" : "($1";
    for (std::size_t c = 0; c < 6; ++c) sql += ", $" + std::to_string(p + c);
    sql += ")";
  }
  return sql;
}

// The values of a new tafel's row, in the order of kTafelColumns.
constexpr const char* kTafelColumns =
    "id, secret_hash, body, name, hidden, line_count, created_at, updated_at, changed, summarized";

std::array<SqlParam, 10> TafelRow(const std::string& id, const std::string& secret_hash,
                                  const NewTafel& tafel, std::int64_t clock, bool summarized) {
  const std::int64_t now = Now();
  return {id,
          SqlBlob{secret_hash},
          SqlBlob{tafel.bytes},
          tafel.name,
          std::int64_t{tafel.hidden ? 1 : 0},
          static_cast<std::int64_t>(tafel.lines.size()),
          now,
          now,
          clock,
          std::int64_t{summarized ? 1 : 0}};
}

// A line's values after its tafel's id, in the order of a row of
// tafel_lines.
void AppendLine(std::vector<SqlParam>& params, const StoredLine& l) {
  params.emplace_back(std::int64_t{l.number});
  params.emplace_back(std::int64_t{l.code});
  params.push_back(Years(l.years, true));
  params.push_back(Years(l.years, false));
  params.emplace_back(l.surname_key);
  params.emplace_back(SqlBlob{l.text});
}

// Rows for PostgreSQL's COPY ... FROM STDIN in its text format, sent a
// few MiB at a time: each COPY is one statement, held to the statement
// timeout like any other. What is not yet sent when it is dropped is not
// sent; the transaction it belongs to is rolled back.
class CopyRows {
 public:
  CopyRows(SqlConnection& c, std::string copy) : c_(c), copy_(std::move(copy)) {}

  void Row(std::span<const SqlParam> fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) data_ += '\t';
      Field(fields[i]);
    }
    data_ += '\n';
    if (data_.size() >= kBytesPerCopy) Send();
  }

  void Send() {
    if (!data_.empty()) c_.Copy(copy_, data_);
    data_.clear();
  }

 private:
  static constexpr std::size_t kBytesPerCopy = 4 << 20;

  void Field(const SqlParam& field) {
    if (std::holds_alternative<std::monostate>(field)) {
      data_ += "\\N";
    } else if (const auto* n = std::get_if<std::int64_t>(&field)) {
      data_ += std::to_string(*n);
    } else if (const auto* text = std::get_if<std::string>(&field)) {
      for (const char ch : *text) {
        const char* escaped = ch == '\\'   ? "\\\\"
                              : ch == '\t' ? "\\t"
                              : ch == '\n' ? "\\n"
                              : ch == '\r' ? "\\r"
                                           : nullptr;
        if (escaped) {
          data_ += escaped;
        } else {
          data_ += ch;
        }
      }
    } else {
      // bytea's hex form, its backslash escaped for COPY.
      static constexpr char kHex[] = "0123456789abcdef";
      const std::string& bytes = std::get<SqlBlob>(field).bytes;
      data_ += "\\\\x";
      for (const unsigned char b : bytes) {
        data_ += kHex[b >> 4];
        data_ += kHex[b & 15];
      }
    }
  }

  SqlConnection& c_;
  std::string copy_;
  std::string data_;
};

// A leased connection with its transaction begun. A pooled connection
// that broke while it lay idle (the database restarted) fails at once, at
// BEGIN, before anything was done: it is dropped and another one taken.
SqlPool::Lease Begin(SqlPool& pool, bool write, int attempts = 3) {
  const bool sqlite = pool.dialect() == SqlDialect::kSqlite;
  for (;;) {
    SqlPool::Lease lease = pool.Acquire(write);
    try {
      lease->RunScript(write && sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
      return lease;
    } catch (const StoreUnavailable&) {
      if (!lease->Broken() || --attempts <= 0) throw;
    }
  }
}

// Runs body(connection) in one transaction: committed when it returns,
// rolled back when it throws.
template <typename F>
auto InTransaction(SqlPool& pool, bool write, F&& body) {
  SqlPool::Lease lease = Begin(pool, write);
  try {
    auto result = body(*lease);
    lease->RunScript("COMMIT");
    return result;
  } catch (...) {
    try {
      lease->RunScript("ROLLBACK");
    } catch (const StoreUnavailable&) {
      // The connection is gone with its transaction.
    }
    throw;
  }
}

class SqlTafelStore : public TafelStore {
 public:
  SqlTafelStore(std::unique_ptr<SqlPool> pool, std::string description)
      : pool_(std::move(pool)), description_(std::move(description)) {
    for (std::size_t n = 1; n <= kLinesPerInsert; ++n) line_inserts_.push_back(LineInsert(n));
    for (std::size_t n = 1; n <= kPairsPerInsert; ++n) pair_inserts_.push_back(PairInsert(n));
  }

  void Migrate() {
    InTransaction(*pool_, true, [&](SqlConnection& c) {
      if (pool_->dialect() == SqlDialect::kPostgres) {
        // Servers started together on one database migrate one at a time.
        c.Run("SELECT pg_advisory_xact_lock(7419)", {});
      }
      c.RunScript("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      const auto rows = c.Run("SELECT MAX(version) FROM schema_version", {});
      const int version = rows.empty() ? 0 : static_cast<int>(SqlInt(rows[0][0]));
      if (version > kSchemaVersion) {
        throw StoreRefused("the database " + description_ + " has schema version " +
                           std::to_string(version) + ", newer than this tafeld knows (" +
                           std::to_string(kSchemaVersion) + "); run a newer tafeld");
      }
      for (int v = version; v < kSchemaVersion; ++v) {
        c.RunScript(ForDialect(kMigrations[v], pool_->dialect()));
      }
      if (version < kSchemaVersion) {
        c.RunScript("DELETE FROM schema_version");
        const SqlParam p[] = {std::int64_t{kSchemaVersion}};
        c.Run("INSERT INTO schema_version (version) VALUES ($1)", p);
      }
      return 0;
    });
  }

  std::string Describe() const override { return description_; }

  std::int64_t SummaryClock() override {
    return InTransaction(*pool_, false, [&](SqlConnection& c) {
      return SqlInt(c.Run("SELECT value FROM change_clock", {}).at(0)[0]);
    });
  }

  void Insert(const std::string& id, const std::string& secret_hash, const NewTafel& tafel,
              const SummaryBuild& summary) override {
    InTransaction(*pool_, true, [&](SqlConnection& c) {
      const std::int64_t clock = Tick(c);
      InsertOne(c, id, secret_hash, tafel, clock, true);
      WriteSummary(c, id, summary, true);
      return 0;
    });
  }

  void InsertMany(std::span<const Insertion> tafels, const PairingFor& pairing_for) override {
    InTransaction(*pool_, true, [&](SqlConnection& c) {
      const std::int64_t clock = Tick(c);
      if (pool_->dialect() == SqlDialect::kPostgres) {
        CopyTafels(c, tafels, clock);
      } else {
        for (const Insertion& t : tafels) InsertOne(c, t.id, t.secret_hash, t.tafel, clock, false);
      }
      // Into the summaries there are: each stored tafel that has one is
      // paired with every new tafel.
      std::vector<PairRow> rows;
      std::string after;
      for (;;) {
        const SqlParam p[] = {after, kSummarizedPerRead};
        const auto found = c.Run(
            "SELECT id, body FROM tafels WHERE summarized = 1 AND id > $1 ORDER BY id LIMIT $2", p);
        for (const SqlRow& row : found) {
          const std::string other = SqlText(row[0]);
          const Pairing pairing = pairing_for(SqlText(row[1]));
          for (const Insertion& t : tafels) {
            if (const std::optional<PairRanks> ranks = pairing(t.tafel.bytes)) {
              rows.push_back({other, t.id, ranks->seen_by_me});
            }
          }
          after = other;
        }
        InsertPairs(c, rows);
        rows.clear();
        if (found.size() < static_cast<std::size_t>(kSummarizedPerRead)) break;
      }
      return 0;
    });
  }

  bool Replace(const std::string& id, const NewTafel& tafel, const SummaryBuild& summary) override {
    return InTransaction(*pool_, true, [&](SqlConnection& c) {
      const std::int64_t clock = Tick(c);
      const SqlParam p[] = {id,
                            SqlBlob{tafel.bytes},
                            tafel.name,
                            std::int64_t{tafel.hidden ? 1 : 0},
                            static_cast<std::int64_t>(tafel.lines.size()),
                            Now(),
                            clock};
      const auto rows = c.Run(
          "UPDATE tafels SET body = $2, name = $3, hidden = $4, line_count = $5, updated_at = $6, "
          "changed = $7, summarized = 1 WHERE id = $1 RETURNING id",
          p);
      if (rows.empty()) return false;
      const SqlParam key[] = {id};
      c.Run("DELETE FROM tafel_lines WHERE tafel_id = $1", key);
      InsertLines(c, id, tafel.lines);
      RemovePairs(c, id);
      WriteSummary(c, id, summary, true);
      return true;
    });
  }

  bool SaveSummary(const std::string& id, const SummaryBuild& summary) override {
    return InTransaction(*pool_, true, [&](SqlConnection& c) {
      Tick(c);
      const SqlParam key[] = {id};
      const auto rows = c.Run("SELECT summarized, changed FROM tafels WHERE id = $1", key);
      if (rows.empty() || SqlInt(rows[0][0]) != 0 || SqlInt(rows[0][1]) > summary.clock) {
        return false;
      }
      c.Run("DELETE FROM tafel_pairs WHERE tafel_id = $1", key);
      WriteSummary(c, id, summary, false);
      c.Run("UPDATE tafels SET summarized = 1 WHERE id = $1", key);
      return true;
    });
  }

  std::optional<SummaryPage> ReadSummary(const std::string& id, int first, int count) override {
    return InTransaction(*pool_, false, [&](SqlConnection& c) -> std::optional<SummaryPage> {
      if (pool_->dialect() == SqlDialect::kPostgres) {
        // The count and the page from one snapshot.
        c.RunScript("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
      }
      const SqlParam key[] = {id};
      const auto mark = c.Run("SELECT summarized, body FROM tafels WHERE id = $1", key);
      if (mark.empty() || SqlInt(mark[0][0]) == 0) return std::nullopt;
      SummaryPage page;
      page.bytes = SqlText(mark[0][1]);
      // All rows but those of hidden tafels, which are few: counted from
      // their side.
      const std::int64_t all =
          SqlInt(c.Run("SELECT COUNT(*) FROM tafel_pairs WHERE tafel_id = $1", key).at(0)[0]);
      const std::int64_t hidden =
          SqlInt(c.Run("SELECT COUNT(*) FROM tafels t WHERE t.hidden = 1 AND EXISTS (SELECT 1 FROM "
                       "tafel_pairs p WHERE p.other_id = t.id AND p.tafel_id = $1)",
                       key)
                     .at(0)[0]);
      page.researchers = static_cast<int>(all - hidden);
      // The page's tafels with their bytes in one statement, row by row.
      const SqlParam p[] = {id, std::int64_t{count}, std::int64_t{first}};
      c.RunEach(
          "SELECT p.other_id, t.name, t.body FROM tafel_pairs p JOIN tafels t ON t.id = "
          "p.other_id WHERE p.tafel_id = $1 AND t.hidden <> 1 ORDER BY p.best_rank, p.best_mine, "
          "p.best_theirs, p.match_count DESC, p.other_id LIMIT $2 OFFSET $3",
          p, [&](SqlRow& row) {
            auto take = [](SqlValue& v) {
              auto* text = std::get_if<std::string>(&v);
              return text ? std::move(*text) : SqlText(v);
            };
            page.page.push_back({take(row[0]), take(row[1]), take(row[2])});
            return true;
          });
      return page;
    });
  }

  bool Remove(const std::string& id) override {
    return InTransaction(*pool_, true, [&](SqlConnection& c) {
      Tick(c);
      const SqlParam key[] = {id};
      RemovePairs(c, id);
      c.Run("DELETE FROM messages WHERE to_tafel = $1", key);
      c.Run("DELETE FROM messages WHERE from_tafel = $1", key);
      c.Run("DELETE FROM tafel_lines WHERE tafel_id = $1", key);
      return !c.Run("DELETE FROM tafels WHERE id = $1 RETURNING id", key).empty();
    });
  }

  std::optional<TafelRecord> Find(const std::string& id, bool with_bytes) override {
    return InTransaction(*pool_, false, [&](SqlConnection& c) -> std::optional<TafelRecord> {
      const SqlParam key[] = {id};
      const auto rows = c.Run(with_bytes ? "SELECT id, secret_hash, name, hidden, line_count, body "
                                           "FROM tafels WHERE id = $1"
                                         : "SELECT id, secret_hash, name, hidden, line_count "
                                           "FROM tafels WHERE id = $1",
                              key);
      if (rows.empty()) return std::nullopt;
      return Record(rows[0]);
    });
  }

  std::optional<std::vector<std::string>> CandidateTafels(std::span<const StoredLine> mine,
                                                          int slack, std::size_t most_rows,
                                                          std::size_t most_tafels) override {
    // Per code, my years as ranges widened by the slack and merged where
    // they meet, and my surname keys: a line with years meets theirs in a
    // range or, when theirs has none, by the key; a line without years
    // meets every line of the key. Each is one range of the index.
    struct Wanted {
      std::vector<std::pair<std::int64_t, std::int64_t>> years;
      std::set<std::string> any_years, no_years;  // keys
    };
    std::map<int, Wanted> wanted;
    for (const StoredLine& line : mine) {
      Wanted& w = wanted[line.code];
      if (line.years) {
        w.years.emplace_back(line.years->from - static_cast<std::int64_t>(slack),
                             line.years->to + static_cast<std::int64_t>(slack));
        if (!line.surname_key.empty()) w.no_years.insert(line.surname_key);
      } else if (!line.surname_key.empty()) {
        w.any_years.insert(line.surname_key);
      }
    }
    return InTransaction(
        *pool_, false, [&](SqlConnection& c) -> std::optional<std::vector<std::string>> {
          std::vector<std::string> ids;
          std::unordered_map<std::string, bool> seen;
          std::size_t rows = 0;
          // One more row than is left of the budget tells that it is spent.
          auto collect = [&](const std::string& sql, std::vector<SqlParam> params) {
            params.emplace_back(static_cast<std::int64_t>(most_rows - rows + 1));
            c.RunEach(sql, params, [&](SqlRow& row) {
              ++rows;
              std::string& id = std::get<std::string>(row[0]);
              if (seen.try_emplace(id, true).second) ids.push_back(std::move(id));
              return ids.size() <= most_tafels;
            });
            return rows <= most_rows && ids.size() <= most_tafels;
          };
          static const std::string kYears =
              "SELECT tafel_id FROM tafel_lines WHERE code = $1 AND from_year <= $3 AND "
              "to_year >= $2 LIMIT $4";
          static const std::string kNoYears =
              "SELECT tafel_id FROM tafel_lines WHERE code = $1 AND from_year IS NULL AND "
              "surname_key = $2 LIMIT $3";
          static const std::string kKey =
              "SELECT tafel_id FROM tafel_lines WHERE code = $1 AND surname_key = $2 LIMIT $3";
          for (auto& [code, w] : wanted) {
            std::sort(w.years.begin(), w.years.end());
            for (std::size_t i = 0; i < w.years.size();) {
              auto [low, high] = w.years[i];
              for (++i; i < w.years.size() && w.years[i].first <= high; ++i) {
                high = std::max(high, w.years[i].second);
              }
              if (!collect(kYears, {std::int64_t{code}, low, high})) return std::nullopt;
            }
            for (const std::string& key : w.any_years) {
              if (!collect(kKey, {std::int64_t{code}, key})) return std::nullopt;
            }
            for (const std::string& key : w.no_years) {
              if (w.any_years.count(key)) continue;
              if (!collect(kNoYears, {std::int64_t{code}, key})) return std::nullopt;
            }
          }
          std::sort(ids.begin(), ids.end());
          return ids;
        });
  }

  std::int64_t TafelCount() override {
    return InTransaction(*pool_, false, [&](SqlConnection& c) {
      return SqlInt(c.Run("SELECT COUNT(*) FROM tafels", {}).at(0)[0]);
    });
  }

  std::vector<StoredTafel> ReadTafels(std::span<const std::string> ids) override {
    // A fixed number of ids a statement, the last one repeated to fill it.
    constexpr std::size_t kIds = 32;
    static const std::string kRead = [] {
      std::string sql = "SELECT id, hidden, body FROM tafels WHERE id IN (";
      for (std::size_t i = 1; i <= kIds; ++i) sql += (i > 1 ? ", $" : "$") + std::to_string(i);
      return sql + ")";
    }();
    return InTransaction(*pool_, false, [&](SqlConnection& c) {
      std::vector<StoredTafel> found;
      std::vector<SqlParam> params;
      for (std::size_t at = 0; at < ids.size(); at += kIds) {
        params.clear();
        for (std::size_t i = 0; i < kIds; ++i)
          params.emplace_back(ids[std::min(at + i, ids.size() - 1)]);
        c.RunEach(kRead, params, [&](SqlRow& row) {
          found.push_back(Tafel(row));
          return true;
        });
      }
      std::sort(found.begin(), found.end(),
                [](const StoredTafel& a, const StoredTafel& b) { return a.id < b.id; });
      return found;
    });
  }

  std::vector<StoredTafel> ReadTafelRange(const std::string& from, bool from_inclusive,
                                          const std::string& below, std::size_t most) override {
    static const std::string kColumns = "SELECT id, hidden, body FROM tafels WHERE id ";
    static const std::string kOrder = " ORDER BY id LIMIT $3";
    static const std::string kStatements[2][2] = {
        {kColumns + "> $1 ORDER BY id LIMIT $2", kColumns + "> $1 AND id < $2" + kOrder},
        {kColumns + ">= $1 ORDER BY id LIMIT $2", kColumns + ">= $1 AND id < $2" + kOrder}};
    const std::string& sql = kStatements[from_inclusive][!below.empty()];
    return InTransaction(*pool_, false, [&](SqlConnection& c) {
      std::vector<StoredTafel> found;
      const auto limit = static_cast<std::int64_t>(most);
      std::vector<SqlParam> p = {from};
      if (!below.empty()) p.emplace_back(below);
      p.emplace_back(limit);
      c.RunEach(sql, p, [&](SqlRow& row) {
        found.push_back(Tafel(row));
        return true;
      });
      return found;
    });
  }

  std::map<std::string, std::string> Names(std::span<const std::string> ids) override {
    return InTransaction(*pool_, false, [&](SqlConnection& c) {
      std::map<std::string, std::string> names;
      for (const std::string& id : ids) {
        const SqlParam key[] = {id};
        const auto rows = c.Run("SELECT name FROM tafels WHERE id = $1", key);
        if (!rows.empty()) names[id] = SqlText(rows[0][0]);
      }
      return names;
    });
  }

  void AddMessage(const std::string& to, const MessageRecord& message) override {
    InTransaction(*pool_, true, [&](SqlConnection& c) {
      const SqlParam p[] = {message.id, to, message.from, message.text, message.sent};
      c.Run(
          "INSERT INTO messages (id, to_tafel, from_tafel, body, sent_at) "
          "VALUES ($1, $2, $3, $4, $5)",
          p);
      return 0;
    });
  }

  std::vector<MessageRecord> Messages(const std::string& to) override {
    return InTransaction(*pool_, false, [&](SqlConnection& c) {
      const SqlParam key[] = {to};
      std::vector<MessageRecord> out;
      for (const SqlRow& row :
           c.Run("SELECT m.id, m.from_tafel, t.name, m.body, m.sent_at FROM messages m "
                 "JOIN tafels t ON t.id = m.from_tafel WHERE m.to_tafel = $1 ORDER BY m.seq",
                 key)) {
        out.push_back(MessageRecord{SqlText(row[0]), SqlText(row[1]), SqlText(row[2]),
                                    SqlText(row[3]), SqlInt(row[4])});
      }
      return out;
    });
  }

  bool RemoveMessage(const std::string& to, const std::string& message_id) override {
    return InTransaction(*pool_, true, [&](SqlConnection& c) {
      const SqlParam p[] = {to, message_id};
      return !c.Run("DELETE FROM messages WHERE to_tafel = $1 AND id = $2 RETURNING id", p).empty();
    });
  }

  bool HasWritten(const std::string& from, const std::string& to) override {
    return InTransaction(*pool_, false, [&](SqlConnection& c) {
      const SqlParam p[] = {from, to};
      return !c.Run("SELECT 1 FROM messages WHERE from_tafel = $1 AND to_tafel = $2 LIMIT 1", p)
                  .empty();
    });
  }

  std::vector<SurnameCount> Surnames(int code) override {
    return InTransaction(*pool_, false, [&](SqlConnection& c) {
      const SqlParam p[] = {std::int64_t{code}};
      std::vector<SurnameCount> out;
      for (const SqlRow& row :
           c.Run("SELECT l.surname_key, COUNT(DISTINCT l.tafel_id), COUNT(*), MIN(l.from_year), "
                 "MAX(l.to_year) FROM tafel_lines l JOIN tafels t ON t.id = l.tafel_id "
                 "WHERE l.code = $1 AND t.hidden = 0 GROUP BY l.surname_key",
                 p)) {
        SurnameCount s;
        s.surname = SqlText(row[0]);
        s.tafels = static_cast<int>(SqlInt(row[1]));
        s.lines = static_cast<int>(SqlInt(row[2]));
        if (!SqlIsNull(row[3])) s.earliest = static_cast<int>(SqlInt(row[3]));
        if (!SqlIsNull(row[4])) s.latest = static_cast<int>(SqlInt(row[4]));
        out.push_back(std::move(s));
      }
      std::sort(out.begin(), out.end(),
                [](const SurnameCount& a, const SurnameCount& b) { return a.surname < b.surname; });
      return out;
    });
  }

  StoreCounts Counts() override {
    return InTransaction(*pool_, false, [&](SqlConnection& c) {
      const auto rows = c.Run("SELECT COUNT(*), COALESCE(SUM(line_count), 0) FROM tafels", {});
      return StoreCounts{SqlInt(rows.at(0)[0]), SqlInt(rows.at(0)[1])};
    });
  }

  unsigned ReadersPerMatcher() const override {
    return pool_->dialect() == SqlDialect::kPostgres ? 3 : 2;
  }

  bool Ping() override {
    try {
      return InTransaction(*pool_, false, [](SqlConnection& c) {
        c.Run("SELECT 1", {});
        return true;
      });
    } catch (const StoreUnavailable&) {
      return false;
    }
  }

 private:
  static StoredTafel Tafel(SqlRow& row) {
    return StoredTafel{std::move(std::get<std::string>(row[0])), SqlInt(row[1]) != 0,
                       std::move(std::get<std::string>(row[2]))};
  }

  static TafelRecord Record(const SqlRow& row) {
    TafelRecord r;
    r.id = SqlText(row[0]);
    r.secret_hash = SqlText(row[1]);
    r.name = SqlText(row[2]);
    r.hidden = SqlInt(row[3]) != 0;
    r.line_count = static_cast<int>(SqlInt(row[4]));
    if (row.size() > 5) r.bytes = SqlText(row[5]);
    return r;
  }

  // Moves the change clock on and returns its new value. Its row is held
  // to the end of the transaction: the writes that change tafels or
  // summaries go one at a time (SQLite's one writer does that too).
  static std::int64_t Tick(SqlConnection& c) {
    return SqlInt(c.Run("UPDATE change_clock SET value = value + 1 RETURNING value", {}).at(0)[0]);
  }

  void InsertOne(SqlConnection& c, const std::string& id, const std::string& secret_hash,
                 const NewTafel& tafel, std::int64_t clock, bool summarized) {
    static const std::string kInsert = std::string("INSERT INTO tafels (") + kTafelColumns +
                                       ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";
    c.Run(kInsert, TafelRow(id, secret_hash, tafel, clock, summarized));
    InsertLines(c, id, tafel.lines);
  }

  // A batch of new tafels by COPY, the tafels and their lines side by side.
  static void CopyTafels(SqlConnection& c, std::span<const Insertion> tafels, std::int64_t clock) {
    CopyRows rows(c, std::string("COPY tafels (") + kTafelColumns + ") FROM STDIN");
    CopyRows lines(c,
                   "COPY tafel_lines (tafel_id, number, code, from_year, to_year, surname_key, "
                   "line_text) FROM STDIN");
    std::vector<SqlParam> fields;
    for (const Insertion& t : tafels) {
      rows.Row(TafelRow(t.id, t.secret_hash, t.tafel, clock, false));
      for (const StoredLine& l : t.tafel.lines) {
        fields.clear();
        fields.emplace_back(t.id);
        AppendLine(fields, l);
        lines.Row(fields);
      }
    }
    rows.Send();
    lines.Send();
  }

  static void RemovePairs(SqlConnection& c, const std::string& id) {
    const SqlParam key[] = {id};
    c.Run("DELETE FROM tafel_pairs WHERE tafel_id = $1", key);
    c.Run("DELETE FROM tafel_pairs WHERE other_id = $1", key);
  }

  // Writes the tafel's summary from the build, and with `into_others` its
  // rows in the summaries of the others that have one. The tafels stored
  // or replaced since the build began are paired now; those withdrawn
  // since are left out.
  void WriteSummary(SqlConnection& c, const std::string& id, const SummaryBuild& summary,
                    bool into_others) {
    std::vector<PairRow> rows;
    auto add = [&](const std::string& other, const PairRanks& ranks, bool summarized) {
      rows.push_back({id, other, ranks.seen_by_me});
      if (into_others && summarized) rows.push_back({other, id, ranks.seen_by_other});
    };
    const SqlParam since[] = {summary.clock, id};
    for (const SqlRow& row :
         c.Run("SELECT id, body, summarized FROM tafels WHERE changed > $1 AND id <> $2", since)) {
      if (const std::optional<PairRanks> ranks = summary.pairing(SqlText(row[1]))) {
        add(SqlText(row[0]), *ranks, SqlInt(row[2]) != 0);
      }
    }
    // The others of the build as they stand now: gone, changed since (and
    // so paired above), or there with or without a summary.
    static const std::string kLookup = IdLookup();
    std::vector<SqlParam> ids;
    for (std::size_t at = 0; at < summary.pairs.size(); at += kIdsPerLookup) {
      const std::size_t n = std::min(kIdsPerLookup, summary.pairs.size() - at);
      ids.clear();
      for (std::size_t i = 0; i < kIdsPerLookup; ++i) {
        ids.emplace_back(summary.pairs[at + std::min(i, n - 1)].other);
      }
      std::unordered_map<std::string, bool> there;  // id: whether it has a summary
      for (const SqlRow& row : c.Run(kLookup, ids)) {
        if (SqlInt(row[2]) <= summary.clock) there[SqlText(row[0])] = SqlInt(row[1]) != 0;
      }
      for (std::size_t i = at; i < at + n; ++i) {
        const SummaryBuild::Pair& pair = summary.pairs[i];
        auto it = there.find(pair.other);
        if (it != there.end()) add(pair.other, pair.ranks, it->second);
      }
      // Written as they come: a summary of the whole library is held once.
      InsertPairs(c, rows);
      rows.clear();
    }
    InsertPairs(c, rows);
  }

  void InsertPairs(SqlConnection& c, const std::vector<PairRow>& rows) {
    std::vector<SqlParam> params;
    for (std::size_t at = 0; at < rows.size(); at += kPairsPerInsert) {
      const std::size_t n = std::min(kPairsPerInsert, rows.size() - at);
      params.clear();
      for (std::size_t i = at; i < at + n; ++i) {
        const PairRow& r = rows[i];
        params.emplace_back(r.tafel);
        params.emplace_back(r.other);
        params.emplace_back(r.rank.rank);
        params.emplace_back(std::int64_t{r.rank.mine});
        params.emplace_back(std::int64_t{r.rank.theirs});
        params.emplace_back(std::int64_t{r.rank.count});
      }
      c.Run(pair_inserts_[n - 1], params);
    }
  }

  void InsertLines(SqlConnection& c, const std::string& id, const std::vector<StoredLine>& lines) {
    std::vector<SqlParam> params;
    for (std::size_t at = 0; at < lines.size(); at += kLinesPerInsert) {
      const std::size_t n = std::min(kLinesPerInsert, lines.size() - at);
      params.clear();
      params.emplace_back(id);
      for (std::size_t i = at; i < at + n; ++i) AppendLine(params, lines[i]);
      c.Run(line_inserts_[n - 1], params);
    }
  }

  std::unique_ptr<SqlPool> pool_;
  std::string description_;
  std::vector<std::string> line_inserts_;
  std::vector<std::string> pair_inserts_;
};

}  // namespace

std::unique_ptr<TafelStore> OpenTafelStore(const std::string& db, int pool_size, int cache_mib) {
  std::unique_ptr<SqlPool> pool;
  std::string description;
  if (IsPostgresAddress(db)) {
    description = DescribePostgres(db);
    pool = std::make_unique<SqlPool>(
        SqlDialect::kPostgres, [db] { return OpenPostgresConnection(db); }, pool_size);
  } else {
    description = db;
    const int cache_kib = std::max(2048, cache_mib * 1024 / std::max(pool_size, 1));
    pool = std::make_unique<SqlPool>(
        SqlDialect::kSqlite, [db, cache_kib] { return OpenSqliteConnection(db, cache_kib); },
        pool_size);
  }
  auto store = std::make_unique<SqlTafelStore>(std::move(pool), description);
  store->Migrate();
  return store;
}

bool IsPostgresAddress(std::string_view db) {
  return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

int CodeNumber(std::string_view code) {
  if (code.size() < 4) return -1;
  const char letter = code[0] >= 'a' && code[0] <= 'z' ? static_cast<char>(code[0] - 32) : code[0];
  if (letter < 'A' || letter > 'Z') return -1;
  int digits = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    if (code[i] < '0' || code[i] > '9') return -1;
    digits = digits * 10 + (code[i] - '0');
  }
  return (letter - 'A') * 1000 + digits;
}

std::string CodeText(int number) {
  std::string out(1, static_cast<char>('A' + number / 1000));
  const int digits = number % 1000;
  out += static_cast<char>('0' + digits / 100);
  out += static_cast<char>('0' + digits / 10 % 10);
  out += static_cast<char>('0' + digits % 10);
  return out;
}

}  // namespace kinfold
