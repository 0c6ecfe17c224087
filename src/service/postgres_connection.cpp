// The PostgreSQL side of the store: libpq, statements prepared once per
// connection, a statement timeout, and a connection that broke is dropped
// so that the next request connects anew.
#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/sql_database.h"
#include "service/tafel_store.h"

namespace kinfold {
namespace {

constexpr const char* kConnectTimeoutSeconds = "5";
// PostgreSQL reads a bare number here as milliseconds, so a statement is cancelled after 5
// seconds. The setting belongs to the session, so the constructor runs it on each new connection.
constexpr const char* kStatementTimeout = "SET statement_timeout = 5000";

// The data of a COPY goes to libpq in pieces of this many bytes.
constexpr std::size_t kCopyPiece = 256 * 1024;

// Type numbers from PostgreSQL's built-in catalog. They decide which cells become integers and
// which text is unescaped into bytes.
constexpr Oid kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23;

// Takes the place of libpq's default notice processor, which prints the server's notices to
// stderr.
void IgnoreNotice(void*, const char*) {}

// Parameters as libpq takes them: text, but bytes in the binary format.
struct Parameters {
  // The pointers in values lead into params and texts, so both must outlive the libpq call. texts
  // has its full size from the start, so a c_str() taken in the loop stays valid. A monostate
  // matches no branch and keeps its null pointer, which libpq sends as NULL.
  explicit Parameters(std::span<const SqlParam> params)
      : texts(params.size()),
        values(params.size(), nullptr),
        lengths(params.size(), 0),
        formats(params.size(), 0) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      const SqlParam& p = params[i];
      if (const auto* n = std::get_if<std::int64_t>(&p)) {
        texts[i] = std::to_string(*n);
        values[i] = texts[i].c_str();
      } else if (const auto* s = std::get_if<std::string>(&p)) {
        values[i] = s->c_str();
      } else if (const auto* b = std::get_if<SqlBlob>(&p)) {
        values[i] = b->bytes.data();
        // Only binary parameters need a length; libpq reads text ones up to their terminating
        // zero.
        lengths[i] = static_cast<int>(b->bytes.size());
        formats[i] = 1;
      }
    }
  }
  std::vector<std::string> texts;
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
};

// A cell of a result in the binary format: integers in network order, text
// and bytes as they are.
SqlValue BinaryValue(const PGresult* result, int column) {
  // Row 0 is the only row, as in single-row mode each PGresult carries one.
  if (PQgetisnull(result, 0, column)) return std::monostate{};
  const auto* bytes = reinterpret_cast<const unsigned char*>(PQgetvalue(result, 0, column));
  const auto size = static_cast<std::size_t>(PQgetlength(result, 0, column));
  const Oid type = PQftype(result, column);
  if (type == kInt8Oid || type == kInt4Oid || type == kInt2Oid) {
    std::uint64_t n = 0;
    // The highest byte comes first: the int2 bytes 01 02 give 0x01, then 0x0102, which is 258.
    for (std::size_t i = 0; i < size; ++i) n = n << 8 | bytes[i];
    // Sign-extended from its width.
    const unsigned shift = static_cast<unsigned>(64 - 8 * size);
    // For the int2 bytes FF FE, n is 0xFFFE and shift is 48: the left shift moves the sign bit to
    // the top and the signed right shift copies it down, giving -2 instead of 65534.
    return static_cast<std::int64_t>(n << shift) >> shift;
  }
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// Owns one PGconn and the statements prepared on it. Run and RunEach go through Prepare, RunScript
// and Copy send their text directly, and a failure reported by libpq ends in Fail, which throws
// StoreUnavailable and notes a lost connection for Broken.
class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& conninfo) {
    const char* keywords[] = {"dbname", "connect_timeout", nullptr};
    const char* values[] = {conninfo.c_str(), kConnectTimeoutSeconds, nullptr};
    // The final 1 lets dbname hold a whole connection string or URI. connect_timeout follows it in
    // the arrays, so it overrides one given inside conninfo.
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
      while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
      }
      // A failed attempt still leaves an object to free, and PQfinish accepts null.
      PQfinish(conn_);
      conn_ = nullptr;
      throw StoreUnavailable("cannot connect to " + DescribePostgres(conninfo) + ": " + message);
    }
    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
    try {
      RunScript(kStatementTimeout);
    } catch (...) {
      PQfinish(conn_);  // a constructor that throws has no destructor run
      conn_ = nullptr;
      throw;
    }
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  std::vector<SqlRow> Run(const std::string& sql, std::span<const SqlParam> params) override {
    const std::string& name = Prepare(sql);
    Parameters p(params);
    // The final 0 asks for the results as text, which the loop below converts by column type.
    PGresult* result = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()),
                                      p.values.data(), p.lengths.data(), p.formats.data(), 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result);
    std::vector<SqlRow> rows;
    const int count = PQntuples(result), columns = PQnfields(result);
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
      SqlRow row;
      row.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result, r, c)) {
          row.emplace_back(std::monostate{});
          continue;
        }
        const char* text = PQgetvalue(result, r, c);
        const Oid type = PQftype(result, c);
        if (type == kInt8Oid || type == kInt4Oid || type == kInt2Oid) {
          row.emplace_back(static_cast<std::int64_t>(std::stoll(text)));
        } else if (type == kByteaOid) {
          std::size_t size = 0;
          unsigned char* bytes =
              PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
          // Text such as \x4142 was decoded to the two bytes AB in a buffer of libpq's own, hence
          // the copy and the PQfreemem. The explicit size keeps zero bytes inside the value.
          row.emplace_back(std::string(reinterpret_cast<const char*>(bytes), size));
          PQfreemem(bytes);
        } else {
          row.emplace_back(std::string(text, static_cast<std::size_t>(PQgetlength(result, r, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
  }

  // Row by row (libpq's single-row mode), in the binary format: a stored
  // tafel's bytes come as they are, not as hex text to be decoded.
  void RunEach(const std::string& sql, std::span<const SqlParam> params,
               const std::function<bool(SqlRow&)>& each) override {
    const std::string& name = Prepare(sql);
    Parameters p(params);
    if (!PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(params.size()), p.values.data(),
                             p.lengths.data(), p.formats.data(), 1)) {
      Fail(nullptr);
    }
    // Has to come after the send and before the first PQgetResult; otherwise libpq would gather
    // the whole result in memory first.
    PQsetSingleRowMode(conn_);
    // Every result is read to the end, also after a failure or a throw of
    // `each`, so that the connection is ready for the next statement.
    PGresult* failed = nullptr;
    std::exception_ptr thrown;
    bool wanted = true;
    SqlRow row;
    while (PGresult* result = PQgetResult(conn_)) {
      const ExecStatusType status = PQresultStatus(result);
      // After `each` has returned false or thrown, or an error has arrived, further rows skip this
      // branch and are just cleared. So is the closing PGRES_TUPLES_OK result, which carries no
      // row.
      if (status == PGRES_SINGLE_TUPLE && !failed && !thrown && wanted) {
        try {
          row.clear();
          const int columns = PQnfields(result);
          for (int c = 0; c < columns; ++c) row.push_back(BinaryValue(result, c));
          wanted = each(row);
        } catch (...) {
          thrown = std::current_exception();
        }
      } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK &&
                 status != PGRES_COMMAND_OK && !failed) {
        // Kept uncleared for its message; Fail clears it after the loop.
        failed = result;
        continue;
      }
      PQclear(result);
    }
    // When both happened, the database's failure is reported and the exception from `each` is
    // dropped.
    if (failed) Fail(failed);
    if (thrown) std::rethrow_exception(thrown);
  }

  void RunScript(const std::string& sql) override {
    // PQexec accepts several statements separated by semicolons and returns the last one's result,
    // or the error at which it stopped.
    PGresult* result = PQexec(conn_, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result);
    PQclear(result);
  }

  void Copy(const std::string& copy, std::string_view rows) override {
    PGresult* result = PQexec(conn_, copy.c_str());
    if (PQresultStatus(result) != PGRES_COPY_IN) Fail(result);
    PQclear(result);
    bool sent = true;
    // A piece may end in the middle of a row, since the server reads the data as one stream:
    // 600,000 bytes go as 262,144, 262,144 and 75,712.
    for (std::size_t at = 0; sent && at < rows.size(); at += kCopyPiece) {
      const std::size_t n = std::min(kCopyPiece, rows.size() - at);
      sent = PQputCopyData(conn_, rows.data() + at, static_cast<int>(n)) == 1;
    }
    // The null means a normal end of the data; a message here would make the server fail the COPY.
    if (!sent || PQputCopyEnd(conn_, nullptr) != 1) {
      broken_ = true;  // still in the middle of the COPY
      Fail(nullptr);
    }
    PGresult* failed = nullptr;
    // Whether the server accepted the rows is known only from these results. They are read until
    // null, as libpq needs before the next command.
    while ((result = PQgetResult(conn_))) {
      if (PQresultStatus(result) != PGRES_COMMAND_OK && !failed) {
        failed = result;
        continue;
      }
      PQclear(result);
    }
    if (failed) Fail(failed);
  }

  // broken_ also covers a connection left inside a COPY, whose status may still read as OK.
  bool Broken() const override { return broken_ || PQstatus(conn_) != CONNECTION_OK; }

 private:
  // Maps the SQL text to a name on the server: s1 for the first statement, s2 for the second. A
  // name is stored only once the server has accepted it, so a failed statement uses up no number.
  // Entries of a std::map do not move, so the returned reference survives later additions.
  const std::string& Prepare(const std::string& sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    std::string name = "s" + std::to_string(statements_.size() + 1);
    PGresult* result = PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr);
    if (PQresultStatus(result) != PGRES_COMMAND_OK) Fail(result);
    PQclear(result);
    return statements_.emplace(sql, std::move(name)).first->second;
  }

  // Takes over result, which may be null, and clears it once its message is copied. With no
  // message there, the connection's own is used.
  [[noreturn]] void Fail(PGresult* result) {
    std::string message = result ? PQresultErrorMessage(result) : "";
    if (message.empty()) message = PQerrorMessage(conn_);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
      message.pop_back();
    }
    PQclear(result);
    if (PQstatus(conn_) != CONNECTION_OK) broken_ = true;
    // After a failed statement inside a transaction the connection is no
    // use until ROLLBACK; the store rolls back, and a connection that cannot
    // is dropped.
    throw StoreUnavailable("the database failed: " + message);
  }

  PGconn* conn_ = nullptr;
  bool broken_ = false;
  std::map<std::string, std::string> statements_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgresConnection(const std::string& conninfo) {
  return std::make_unique<PostgresConnection>(conninfo);
}

std::string DescribePostgres(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (!options) {
    // The parser's error can quote the string it was given, so it is freed and not passed on.
    PQfreemem(error);
    return "postgresql (an address that cannot be read)";
  }
  std::string host, port, user, dbname;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    // Options that conninfo does not set have a null val.
    if (!o->val) continue;
    const std::string key = o->keyword;
    if (key == "host") host = o->val;
    if (key == "port") port = o->val;
    if (key == "user") user = o->val;
    if (key == "dbname") dbname = o->val;
  }
  PQconninfoFree(options);
  std::string out = "postgresql://";
  if (!user.empty()) out += user + "@";
  // To libpq a host that starts with a slash is the directory of a Unix socket, so it is named at
  // the end instead.
  out += host.empty() || host.starts_with("/") ? "" : host;
  if (!port.empty()) out += ":" + port;
  out += "/" + dbname;
  if (host.starts_with("/")) out += " (socket in " + host + ")";
  return out;
}

}  // namespace kinfold
