#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kinfold {

// Bytes to bind as a BLOB (SQLite) or a bytea (PostgreSQL).
struct SqlBlob {
  std::string bytes;
};
using SqlParam = std::variant<std::monostate, std::int64_t, std::string, SqlBlob>;
// A cell of a result: NULL, an integer, or text/bytes.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;

std::int64_t SqlInt(const SqlValue& value);  // 0 for NULL
std::string SqlText(const SqlValue& value);  // "" for NULL
bool SqlIsNull(const SqlValue& value);

enum class SqlDialect { kSqlite, kPostgres };

// One connection to the database. Statements use $1, $2 ... for their
// parameters (bound by name on SQLite, where "$1" is a name) and are
// prepared once per connection and kept. Failures throw StoreUnavailable.
class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual std::vector<SqlRow> Run(const std::string& sql, std::span<const SqlParam> params) = 0;
  // The same, handing each row to `each` as it is read, so that no more
  // than one is held; when `each` returns false no more rows are handed on
  // (bound the rows with LIMIT: PostgreSQL still sends them).
  virtual void RunEach(const std::string& sql, std::span<const SqlParam> params,
                       const std::function<bool(SqlRow&)>& each) = 0;
  // Statements without parameters, not kept (transactions, the schema).
  virtual void RunScript(const std::string& sql) = 0;
  // PostgreSQL's COPY ... FROM STDIN: `copy` is the statement, `rows` its
  // data in COPY's text format, sent as one statement. SQLite has no COPY:
  // there it throws std::logic_error.
  virtual void Copy(const std::string& copy, std::string_view rows);
  // Whether the connection broke and must be made anew.
  virtual bool Broken() const = 0;
};

// A fixed number of connections, made when first needed. Acquire waits for
// a free one; a writer on SQLite also waits for the one write lock, so
// writes of this process go one at a time.
class SqlPool {
 public:
  using Factory = std::function<std::unique_ptr<SqlConnection>()>;
  SqlPool(SqlDialect dialect, Factory factory, int size);

  class Lease {
   public:
    Lease(SqlPool& pool, std::unique_ptr<SqlConnection> connection, bool writer);
    ~Lease();
    Lease(Lease&& other) noexcept
        : pool_(other.pool_), connection_(std::move(other.connection_)), writer_(other.writer_) {
      other.writer_ = false;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqlConnection& operator*() { return *connection_; }
    SqlConnection* operator->() { return connection_.get(); }

   private:
    SqlPool& pool_;
    std::unique_ptr<SqlConnection> connection_;
    bool writer_;
  };

  // Throws StoreUnavailable when a connection cannot be made.
  Lease Acquire(bool writer);
  SqlDialect dialect() const { return dialect_; }

 private:
  void Release(std::unique_ptr<SqlConnection> connection, bool writer);

  SqlDialect dialect_;
  Factory factory_;
  int size_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<SqlConnection>> idle_;
  int made_ = 0;
  bool writing_ = false;
};

// SQLite on a file (made when missing): WAL, a busy timeout, a page cache
// of cache_kib KiB.
std::unique_ptr<SqlConnection> OpenSqliteConnection(const std::string& path, int cache_kib);
// PostgreSQL at a libpq connection string or URI, with a statement timeout.
std::unique_ptr<SqlConnection> OpenPostgresConnection(const std::string& conninfo);
// The address without a password, for the start line and messages.
std::string DescribePostgres(const std::string& conninfo);

}  // namespace kinfold
