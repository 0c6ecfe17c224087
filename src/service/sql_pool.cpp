/*
 * Converts result cells to plain values and shares a limited number of connections between
 * threads. Acquire hands out a Lease, whose destructor gives the connection back through Release.
 * The counters, the idle list and the writer flag are guarded by mutex_, and changed_ wakes
 * waiting threads.
 */
#include <stdexcept>
#include <utility>

#include "service/sql_database.h"
#include "service/tafel_store.h"

namespace kinfold {

std::int64_t SqlInt(const SqlValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  if (const auto* s = std::get_if<std::string>(&value)) {
    try {
      return std::stoll(*s);
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

std::string SqlText(const SqlValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  return {};
}

bool SqlIsNull(const SqlValue& value) { return std::holds_alternative<std::monostate>(value); }

void SqlConnection::Copy(const std::string&, std::string_view) {
  throw std::logic_error("COPY is PostgreSQL's alone");
}

// With a size below 1 Acquire would wait forever, so at least one connection is allowed.
SqlPool::SqlPool(SqlDialect dialect, Factory factory, int size)
    : dialect_(dialect), factory_(std::move(factory)), size_(size < 1 ? 1 : size) {}

SqlPool::Lease::Lease(SqlPool& pool, std::unique_ptr<SqlConnection> connection, bool writer)
    : pool_(pool), connection_(std::move(connection)), writer_(writer) {}

SqlPool::Lease::~Lease() {
  if (connection_) pool_.Release(std::move(connection_), writer_);  // else moved from
}

SqlPool::Lease SqlPool::Acquire(bool writer) {
  std::unique_lock lock(mutex_);
  const bool one_writer = dialect_ == SqlDialect::kSqlite;
  changed_.wait(lock, [&] {
    // made_ counts leased and idle connections alike, so a new one is made only when none is idle
    // and the limit is not reached.
    return (idle_.size() > 0 || made_ < size_) && !(writer && one_writer && writing_);
  });
  if (writer && one_writer) writing_ = true;
  std::unique_ptr<SqlConnection> connection;
  if (!idle_.empty()) {
    connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection), writer && one_writer);
  }
  ++made_;
  // Connecting can be slow, so it runs unlocked; ++made_ has already reserved the place.
  lock.unlock();
  try {
    connection = factory_();
  } catch (...) {
    lock.lock();
    // Gives back the reserved place and the writer's turn, or waiting threads could stay blocked.
    --made_;
    if (writer && one_writer) writing_ = false;
    changed_.notify_all();
    throw;
  }
  return Lease(*this, std::move(connection), writer && one_writer);
}

void SqlPool::Release(std::unique_ptr<SqlConnection> connection, bool writer) {
  std::lock_guard lock(mutex_);
  if (writer) writing_ = false;
  if (connection && !connection->Broken()) {
    idle_.push_back(std::move(connection));
  } else {
    --made_;  // a broken connection is dropped; the next Acquire makes a new one
  }
  // Wakes all waiters, since a single one woken might be a writer that still cannot proceed.
  changed_.notify_all();
}

}  // namespace kinfold
