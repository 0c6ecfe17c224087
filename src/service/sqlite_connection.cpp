// The SQLite side of the store: one connection per lease, WAL so that
// readers never wait for the writer, a busy timeout for other processes.
#include <sqlite3.h>
#include <sys/mman.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "service/sql_database.h"
#include "service/tafel_store.h"

namespace kinfold {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// Prepared statements are kept by their SQL text until the connection is destroyed, so a repeated
// query is compiled once. The database is opened with NOMUTEX: SQLite does no locking for this
// handle, and two threads must not use one connection at the same time.
class SqliteConnection : public SqlConnection {
 public:
  SqliteConnection(const std::string& path, int cache_kib) {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      // SQLite usually hands back a handle even when opening fails, and it must be closed; closing
      // a null one does nothing. The message is copied out first because it belongs to the handle.
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreRefused("cannot open the database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    try {
      // A negative cache_size counts KiB rather than pages: a cache_kib of 2000 gives -2000, about
      // 2 MB. Under WAL, NORMAL leaves out the sync at each commit, so a power cut may lose the
      // latest commits but does not corrupt the database.
      RunScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-" +
                std::to_string(cache_kib) + ";");
    } catch (const StoreUnavailable& e) {
      // Not a database at all, or one that cannot be read. A constructor
      // that throws has no destructor run: close it here.
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreRefused(std::string("cannot use the database ") + path + ": " + e.what());
    }
  }
  ~SqliteConnection() override {
    // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY, and leaves the
    // handle open, while one is not finalized.
    for (auto& [sql, prepared] : statements_) sqlite3_finalize(prepared.statement);
    sqlite3_close(db_);
  }

  std::vector<SqlRow> Run(const std::string& sql, std::span<const SqlParam> params) override {
    std::vector<SqlRow> rows;
    RunEach(sql, params, [&](SqlRow& row) {
      rows.push_back(std::move(row));
      return true;
    });
    return rows;
  }

  // Hands each row on as it is stepped, until `each` returns false. The same row object is reused,
  // so a callback that keeps it must move or copy it. The callback must not run the same SQL on
  // this connection: it would get the same cached statement and reset it in the middle of its
  // rows.
  void RunEach(const std::string& sql, std::span<const SqlParam> params,
               const std::function<bool(SqlRow&)>& each) override {
    // The reference stays good if the callback prepares other statements, since a std::map does
    // not move its entries.
    const Prepared& prepared = Prepare(sql);
    sqlite3_stmt* statement = prepared.statement;
    sqlite3_reset(statement);
    // A reset keeps the old bindings. Without this, a parameter that gets no value now would still
    // carry the one from the previous run.
    sqlite3_clear_bindings(statement);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int index = i < prepared.index.size() ? prepared.index[i] : 0;
      if (index == 0) continue;  // a parameter this statement does not use
      const SqlParam& p = params[i];
      int rc = SQLITE_OK;
      if (const auto* n = std::get_if<std::int64_t>(&p)) {
        rc = sqlite3_bind_int64(statement, index, *n);
      } else if (const auto* s = std::get_if<std::string>(&p)) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on how
        // long the caller's string lives.
        rc = sqlite3_bind_text(statement, index, s->data(), static_cast<int>(s->size()),
                               SQLITE_TRANSIENT);
      } else if (const auto* b = std::get_if<SqlBlob>(&p)) {
        rc = sqlite3_bind_blob(statement, index, b->bytes.data(), static_cast<int>(b->bytes.size()),
                               SQLITE_TRANSIENT);
      } else {
        rc = sqlite3_bind_null(statement, index);
      }
      if (rc != SQLITE_OK) Fail("bind");
    }
    // Reset however the rows end, so that the statement holds no read.
    struct Reset {
      sqlite3_stmt* statement;
      ~Reset() { sqlite3_reset(statement); }
    } reset{statement};
    SqlRow row;
    for (;;) {
      const int rc = sqlite3_step(statement);
      if (rc == SQLITE_DONE) break;
      // Fail copies the error message before the exception unwinds through the Reset guard.
      if (rc != SQLITE_ROW) Fail("run");
      const int columns = sqlite3_column_count(statement);
      // Run moves the row away, so it is cleared to a known state before it is filled again.
      row.clear();
      row.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(statement, c)) {
          case SQLITE_NULL:
            row.emplace_back(std::monostate{});
            break;
          case SQLITE_INTEGER:
            row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
            break;
          // Text and blobs both come out as raw bytes, with any zero bytes kept. The pointer is
          // fetched before the size, since fetching it may convert the value and change its
          // length. An empty blob has a null pointer and becomes an empty string, which stays
          // distinct from NULL above.
          default: {
            const void* data = sqlite3_column_blob(statement, c);
            const int size = sqlite3_column_bytes(statement, c);
            row.emplace_back(
                data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                     : std::string());
          }
        }
      }
      if (!each(row)) return;
    }
  }

  void RunScript(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "error";
      sqlite3_free(error);
      throw StoreUnavailable("the database failed: " + message);
    }
  }

  bool Broken() const override { return false; }

 private:
  // A statement with the place of each of its parameters: "$1" is a name
  // to SQLite, numbered by where it first appears.
  struct Prepared {
    sqlite3_stmt* statement = nullptr;
    std::vector<int> index;  // of $1, $2, ...; 0 for one the statement lacks
  };

  // Compiles on first use, then answers from the cache. Only the first statement in the text is
  // compiled, as the tail is not asked for; several at once go through RunScript.
  const Prepared& Prepare(const std::string& sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    Prepared p;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &p.statement, nullptr) != SQLITE_OK) {
      Fail("prepare");
    }
    const int count = sqlite3_bind_parameter_count(p.statement);
    // Turns SQLite's numbering into the caller's. In "a = $2 AND b = $1", SQLite numbers $2 as 1
    // and $1 as 2, so index becomes {2, 1} and params[0] is bound at place 2.
    p.index.assign(static_cast<std::size_t>(count), 0);
    for (int i = 1; i <= count; ++i) {
      const char* name = sqlite3_bind_parameter_name(p.statement, i);
      if (!name || name[0] != '$') continue;
      // atoi gives 0 for a name without a number, which the range test below drops.
      const int number = std::atoi(name + 1);
      if (number >= 1 && number <= count) p.index[static_cast<std::size_t>(number - 1)] = i;
    }
    return statements_.emplace(sql, p).first->second;
  }

  [[noreturn]] void Fail(const char* what) {
    throw StoreUnavailable(std::string("the database failed to ") + what + ": " +
                           sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
  std::map<std::string, Prepared> statements_;
};

}  // namespace

// Must run before SQLite is initialized, thus before the first connection is opened: after that
// sqlite3_config refuses and this returns false.
bool ReserveSqlitePageCache(int cache_mib) {
  // A page of the default size and what SQLite keeps with each.
  constexpr std::size_t kPageSize = 4096;
  int header = 0;
  if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) != SQLITE_OK || header <= 0) return false;
  // Rounded up to a multiple of 8. With a header of 250 bytes, 4096 + 250 = 4346 becomes 4352, and
  // 64 MiB then holds 15420 slots.
  const std::size_t slot = (kPageSize + static_cast<std::size_t>(header) + 7) / 8 * 8;
  const std::size_t slots = static_cast<std::size_t>(std::max(cache_mib, 1)) * 1024 * 1024 / slot;
  // Never given back: it lasts as long as the process.
  void* region = mmap(nullptr, slot * slots, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) return false;
  if (sqlite3_config(SQLITE_CONFIG_PAGECACHE, region, static_cast<int>(slot),
                     static_cast<int>(slots)) != SQLITE_OK) {
    munmap(region, slot * slots);
    return false;
  }
  return true;
}

std::unique_ptr<SqlConnection> OpenSqliteConnection(const std::string& path, int cache_kib) {
  return std::make_unique<SqliteConnection>(path, cache_kib);
}

}  // namespace kinfold
