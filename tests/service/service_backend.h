#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "service/http_client.h"
#include "service/postgres_server.h"
#include "service/tafeld_process.h"
#include "support/temp_dir.h"

namespace kinfold::testing {

// The database of a test and the tafelds on it: "sqlite" (a file in a
// temporary directory) or "postgresql" (a server of the test's own).
class ServiceBackend {
 public:
  explicit ServiceBackend(const std::string& kind) {
    if (kind == "postgresql") {
      postgres_ = std::make_unique<PostgresServer>();
      db_ = postgres_->Uri();
    } else {
      db_ = dir_ / "tafels.sqlite";
    }
  }

  const std::string& db() const { return db_; }
  const TempDir& dir() const { return dir_; }
  PostgresServer* postgres() { return postgres_.get(); }

  // A tafeld on the database; extra options after --db.
  std::unique_ptr<TafeldProcess> Start(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"--db", db_, "--threads", "4"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<TafeldProcess>(args, dir_.path());
  }

 private:
  TempDir dir_;
  std::unique_ptr<PostgresServer> postgres_;
  std::string db_;
};

struct Uploaded {
  std::string id;
  std::string secret;
};

// Uploads a tafel and returns its id and secret (empty when refused).
inline Uploaded Upload(unsigned short port, const std::string& tafel, bool hidden = false) {
  const HttpResult r = Http(port, "POST", hidden ? "/api/tafels?hidden=1" : "/api/tafels", tafel,
                            {{"Content-Type", "text/plain"}});
  if (r.status != 201) return {};
  const nlohmann::json j = nlohmann::json::parse(r.body);
  return {j["id"].get<std::string>(), j["secret"].get<std::string>()};
}

}  // namespace kinfold::testing
